/*
 * Checks the host's event loop through its test fixture: tasks with a higher priority run first
 * and equal priorities run in posting order. Work posted from inside a task waits for a later run,
 * and a task may run a nested loop that takes the later posts. Exceptions thrown by tasks are
 * logged on the debug channel and go no further. Time-outs and a task cap end loops that would
 * never finish, and an idle handler feeds work only when the queue is empty. The file also checks
 * executor tasks reaching the loop, one-shot injected failures and that only one host exists at a
 * time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/MessageLoopExecutor.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "Testing/detail/HostTest.hpp"
#include "Testing/detail/TimeScale.hpp"

namespace {

using namespace std::chrono_literals;

class EventLoopTest : public vhost::testing::HostTest {};

TEST_F(EventLoopTest, HigherPriorityFirstThenPostingOrder) {
    std::vector<std::string> ran;
    const struct {
        const char* name;
        Int32 priority;
    } posts[] = {{"a0", 0}, {"b3", 3}, {"c0", 0}, {"d-1", -1}, {"e3", 3}};
    for (const auto& p : posts)
        Loop().Post([&ran, n = std::string(p.name)] { ran.push_back(n); }, p.priority);

    // Posting only queues; nothing runs until a Run call, so all five are still pending here.
    EXPECT_EQ(Loop().GetPendingCount(), 5u);
    EXPECT_EQ(Loop().RunUntilIdle(), 5u);
    // Worked order: the two priority-3 tasks come first in posting order (b3, e3), then the 0s
    // (a0, c0), then -1 (d-1).
    EXPECT_EQ(ran, (std::vector<std::string>{"b3", "e3", "a0", "c0", "d-1"}));
    // RunOne answers false once the queue is empty.
    EXPECT_FALSE(Loop().RunOne());
}

TEST_F(EventLoopTest, PostedWorkNeverRunsInsideThePostingTask) {
    std::vector<std::string> ran;
    Loop().Post([&] {
        ran.push_back("first begins");
        Loop().Post([&] { ran.push_back("second"); }, 3);
        ran.push_back("first ends");
    });
    // The inner post is only queued, even at priority 3, so this RunOne finishes the outer task
    // without running it.
    EXPECT_TRUE(Loop().RunOne());
    EXPECT_EQ(ran, (std::vector<std::string>{"first begins", "first ends"}));
    EXPECT_TRUE(Loop().RunOne());
    EXPECT_EQ(ran.back(), "second");
}

TEST_F(EventLoopTest, NestedLoopInsideATaskRunsLaterPosts) {
    // A modal dialog's loop: the task runs the loop until its close request has run.
    bool closed = false;
    std::vector<Int32> depths;
    Loop().Post([&] {
        Loop().Post([&] { depths.push_back(Loop().GetDepth()); });
        Loop().Post([&] { closed = true; });
        // Inside the outer run the depth is 1, so the task run by this nested RunUntil records 2.
        EXPECT_TRUE(Loop().RunUntil([&] { return closed; }, vhost::testing::Scaled(5s)));
    });
    // Only the outer task counts here: the two inner posts were run by the nested RunUntil.
    EXPECT_EQ(Loop().RunUntilIdle(), 1u);
    EXPECT_TRUE(closed);
    EXPECT_EQ(depths, std::vector<Int32>{2});
    // Outside any run the depth is back to 0.
    EXPECT_EQ(Loop().GetDepth(), 0);
}

TEST_F(EventLoopTest, ExceptionsStayInsideTheLoop) {
    Loop().Post([] { throw std::runtime_error("boom"); });
    Loop().Post([] { throw 42; });
    bool after = false;
    Loop().Post([&] { after = true; });
    // Each throwing task still counts as run, and the loop goes on to the next one.
    EXPECT_EQ(Loop().RunUntilIdle(), 3u);
    EXPECT_TRUE(after);
    // An exception that is not a std::exception is logged with the text unknown.
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              (std::vector<std::string>{"uncaught exception in posted task: boom",
                                        "uncaught exception in posted task: unknown"}));
}

TEST_F(EventLoopTest, StallGuardsEndInsteadOfHanging) {
    // A condition nobody makes true: RunUntil answers false at its time-out.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Loop().RunUntil([] { return false; }, 50ms));
    // RunUntil waits at least its whole time-out before answering false.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);

    // A task that re-posts itself forever: RunUntil still ends at its time-out...
    std::function<void()> again = [&] { Loop().Post(again); };
    Loop().Post(again);
    EXPECT_FALSE(Loop().RunUntil([] { return false; }, 30ms));
    // ...and RunUntilIdle stops after its task bound.
    EXPECT_EQ(Loop().RunUntilIdle(), vhost::EventLoop::MaxTasksPerIdleRun);
    const auto debug = vhost::Recorded(vhost::channel::Debug);
    // Three stall lines are expected, one for each guard that ended its run.
    ASSERT_EQ(debug.size(), 3u);
    EXPECT_EQ(debug[0], "stall: RunUntil timed out after 50 ms");
    EXPECT_EQ(debug[2].rfind("stall: RunUntilIdle stopped after 100000 tasks", 0), 0u);
    // The self-posting task is still queued; DropPending discards it and answers how many it
    // dropped.
    EXPECT_EQ(Loop().DropPending(), 1u);
}

TEST_F(EventLoopTest, IdleHandlerFeedsWorkWhenTheQueueIsEmpty) {
    // As devhost feeds its script: each piece runs only once the queue is empty, also inside a
    // nested loop (a modal dialog waiting for a close request the script makes).
    std::vector<std::string> ran;
    bool closed = false;
    int fed = 0;
    Loop().SetIdleHandler([&] {
        // fed counts handler calls, and the call number picks the case.
        switch (fed++) {
            case 0:
                ran.push_back("line 1 opens a dialog");
                Loop().Post([&] { ran.push_back("task of line 1"); });
                // While this nested RunUntil waits, the loop calls the idle handler again, and
                // call 1 sets closed, which ends the wait.
                EXPECT_TRUE(Loop().RunUntil([&] { return closed; }, vhost::testing::Scaled(5s)));
                ran.push_back("dialog closed");
                return true;
            case 1:
                ran.push_back("line 2 closes it");
                closed = true;
                return true;
            default:
                return false;
        }
    });
    EXPECT_TRUE(Loop().RunUntil([&] { return fed > 2; },
                                vhost::testing::Scaled(5s)));  // the third call finds no work
    // An empty function clears the handler, whose lambda refers to this test's locals.
    Loop().SetIdleHandler({});
    EXPECT_EQ(ran, (std::vector<std::string>{"line 1 opens a dialog", "task of line 1",
                                             "line 2 closes it", "dialog closed"}));
}

TEST_F(EventLoopTest, RunnableTaskThroughTheExecutorRunsOnceAndIsDestroyed) {
    struct Work : GS::Runnable {
        int* runs;
        bool* destroyed;
        Work(int* r, bool* d) : runs(r), destroyed(d) {}
        ~Work() override { *destroyed = true; }
        void Run() override { ++*runs; }
    };
    int runs = 0;
    bool destroyed = false;
    {
        // The Ref leaves scope at the closing brace, so only the queued task keeps Work alive.
        GS::Ref<GS::Task> task(new GS::RunnableTask(new Work(&runs, &destroyed)));
        GS::MessageLoopExecutor().Execute(task, GS::Message::HighPriority);
    }
    EXPECT_EQ(runs, 0);  // queued only
    EXPECT_FALSE(destroyed);
    Loop().RunUntilIdle();
    EXPECT_EQ(runs, 1);
    // One loop run calls Run once and then destroys the Work.
    EXPECT_TRUE(destroyed);
}

TEST_F(EventLoopTest, OperationGateAnswersInjectedFailures) {
    EXPECT_EQ(vhost::EnterOperation("Some_Op"), NoError);
    // The injected failure is answered by the next EnterOperation of that name only; the call
    // after it succeeds again.
    vhost::InjectFailure("Some_Op", APIERR_GENERAL);
    EXPECT_EQ(vhost::EnterOperation("Some_Op"), APIERR_GENERAL);
    EXPECT_EQ(vhost::EnterOperation("Some_Op"), NoError);
}

TEST(HostInstance, OneAtATimeAndCallsWithoutHostFail) {
    EXPECT_EQ(vhost::Host::Current(), nullptr);
    // Without a host, operations answer APIERR_NOHOST.
    EXPECT_EQ(vhost::EnterOperation("Some_Op"), APIERR_NOHOST);
    {
        vhost::Host host;
        EXPECT_EQ(vhost::Host::Current(), &host);
        // Making a second Host while one exists throws std::logic_error.
        EXPECT_THROW(vhost::Host second, std::logic_error);
        // The host ends with this task still queued; afterwards both Current and MainLoop are
        // null.
        host.Loop().Post([] {});
    }
    EXPECT_EQ(vhost::Host::Current(), nullptr);
    EXPECT_EQ(vhost::MainLoop(), nullptr);
}

}  // namespace
