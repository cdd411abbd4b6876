#pragma once

#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <functional>

namespace mirlec::ztEngine {

// What one server holds and waits for. The defaults serve the login redirect; tests shorten them.
struct ServerLimits {
    // How long one exchange may take: the request to arrive, then its answers to be written
    // until the next read starts. A connection that overruns it is dropped unanswered.
    std::chrono::milliseconds sessionTimeout = std::chrono::seconds(1200);
    // How long a connection may take to send a complete request head once the server waits for
    // one (a new connection, or one idle after its answers); a connection that has not sent it
    // by then is closed. At most sessionTimeout.
    std::chrono::milliseconds requestHeadTimeout = std::chrono::seconds(10);
    // Connections held at once (at least 1). Accepting one more closes the connection that has
    // waited longest for its peer with no answer outstanding (new, idle between requests, or
    // still sending its request), so such connections cannot use up the descriptors the
    // browser's redirect needs. A connection whose request has arrived whole is never closed
    // for room: it is answered, and when no other may go the new one is held over the limit.
    std::size_t maxConnections = 32;
    // After a failed accept (out of descriptors, for instance) the next one waits this long,
    // doubling after each further failure up to acceptRetryMax; an accepted connection resets it.
    std::chrono::milliseconds acceptRetryFirst{50};
    std::chrono::milliseconds acceptRetryMax{1000};
    // Keep spare descriptors for when the process has none left (see DescriptorReserve). Out of
    // descriptors, a failed accept first closes the connection that has waited longest (by the
    // same rule), else frees the listener's spare, and only when neither is there waits as above.
    bool spareDescriptors = true;
};

// Sees each failed accept and the wait before the next one, on the server thread.
using AcceptFailureHook =
    std::function<void(const boost::system::error_code& error, std::chrono::milliseconds retryIn)>;

}  // namespace mirlec::ztEngine
