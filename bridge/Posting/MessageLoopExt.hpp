#pragma once

#include <atomic>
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
// inside Post. Nothing comes back to the poster: an exception that leaves the work is caught
// and written to the host's debug output ("posted task failed: ...").
class MessageLoopExt {
public:
    static std::shared_ptr<MessageLoopExt> GetInstance();

    // Queues the work with the priority, unchanged, and returns at once. Any thread may post.
    void Post(std::function<void()> work, GS::Message::Priority priority);

    // The add-on is being unloaded: every task queued so far does nothing when the loop reaches
    // it. Work posted afterwards runs as usual (a host may start the add-on again).
    void DropQueued();

private:
    std::mutex executorMutex;
    std::shared_ptr<GS::MessageLoopExecutor> executor;
    // Shared with every task posted since the last DropQueued; cleared by the next one.
    std::shared_ptr<std::atomic<bool>> current = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace mirlec::services::messageloop
