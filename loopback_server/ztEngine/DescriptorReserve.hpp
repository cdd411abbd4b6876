#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <mutex>

namespace mirlec::ztEngine {

// Descriptors the server opens and keeps unused, so that it has some to give back when the
// process has none left: one the listener frees to accept a connection it could not accept
// otherwise, and one a request frees while its route runs (the login's code exchange needs a
// connection of its own). Whoever frees one of the server's descriptors refills them first.
// Any thread may call it.
class DescriptorReserve {
public:
    // `enabled` false: it never holds anything (tests of the plain back-off).
    DescriptorReserve(boost::asio::io_context& ioc, bool enabled);

    // Takes the spare descriptors that are not held, the route's first; false when either is
    // still missing.
    bool refill();
    // Gives the listener's spare descriptor back to the system; false when it was not held.
    bool release_for_accept();
    // Gives the routes' spare descriptor back to the system; false when it was not held.
    bool release_for_route();
    // The server is stopping: frees both for good, before the I/O context goes.
    void shut();
    // Whether it keeps spares at all.
    bool is_enabled() const { return enabled; }

private:
    bool refill(boost::asio::ip::tcp::socket& spare);
    bool release(boost::asio::ip::tcp::socket& spare);

    std::mutex mutex;
    const bool enabled;
    bool shutDown = false;
    boost::asio::ip::tcp::socket forRoute;
    boost::asio::ip::tcp::socket forAccept;
};

}  // namespace mirlec::ztEngine
