#include "ztEngine/ConnectionTable.hpp"

#include <algorithm>

#include "ztEngine/http_session.hpp"

namespace mirlec::ztEngine {

ConnectionTable::ConnectionTable(std::size_t limit) : limit(std::max<std::size_t>(limit, 1)) {
    held.reserve(this->limit);
}

std::vector<std::weak_ptr<http_session>>::iterator ConnectionTable::longest_waiting(
    std::shared_ptr<http_session>& session) {
    auto oldest = held.end();
    for (auto it = held.begin(); it != held.end(); ++it) {
        auto candidate = it->lock();
        if (candidate && (!session || candidate->waiting_since() < session->waiting_since())) {
            session = std::move(candidate);
            oldest = it;
        }
    }
    return oldest;
}

void ConnectionTable::admit(const std::shared_ptr<http_session>& session) {
    std::erase_if(held, [](const std::weak_ptr<http_session>& entry) { return entry.expired(); });
    while (held.size() >= limit) {
        std::shared_ptr<http_session> victim;
        const auto oldest = longest_waiting(victim);
        if (!victim) {  // every one ended meanwhile
            held.clear();
            break;
        }
        victim->close_from_outside();
        held.erase(oldest);
    }
    held.push_back(session);
}

bool ConnectionTable::evict_longest_waiting(std::function<void()> afterClose) {
    std::shared_ptr<http_session> victim;
    const auto oldest = longest_waiting(victim);
    if (!victim) {
        held.clear();
        return false;
    }
    victim->close_from_outside(std::move(afterClose));
    held.erase(oldest);
    return true;
}

}  // namespace mirlec::ztEngine
