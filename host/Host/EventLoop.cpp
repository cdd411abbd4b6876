/*
 * Runs posted tasks on the thread that built the loop, in priority order, with an optional idle
 * handler for when the queue is empty. Any thread may Post or Wake, but RunOne, RunUntilIdle,
 * RunUntil and SetIdleHandler refuse with a debug record when called from another thread. Tasks
 * wait in per-priority queues guarded by a mutex, with a pending count and a wakeup counter that a
 * blocked RunUntil watches through a condition variable. Each task and idle call runs with its
 * exceptions caught and recorded, so a throwing task never ends the loop.
 */
#include "Host/detail/EventLoop.hpp"

#include <cstdlib>
#include <exception>
#include <string>

#include "Host/detail/HostLog.hpp"

namespace vhost {

namespace {

// RunUntil waits at most this long between checks of its condition, so a condition changed by
// another thread without a post or a Wake is still noticed.
constexpr std::chrono::milliseconds ConditionRecheck{20};

}  // namespace

// The constructing thread becomes the main thread, and every later IsMainThread check compares
// against it.
EventLoop::EventLoop() : mainThread_(std::this_thread::get_id()) {}

EventLoop::~EventLoop() {
    // Pending tasks are destroyed without running, so their captured state is released with the
    // loop.
    DropPending();
}

// Callable from any thread. The queues are keyed so higher priorities run first, and within one
// priority tasks run in posting order. Bumping wakeups_ as well as pending_ ends a RunUntil wait
// at once.
void EventLoop::Post(Task task, Int32 priority) {
    {
        std::lock_guard lock(mutex_);
        queues_[priority].push_back(std::move(task));
        ++pending_;
        ++wakeups_;
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    posted_.notify_all();
}

void EventLoop::SetIdleHandler(std::function<bool()> handler) {
    if (!CheckMainThread("SetIdleHandler")) return;
    idleHandler_ = std::move(handler);
}

// Ends a RunUntil wait without posting anything, for a condition set from another thread: the
// waiter sees the changed counter and rechecks its condition.
void EventLoop::Wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakeups_;
    }
    posted_.notify_all();
}

USize EventLoop::GetPendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

USize EventLoop::DropPending() {
    // Must have the same type as queues_ for the swap below.
    std::map<Int32, std::deque<Task>, std::greater<>> dropped;
    USize count = 0;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the queue under the lock, while the tasks' destructors, which may post
        // again, run only after it is released.
        dropped.swap(queues_);
        count = pending_;
        pending_ = 0;
    }
    return count;  // the tasks are destroyed here, outside the lock
}

bool EventLoop::CheckMainThread(const char* operation) const {
    if (IsMainThread()) return true;
    Record(channel::Debug, std::string("off-main-thread call: EventLoop::") + operation);
    return false;
}

// The map's first entry holds the highest priority, and its front task is the oldest at that
// level.
bool EventLoop::TakeNext(Task* task) {
    std::lock_guard lock(mutex_);
    if (queues_.empty()) return false;
    auto first = queues_.begin();
    *task = std::move(first->second.front());
    first->second.pop_front();
    // Empty queues are erased, so queues_.empty() means no task is pending.
    if (first->second.empty()) queues_.erase(first);
    --pending_;
    return true;
}

void EventLoop::RunTask(Task& task) {
    // depth_ counts nested task and idle-handler calls and is raised only for the duration of the
    // call.
    ++depth_;
    try {
        // An empty task is still taken and counted, but does nothing.
        if (task) task();
    } catch (const std::exception& e) {
        Record(channel::Debug, std::string("uncaught exception in posted task: ") + e.what());
    } catch (...) {
        Record(channel::Debug, "uncaught exception in posted task: unknown");
    }
    --depth_;
}

bool EventLoop::RunOne() {
    if (!CheckMainThread("RunOne")) return false;
    Task task;
    if (!TakeNext(&task)) return false;
    RunTask(task);
    return true;  // the task (and what it captured) is destroyed once it has run
}

USize EventLoop::RunUntilIdle() {
    if (!CheckMainThread("RunUntilIdle")) return 0;
    USize count = 0;
    // The cap stops a task that reposts itself from keeping this call running forever. Tasks
    // posted by the running ones are drained in the same call.
    while (count < MaxTasksPerIdleRun) {
        Task task;
        if (!TakeNext(&task)) return count;
        RunTask(task);
        ++count;
    }
    Record(channel::Debug, "stall: RunUntilIdle stopped after " + std::to_string(count) +
                               " tasks; the queue never emptied");
    return count;
}

bool EventLoop::RunIdleHandler() {
    const std::function<bool()> handler = idleHandler_;  // it may replace itself
    ++depth_;
    bool worked = false;
    try {
        // A true result means the handler did work, and RunUntil loops again without waiting.
        worked = handler();
    } catch (const std::exception& e) {
        Record(channel::Debug, std::string("uncaught exception in idle handler: ") + e.what());
    } catch (...) {
        Record(channel::Debug, "uncaught exception in idle handler: unknown");
    }
    --depth_;
    return worked;
}

// Returns true once done() holds, and false on timeout or off the main thread. Each round runs one
// task, else the idle handler, else blocks. done() is checked before each round and once more at
// the deadline, so a condition met by the last task still counts.
bool EventLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    if (!CheckMainThread("RunUntil")) return false;
    const auto deadline = Clock::now() + timeout;
    while (true) {
        if (done()) return true;
        Task task;
        if (TakeNext(&task)) {
            RunTask(task);
        } else if (idleHandler_ && RunIdleHandler()) {
            // it did some work: look at the condition and the queue again
        } else {
            std::unique_lock lock(mutex_);
            const UInt64 seen = wakeups_;
            // Sleeps at most ConditionRecheck: with a 100 ms timeout and an idle queue, the loop
            // wakes about every 20 ms to recheck done() until the deadline.
            const auto until = std::min(deadline, Clock::now() + ConditionRecheck);
            // pending_ != 0 catches a task posted between TakeNext failing and this lock being
            // taken; the wakeups_ change catches a Wake or Post during the wait.
            posted_.wait_until(lock, until, [&] { return wakeups_ != seen || pending_ != 0; });
        }
        if (Clock::now() >= deadline) {
            if (done()) return true;
            Record(channel::Debug,
                   "stall: RunUntil timed out after " + std::to_string(timeout.count()) + " ms");
            return false;
        }
    }
}

// Reads the stall timeout from the environment. The value must be a whole decimal number above
// zero: "250" gives 250 ms, while "25ms", "0" or "-5" fall back to 10000 ms.
std::chrono::milliseconds DefaultStallTimeout() {
    if (const char* text = std::getenv("VESSIK_HOST_STALL_MS")) {
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        if (end != text && *end == '\0' && value > 0) return std::chrono::milliseconds(value);
    }
    return std::chrono::milliseconds(10000);
}

}  // namespace vhost
