#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "GSRoot/Definitions.hpp"

namespace vhost {

// The host's main-thread task queue.
//
// The thread that creates the loop is its main thread. Any thread may post; only the main thread
// runs tasks. A task with a larger priority runs before every task with a smaller one; tasks of
// equal priority run in the order they were posted. A task may run the loop again (a modal
// dialog's nested loop); a task posted while another runs never runs inside that task's `Post`,
// only from a later `RunOne`.
//
// Exceptions never leave a task into the loop's caller: the loop catches them and writes
// "uncaught exception in posted task: <what>" to the debug channel.
//
// Calling RunOne, RunUntilIdle or RunUntil off the main thread is a host usage fault: they do
// nothing, answer false / 0 and write "off-main-thread call: EventLoop::<name>" to the debug
// channel.
class EventLoop {
public:
    using Task = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    // Upper bound of tasks RunUntilIdle runs before it gives up on a queue that never empties.
    static constexpr USize MaxTasksPerIdleRun = 100000;

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Thread-safe. Queues the task and wakes a waiting RunUntil.
    void Post(Task task, Int32 priority = 0);

    // Runs the first ready task. Answers false when none was queued.
    bool RunOne();

    // Runs tasks until the queue is empty, tasks posted meanwhile included. Answers how many ran.
    // Stops after MaxTasksPerIdleRun tasks with a "stall" debug entry (a task that re-posts
    // itself forever would otherwise hang the caller).
    USize RunUntilIdle();

    // Runs tasks, waiting for posts when the queue is empty, until `done` answers true (checked
    // before the first task and after every task or wake-up). Answers false when the time-out
    // passes first, with a "stall" debug entry: a test fails instead of hanging.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // Sets (or, with an empty function, clears) the handler RunUntil calls when the queue is empty,
    // before it waits for posts. The handler answers whether it did some work. devhost feeds its
    // script this way, so a modal dialog's nested loop also plays the script's next lines.
    void SetIdleHandler(std::function<bool()> handler);

    // Wakes a RunUntil that waits for posts, so it checks its condition again. For state that
    // other threads change without posting.
    void Wake();

    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }
    std::thread::id GetMainThread() const { return mainThread_; }
    USize GetPendingCount() const;
    // How many tasks are running now, one inside the other (0 outside any task).
    Int32 GetDepth() const { return depth_; }

    // Drops every queued task without running it; answers how many were dropped.
    USize DropPending();

private:
    bool CheckMainThread(const char* operation) const;
    bool TakeNext(Task* task);
    void RunTask(Task& task);
    bool RunIdleHandler();

    const std::thread::id mainThread_;
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    // Larger priority first; each deque in posting order.
    std::map<Int32, std::deque<Task>, std::greater<>> queues_;
    USize pending_ = 0;
    UInt64 wakeups_ = 0;
    Int32 depth_ = 0;                    // main thread only
    std::function<bool()> idleHandler_;  // main thread only
};

// The default time-out of loops that wait for something outside the host's control (a modal
// dialog's close request): 10 s, or VESSIK_HOST_STALL_MS milliseconds.
std::chrono::milliseconds DefaultStallTimeout();

}  // namespace vhost
