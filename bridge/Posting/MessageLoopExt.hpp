#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "GSRoot/MessageLoopExecutor.hpp"
#include "GSRoot/Runnable.hpp"

namespace mirlec::services::messageloop {

// Carries one posted piece of work to the host's executor.
class GenEx : public GS::Runnable {
public:
    explicit GenEx(std::function<void()> work) : work(std::move(work)) {}
    ~GenEx() override = default;

    // Runs the work; an empty callable raises std::bad_function_call.
    void Run() override { work(); }

private:
    std::function<void()> work;
};

// Hands work to the host's main thread: it runs later, once, from the host's event loop, never
// inside Post. Nothing comes back to the poster.
class MessageLoopExt {
public:
    static std::shared_ptr<MessageLoopExt> GetInstance();

    // Queues the work with the priority, unchanged, and returns at once. Any thread may post.
    void Post(std::function<void()> work, GS::Message::Priority priority);

private:
    std::mutex executorMutex;
    std::shared_ptr<GS::MessageLoopExecutor> executor;
};

}  // namespace mirlec::services::messageloop
