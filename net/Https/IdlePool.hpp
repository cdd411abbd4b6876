#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mirlec::network {

// How long a kept-alive connection may wait unused before it is closed rather than reused.
inline constexpr std::chrono::milliseconds DefaultIdleBound{20000};

// Kept-alive connections waiting for their next request, by origin. A connection is taken out
// for one exchange and put back after it, so two threads never share one. Connections idle
// longer than the bound, or found closed by the server, are dropped on the way. Thread-safe.
template <typename Connection>
class IdlePool {
public:
    explicit IdlePool(std::size_t capacity = 8) : capacity_(capacity) {}

    void SetIdleBound(std::chrono::milliseconds bound) {
        std::lock_guard lock(mutex_);
        idleBound_ = bound;
    }

    // The most recently used open connection to `origin`, or null. `stillOpen(connection)`
    // tells whether the server has kept it.
    template <typename StillOpen>
    std::unique_ptr<Connection> Take(const std::string& origin, StillOpen stillOpen) {
        std::vector<std::unique_ptr<Connection>> dropped;  // closed outside the lock
        std::unique_ptr<Connection> found;
        {
            std::lock_guard lock(mutex_);
            const auto now = Clock::now();
            for (auto it = entries_.begin(); it != entries_.end();) {
                if (now - it->since >= idleBound_) {
                    dropped.push_back(std::move(it->connection));
                    it = entries_.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
                if (it->origin != origin) continue;
                found = std::move(it->connection);
                entries_.erase(std::next(it).base());
                break;
            }
        }
        if (found && !stillOpen(*found)) found.reset();
        return found;
    }

    void Put(std::string origin, std::unique_ptr<Connection> connection) {
        std::unique_ptr<Connection> dropped;
        std::lock_guard lock(mutex_);
        if (idleBound_.count() <= 0) return;
        if (entries_.size() >= capacity_) {
            dropped = std::move(entries_.front().connection);
            entries_.erase(entries_.begin());
        }
        entries_.push_back({std::move(origin), std::move(connection), Clock::now()});
    }

    void Clear() {
        std::vector<Entry> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(entries_);
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::string origin;
        std::unique_ptr<Connection> connection;
        Clock::time_point since;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::size_t capacity_;
    std::chrono::milliseconds idleBound_ = DefaultIdleBound;
};

}  // namespace mirlec::network
