#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace mirlec::shared {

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

    static void Reset() {
        std::shared_ptr<T> dropped;  // destroyed after the lock is released
        State& state = Instance();
        std::lock_guard lock(state.mutex);
        dropped.swap(state.instance);
    }

private:
    struct State {
        std::mutex mutex;
        std::shared_ptr<T> instance;
    };

    // Never destroyed: a thread still running at process exit may ask for the instance.
    static State& Instance() {
        static State* state = new State();
        return *state;
    }
};

}  // namespace mirlec::shared
