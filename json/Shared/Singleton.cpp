#include "Shared/Singleton.hpp"

#include <vector>

namespace mirlec::shared {

namespace {

struct Registry {
    std::mutex mutex;
    detail::SingletonEntry* newest = nullptr;
};

// Never destroyed, and not on the heap, as the singletons' own states.
Registry& TheRegistry() {
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* const registry = new (storage) Registry();
    return *registry;
}

}  // namespace

namespace detail {

void Enlist(SingletonEntry& entry) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    entry.next = registry.newest;
    registry.newest = &entry;
}

}  // namespace detail

void ReleaseSingletons() {
    // A destructor may ask for a singleton released before it: passes go on until one finds
    // nothing left, within a bound that only a cycle of such destructors reaches.
    constexpr int MaxPasses = 8;
    for (int pass = 0; pass < MaxPasses; ++pass) {
        // Taken first and run without the lock: a destructor may make another singleton.
        std::vector<bool (*)()> releases;
        {
            Registry& registry = TheRegistry();
            std::lock_guard lock(registry.mutex);
            for (detail::SingletonEntry* entry = registry.newest; entry != nullptr;
                 entry = entry->next)
                releases.push_back(entry->release);
        }
        bool released = false;
        for (bool (*release)() : releases) released = release() || released;
        if (!released) return;
    }
}

}  // namespace mirlec::shared
