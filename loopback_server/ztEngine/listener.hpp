#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ztEngine/ConnectionTable.hpp"
#include "ztEngine/DescriptorReserve.hpp"
#include "ztEngine/ServerLimits.hpp"

namespace mirlec::ztEngine {

class zTserverImpl;

// Accepts connections on one endpoint and starts an http_session for each, holding at most
// `limits.maxConnections` of them that only wait for their peers (see ConnectionTable).
class listener : public std::enable_shared_from_this<listener> {
public:
    // Opens, binds and listens; a failing step hands its text to `errorSink` and leaves the
    // listener not ready.
    listener(const zTserverImpl* server, boost::asio::io_context& ioc,
             const boost::asio::ip::tcp::endpoint& endpoint,
             const std::function<void(std::string)>& errorSink, const ServerLimits& limits,
             AcceptFailureHook onAcceptFailure);

    bool is_ready() const { return ready; }
    // The bound address as the socket reports it.
    boost::asio::ip::tcp::endpoint local_endpoint() const;

    void do_accept();
    // The server is stopping: the reserve frees its descriptor before the I/O context goes.
    void shut();

private:
    void on_accept(boost::beast::error_code ec, boost::asio::ip::tcp::socket socket);
    void on_retry(boost::beast::error_code ec);
    // Accepts once a connection is queued, or after the time a new connection has to send its
    // request head.
    void wait_for_connection();

    boost::asio::io_context& ioc;
    boost::asio::ip::tcp::acceptor acceptor;
    const zTserverImpl* server;
    bool ready = false;
    const ServerLimits limits;
    const AcceptFailureHook onAcceptFailure;
    ConnectionTable connections;
    std::shared_ptr<DescriptorReserve> reserve;
    // Delays the next accept after a failed one; on the acceptor's strand.
    boost::asio::steady_timer retry;
    std::chrono::milliseconds retryIn{0};
    // The connection accepted last took the process's last free descriptor (the reserve could
    // not take its spare back), so the next accept may fail with no connection queued.
    bool tookLastDescriptor = false;
};

}  // namespace mirlec::ztEngine
