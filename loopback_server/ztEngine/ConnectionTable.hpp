#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace mirlec::ztEngine {

class http_session;

// The connections a listener holds, at most `limit` at once while they only wait for their
// peers. Used on the listener's strand only.
class ConnectionTable {
public:
    explicit ConnectionTable(std::size_t limit);

    // Takes in a new connection. At the limit it first asks the held connections that have
    // waited longest for their peers to go (see http_session::ask_to_leave), until those not
    // asked are below the limit. One whose request has arrived whole stays and is answered, and
    // when none may go the new one is held over the limit: a whole request is never closed.
    void admit(const std::shared_ptr<http_session>& session);

    // Asks the held connection that has waited longest for its peer to go; `then` runs on that
    // connection's strand once it has decided (with its descriptor free when it went). False
    // when no held connection may go.
    bool evict_longest_waiting(std::function<void()> then);

private:
    // The held connection that has waited longest for its peer and is not asked to go yet;
    // empty when none may go.
    std::shared_ptr<http_session> longest_waiting() const;

    std::size_t limit;
    // Ended connections are dropped from here on the next admit.
    std::vector<std::weak_ptr<http_session>> held;
};

}  // namespace mirlec::ztEngine
