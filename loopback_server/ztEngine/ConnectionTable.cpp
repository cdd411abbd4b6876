#include "ztEngine/ConnectionTable.hpp"

#include <algorithm>

#include "ztEngine/http_session.hpp"

namespace mirlec::ztEngine {

ConnectionTable::ConnectionTable(std::size_t limit) : limit(std::max<std::size_t>(limit, 1)) {
    held.reserve(this->limit);
}

void ConnectionTable::admit(const std::shared_ptr<http_session>& session) {
    std::erase_if(held, [](const std::weak_ptr<http_session>& entry) { return entry.expired(); });
    while (held.size() >= limit) {
        auto oldest = held.end();
        std::shared_ptr<http_session> victim;
        for (auto it = held.begin(); it != held.end(); ++it) {
            auto candidate = it->lock();
            if (candidate && (!victim || candidate->waiting_since() < victim->waiting_since())) {
                victim = std::move(candidate);
                oldest = it;
            }
        }
        if (!victim) {  // every one ended meanwhile
            held.clear();
            break;
        }
        victim->close_from_outside();
        held.erase(oldest);
    }
    held.push_back(session);
}

}  // namespace mirlec::ztEngine
