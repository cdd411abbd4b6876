#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ztEngine/DescriptorReserve.hpp"
#include "ztEngine/ServerLimits.hpp"

namespace mirlec::ztEngine {

class zTserverImpl;

// One accepted connection: reads requests (pipelining allowed), answers each in order.
class http_session : public std::enable_shared_from_this<http_session> {
public:
    using answer = boost::beast::http::response<boost::beast::http::string_body>;

    // Answers waiting to be written on this connection; reading pauses while it is full.
    class queue {
    public:
        static constexpr std::size_t limit = 8;

        explicit queue(http_session& self);
        bool is_full() const { return items.size() >= limit; }
        bool empty() const { return items.empty(); }
        // Drops the written answer and starts the next; true when the queue was full before.
        bool on_write();
        void operator()(answer&& msg);

        struct work {
            virtual ~work() = default;
            virtual void operator()() = 0;
        };

    private:
        http_session& self;
        std::vector<std::unique_ptr<work>> items;
    };

    // `limits` bound each exchange (the session and request-head time-outs); `reserve`, when
    // given, is refilled whenever this connection frees its descriptor.
    http_session(boost::asio::ip::tcp::socket&& socket, const zTserverImpl* server,
                 const ServerLimits& limits, std::shared_ptr<DescriptorReserve> reserve = nullptr);
    ~http_session();
    http_session(const http_session&) = delete;
    http_session& operator=(const http_session&) = delete;

    // Starts reading on the connection's own strand.
    void run();
    // When the connection started waiting for its peer with no answer outstanding: new, idle
    // after its answers, or still sending its request. Any thread may ask.
    std::chrono::steady_clock::time_point waiting_since() const;
    // Whether it waits for its peer with no answer outstanding, so that it may be asked to go.
    // Any thread may ask; the connection's own strand decides (ask_to_leave).
    bool may_leave() const { return mayLeave.load(); }
    // Whether it has been asked to go and has not decided yet.
    bool asked_to_leave() const { return askedToLeave.load(); }
    // Asks it, from another strand, to go and free its descriptor. On its strand it first takes
    // whatever its peer has sent: a request that is then whole is answered and the connection
    // stays; otherwise it is closed. `then`, when given, runs on its strand once it has decided,
    // whichever way.
    void ask_to_leave(std::function<void()> then = {});
    void do_read();
    void on_read(boost::beast::error_code ec, std::size_t bytes);
    void on_write(bool close, boost::beast::error_code ec, std::size_t bytes);
    void do_close();

private:
    friend class queue;

    // Parses what has arrived and reads more until the request is whole.
    void read_request();
    // Feeds the buffered bytes to the parser: true once the request is whole; false with `ec`
    // set when the request is refused, false alone when more is needed.
    bool parse_buffered(boost::beast::error_code& ec);
    // Reads what the system already holds for the connection, without waiting, and parses it:
    // true when that completes the request.
    bool take_what_arrived();
    void on_request();
    // Asked to go while it waited for its peer: stays when what has arrived is a whole request.
    void leave_unless_whole(const boost::beast::error_code& ec);
    void mark_waiting();
    void update_may_leave();

    boost::beast::tcp_stream stream;
    boost::beast::flat_buffer buffer;
    queue queue_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser;
    const zTserverImpl* server;
    const std::chrono::milliseconds timeout;
    const std::chrono::milliseconds headTimeout;
    const std::shared_ptr<DescriptorReserve> reserve;
    std::atomic<std::chrono::steady_clock::rep> waitingSince;
    // On the strand: a read from the peer is under way; asked to go, and what runs after.
    bool reading = false;
    bool leaveAsked = false;
    std::function<void()> afterLeaving;
    // For the listener's strand.
    std::atomic<bool> mayLeave{false};
    std::atomic<bool> askedToLeave{false};
};

// Routes one request to the server's route callback, then queues the fixed page as its answer.
// The reserve's descriptor, when one is given, is free while the route runs.
void handle_request(const zTserverImpl& server,
                    boost::beast::http::request<boost::beast::http::string_body>&& req,
                    http_session::queue& send, DescriptorReserve* reserve = nullptr);

}  // namespace mirlec::ztEngine
