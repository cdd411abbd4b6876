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
    // When the connection started waiting for its peer: the start of its current read (the
    // next request) or write (the peer taking an answer). Any thread may ask.
    std::chrono::steady_clock::time_point waiting_since() const;
    // Closes the connection from another strand; its pending operations end. `afterClose`, when
    // given, runs on this connection's strand once the descriptor is free.
    void close_from_outside(std::function<void()> afterClose = {});
    void do_read();
    void on_header(boost::beast::error_code ec, std::size_t bytes);
    void on_read(boost::beast::error_code ec, std::size_t bytes);
    void on_write(bool close, boost::beast::error_code ec, std::size_t bytes);
    void do_close();

private:
    friend class queue;

    void mark_waiting();

    boost::beast::tcp_stream stream;
    boost::beast::flat_buffer buffer;
    queue queue_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser;
    const zTserverImpl* server;
    const std::chrono::milliseconds timeout;
    const std::chrono::milliseconds headTimeout;
    const std::shared_ptr<DescriptorReserve> reserve;
    std::atomic<std::chrono::steady_clock::rep> waitingSince;
};

// Routes one request to the server's route callback, then queues the fixed page as its answer.
// The reserve's descriptor, when one is given, is free while the route runs.
void handle_request(const zTserverImpl& server,
                    boost::beast::http::request<boost::beast::http::string_body>&& req,
                    http_session::queue& send, DescriptorReserve* reserve = nullptr);

}  // namespace mirlec::ztEngine
