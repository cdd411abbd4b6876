#pragma once

#include <cstddef>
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

private:
    std::size_t limit;
    // Ended connections are dropped from here on the next admit.
    std::vector<std::weak_ptr<http_session>> held;
};

}  // namespace mirlec::ztEngine
