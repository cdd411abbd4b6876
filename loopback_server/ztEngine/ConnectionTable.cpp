/*
 * Keeps weak references to a listener's connections and makes room when a new one arrives at the
 * limit. longest_waiting scans every live entry for one that may leave and has not been asked yet,
 * and picks the earliest waiting_since. Both admit and evict_longest_waiting ask only the
 * connection it picks, so a connection with an answer outstanding is never chosen.
 */
#include "ztEngine/ConnectionTable.hpp"

#include <algorithm>

#include "ztEngine/http_session.hpp"

namespace mirlec::ztEngine {

// A limit of 0 is raised to 1.
ConnectionTable::ConnectionTable(std::size_t limit) : limit(std::max<std::size_t>(limit, 1)) {
    held.reserve(this->limit);
}

std::shared_ptr<http_session> ConnectionTable::longest_waiting() const {
    std::shared_ptr<http_session> oldest;
    for (const auto& entry : held) {
        auto candidate = entry.lock();
        if (candidate && candidate->may_leave() && !candidate->asked_to_leave() &&
            (!oldest || candidate->waiting_since() < oldest->waiting_since())) {
            oldest = std::move(candidate);
        }
    }
    return oldest;
}

void ConnectionTable::admit(const std::shared_ptr<http_session>& session) {
    std::erase_if(held, [](const std::weak_ptr<http_session>& entry) { return entry.expired(); });
    // Those asked are on their way out, or stay with a whole request (and count again then).
    auto staying = static_cast<std::size_t>(
        std::count_if(held.begin(), held.end(), [](const std::weak_ptr<http_session>& entry) {
            const auto connection = entry.lock();
            return connection && !connection->asked_to_leave();
        }));
    // Each ask sets the victim's asked_to_leave flag, so the next scan picks another. For example,
    // with limit 2 and 3 staying, it asks two, which leaves 1 below the limit.
    for (; staying >= limit; --staying) {
        const auto victim = longest_waiting();
        if (!victim) {
            break;
        }
        victim->ask_to_leave();
    }
    held.push_back(session);
}

bool ConnectionTable::evict_longest_waiting(std::function<void()> then) {
    const auto victim = longest_waiting();
    if (!victim) {
        return false;
    }
    victim->ask_to_leave(std::move(then));
    return true;
}

}  // namespace mirlec::ztEngine
