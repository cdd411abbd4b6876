/*
 * Holds two opened but unused IPv4 TCP sockets as spare descriptors. They are filled on
 * construction and again by refill, closed by the release calls, and closed for good by shut.
 * Every public call takes the mutex, so the shutDown flag and both sockets change under one lock.
 */
#include "ztEngine/DescriptorReserve.hpp"

#include <boost/system/error_code.hpp>

namespace mirlec::ztEngine {

DescriptorReserve::DescriptorReserve(boost::asio::io_context& ioc, bool enabled)
    : enabled(enabled), forRoute(ioc), forAccept(ioc) {
    refill();
}

bool DescriptorReserve::refill() {
    std::lock_guard lock(mutex);
    if (!enabled || shutDown) {
        return false;
    }
    // Both are tried even when the route's fails; the result is false if either is still closed.
    const bool route = refill(forRoute);
    return refill(forAccept) && route;
}

bool DescriptorReserve::release_for_accept() {
    std::lock_guard lock(mutex);
    return release(forAccept);
}

bool DescriptorReserve::release_for_route() {
    std::lock_guard lock(mutex);
    return release(forRoute);
}

void DescriptorReserve::shut() {
    std::lock_guard lock(mutex);
    shutDown = true;
    release(forRoute);
    release(forAccept);
}

bool DescriptorReserve::refill(boost::asio::ip::tcp::socket& spare) {
    if (!spare.is_open()) {
        boost::system::error_code ec;
        spare.open(boost::asio::ip::tcp::v4(), ec);
    }
    return spare.is_open();
}

bool DescriptorReserve::release(boost::asio::ip::tcp::socket& spare) {
    if (!spare.is_open()) {
        return false;
    }
    boost::system::error_code ec;
    spare.close(ec);
    return true;
}

}  // namespace mirlec::ztEngine
