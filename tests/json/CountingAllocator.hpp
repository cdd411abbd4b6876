#pragma once

// Replaces the program's operator new and delete with ones that count the bytes alive, keep their
// peak, and can fail on demand: the n-th allocation from now, or every allocation that would take
// the bytes alive past a ceiling (an address-space limit kept by the allocator, which the
// sanitizers leave working). Include it in exactly one file of a test program.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

namespace counting {

inline std::atomic<long> allocationsBeforeFailure{-1};
inline std::atomic<bool> failed{false};
inline std::atomic<std::size_t> alive{0};
inline std::atomic<std::size_t> peak{0};
inline std::atomic<std::size_t> ceiling{std::numeric_limits<std::size_t>::max()};
inline std::atomic<bool> ceilingReached{false};

// Each block starts with its size, kept in a header of this many bytes (the alignment new gives).
constexpr std::size_t Header = alignof(std::max_align_t);

inline void* Allocate(std::size_t size) {
    const long left = allocationsBeforeFailure.load(std::memory_order_relaxed);
    if (left >= 0) {
        if (left == 0) {
            allocationsBeforeFailure.store(-1, std::memory_order_relaxed);
            failed.store(true, std::memory_order_relaxed);
            throw std::bad_alloc();
        }
        allocationsBeforeFailure.store(left - 1, std::memory_order_relaxed);
    }
    const std::size_t now = alive.fetch_add(size, std::memory_order_relaxed) + size;
    if (now > ceiling.load(std::memory_order_relaxed)) {
        alive.fetch_sub(size, std::memory_order_relaxed);
        ceilingReached.store(true, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    std::size_t high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + Header));
    if (block == nullptr) {
        alive.fetch_sub(size, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    *reinterpret_cast<std::size_t*>(block) = size;
    return block + Header;
}

inline void Release(void* pointer) noexcept {
    if (pointer == nullptr) return;
    auto* block = static_cast<unsigned char*>(pointer) - Header;
    alive.fetch_sub(*reinterpret_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

// While it lives: the peak counts from the bytes alive now, and allocations that would take the
// bytes alive more than `limit` above them fail. Reports the most the bytes alive rose.
class Window {
public:
    explicit Window(std::size_t limit = std::numeric_limits<std::size_t>::max())
        : base_(alive.load()) {
        peak.store(base_);
        ceilingReached.store(false);
        ceiling.store(limit > std::numeric_limits<std::size_t>::max() - base_ ? limit
                                                                              : base_ + limit);
    }
    ~Window() { ceiling.store(std::numeric_limits<std::size_t>::max()); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    std::size_t Rise() const { return peak.load() - base_; }
    bool LimitReached() const { return ceilingReached.load(); }

private:
    std::size_t base_;
};

}  // namespace counting

void* operator new(std::size_t size) {
    return counting::Allocate(size);
}
void* operator new[](std::size_t size) {
    return counting::Allocate(size);
}
void operator delete(void* block) noexcept {
    counting::Release(block);
}
void operator delete[](void* block) noexcept {
    counting::Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    counting::Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    counting::Release(block);
}
