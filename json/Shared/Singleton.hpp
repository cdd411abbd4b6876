#pragma once

#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace mirlec::shared {

namespace detail {

// One entry per singleton type that has been asked for: how to drop its instance (answering
// whether there was one). The entries live as long as the code that made them and form a list,
// newest first.
struct SingletonEntry {
    bool (*release)() = nullptr;
    SingletonEntry* next = nullptr;
};

void Enlist(SingletonEntry& entry);

}  // namespace detail

// Drops the instance of every singleton made so far, the newest first, as Reset does for each:
// what the add-on made for the process is freed when the add-on is unloaded. A singleton asked
// for again afterwards is made anew. Main thread, with no other thread of the add-on running.
void ReleaseSingletons();

// One process-wide instance of T, created on first use under a lock and kept in a shared
// pointer that callers may hold past a reset. `Get` creates, `Peek` never does, `Reset` drops
// the instance so the next `Get` makes a fresh one (tests, and services that must start anew).
//
// A service declares `static std::shared_ptr<T> GetInstance() { return Singleton<T>::Get(); }`.
// A service whose construction needs more than `new T()` passes a factory to `Get`; the factory
// runs under the lock, once.
template <typename T>
class Singleton {
public:
    Singleton() = delete;

    static std::shared_ptr<T> Get() {
        return Get([] { return std::make_shared<T>(); });
    }

    template <typename Factory>
    static std::shared_ptr<T> Get(Factory&& make) {
        State& state = Instance();
        std::lock_guard lock(state.mutex);
        if (!state.instance) state.instance = std::forward<Factory>(make)();
        return state.instance;
    }

    static std::shared_ptr<T> Peek() {
        State& state = Instance();
        std::lock_guard lock(state.mutex);
        return state.instance;
    }

    static void Reset() { Release(); }

private:
    static bool Release() {
        std::shared_ptr<T> dropped;  // destroyed after the lock is released
        State& state = Instance();
        std::lock_guard lock(state.mutex);
        dropped.swap(state.instance);
        return dropped != nullptr;
    }

    struct State {
        std::mutex mutex;
        std::shared_ptr<T> instance;
        detail::SingletonEntry entry;
    };

    // Never destroyed, and not on the heap: a thread still running at process exit may ask for
    // the instance, and what is left of the state once the instance is released takes no memory
    // that outlives the code holding it.
    static State& Instance() {
        alignas(State) static unsigned char storage[sizeof(State)];
        static State* const state = [] {
            State* made = new (storage) State();
            made->entry.release = &Singleton::Release;
            detail::Enlist(made->entry);
            return made;
        }();
        return *state;
    }
};

}  // namespace mirlec::shared
