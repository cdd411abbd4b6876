#include "ztEngine/listener.hpp"

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <system_error>

#include "ztEngine/http_session.hpp"

namespace mirlec::ztEngine {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// The process (or the system) has no descriptor left for the accepted connection.
bool out_of_descriptors(const boost::beast::error_code& ec) {
    return ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
           ec == std::errc::too_many_files_open_in_system;
}

}  // namespace

listener::listener(const zTserverImpl* server, net::io_context& ioc, const tcp::endpoint& endpoint,
                   const std::function<void(std::string)>& errorSink, const ServerLimits& limits,
                   AcceptFailureHook onAcceptFailure)
    : ioc(ioc),
      acceptor(net::make_strand(ioc)),
      server(server),
      limits(limits),
      onAcceptFailure(std::move(onAcceptFailure)),
      connections(limits.maxConnections),
      retry(acceptor.get_executor()) {
    boost::beast::error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    if (ec) {
        errorSink("failed to open the acceptor");
        return;
    }
    // Another socket already on the port means another program answers the redirect: fail.
    acceptor.set_option(net::socket_base::reuse_address(false), ec);
    if (ec) {
        errorSink("failed to set_option");
        return;
    }
    acceptor.bind(endpoint, ec);
    if (ec) {
        acceptor.close(ec);
        errorSink("failed to Bind to the server address");
        return;
    }
    acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        errorSink("failed to Start listening for connections");
        return;
    }
    ready = true;
    reserve = std::make_shared<DescriptorReserve>(ioc, limits.spareDescriptors);
}

void listener::shut() {
    if (reserve) {
        reserve->shut();
    }
}

tcp::endpoint listener::local_endpoint() const {
    boost::beast::error_code ec;
    auto endpoint = acceptor.local_endpoint(ec);
    return ec ? tcp::endpoint{} : endpoint;
}

void listener::do_accept() {
    // Each connection gets a strand of its own.
    acceptor.async_accept(net::make_strand(ioc), boost::beast::bind_front_handler(
                                                     &listener::on_accept, shared_from_this()));
}

void listener::on_accept(boost::beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) {
        return;
    }
    if (ec && out_of_descriptors(ec) && tookLastDescriptor) {
        // The system looks for a free descriptor before it looks at the queue: with none left an
        // accept fails although no connection waits. Closing a connection for it could drop the
        // one just accepted before its request arrives (the browser's redirect), so first wait
        // until a connection is queued.
        tookLastDescriptor = false;
        wait_for_connection();
        return;
    }
    if (ec && out_of_descriptors(ec)) {
        // Free a descriptor and accept again at once: ask the connection that has waited longest
        // for its peer to go (the accept runs again whether it went or stayed with a whole
        // request), or when none may go give up the listener's spare.
        auto self = shared_from_this();
        if (connections.evict_longest_waiting([self] {
                net::post(self->acceptor.get_executor(), [self] { self->do_accept(); });
            })) {
            return;
        }
        if (reserve->release_for_accept()) {
            do_accept();
            return;
        }
    }
    if (ec) {
        // Nothing of the server's own left to free: accepting again at once would fail again at
        // once and spin this thread. Wait, longer after each failure in a row.
        retryIn = retryIn.count() == 0 ? limits.acceptRetryFirst
                                       : std::min(retryIn * 2, limits.acceptRetryMax);
        if (onAcceptFailure) {
            onAcceptFailure(ec, retryIn);
        }
        retry.expires_after(retryIn);
        retry.async_wait(boost::beast::bind_front_handler(&listener::on_retry, shared_from_this()));
        return;
    }
    retryIn = std::chrono::milliseconds{0};
    auto session = std::make_shared<http_session>(std::move(socket), server, limits, reserve);
    connections.admit(session);
    session->run();
    tookLastDescriptor = !reserve->refill() && reserve->is_enabled();
    do_accept();
}

void listener::wait_for_connection() {
    // A connection queued before the wait began is not signalled again; such a connection is
    // accepted when the time a new connection has to send its head is over, or when another
    // arrives.
    retry.expires_after(limits.requestHeadTimeout);
    retry.async_wait([self = shared_from_this()](boost::beast::error_code ec) {
        if (!ec) self->acceptor.cancel(ec);
    });
    acceptor.async_wait(tcp::acceptor::wait_read,
                        [self = shared_from_this()](boost::beast::error_code /*ec*/) {
                            self->retry.cancel();
                            if (self->acceptor.is_open()) self->do_accept();
                        });
}

void listener::on_retry(boost::beast::error_code ec) {
    if (!ec && acceptor.is_open()) {
        do_accept();
    }
}

}  // namespace mirlec::ztEngine
