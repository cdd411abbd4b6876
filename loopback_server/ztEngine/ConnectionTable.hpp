#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace mirlec::ztEngine {

class http_session;

// The connections a listener holds, at most `limit` at once. Used on the listener's strand only.
class ConnectionTable {
public:
    explicit ConnectionTable(std::size_t limit);

    // Takes in a new connection. At the limit it first closes the held connection that has
    // waited longest for its peer (see http_session::waiting_since).
    void admit(const std::shared_ptr<http_session>& session);

    // Closes the held connection that has waited longest for its peer and forgets it; once its
    // descriptor is free, `afterClose` runs on that connection's strand. False when none is held.
    bool evict_longest_waiting(std::function<void()> afterClose);

private:
    // The held connection that has waited longest; held.end() when every one has ended.
    std::vector<std::weak_ptr<http_session>>::iterator longest_waiting(
        std::shared_ptr<http_session>& session);

    std::size_t limit;
    // Ended connections are dropped from here on the next admit.
    std::vector<std::weak_ptr<http_session>> held;
};

}  // namespace mirlec::ztEngine
