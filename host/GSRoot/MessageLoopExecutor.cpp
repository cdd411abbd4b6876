/*
 * Queues tasks onto the host's main event loop and counts the executors constructed, a number that
 * vhost::MessageLoopExecutorsMade reports.
 */
#include "GSRoot/MessageLoopExecutor.hpp"

#include <atomic>

#include "GSRoot/detail/ExecutorCount.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"

namespace {

std::atomic<std::size_t> executorsMade{0};

}  // namespace

namespace vhost {

std::size_t MessageLoopExecutorsMade() {
    return executorsMade.load();
}

}  // namespace vhost

namespace GS {

MessageLoopExecutor::MessageLoopExecutor() {
    ++executorsMade;
}

void MessageLoopExecutor::Execute(const Ref<Task>& task, Message::Priority priority) {
    // A non-zero answer from the thread-safety gate drops the task without posting it.
    if (vhost::EnterThreadSafeOperation("GS::MessageLoopExecutor::Execute") != NoError) return;
    vhost::EventLoop* loop = vhost::MainLoop();
    if (loop == nullptr || task == nullptr) return;
    // The lambda holds its own copy of the reference, which keeps the task alive until the loop
    // runs it.
    loop->Post([task] { task->Execute(); }, priority);
}

}  // namespace GS
