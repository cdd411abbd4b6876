/*
 * Checks the host's event loop across threads: tasks posted from several threads must all run on
 * the main thread; a main-thread loop waiting in RunUntil must wake for a post from another
 * thread; and running the loop or entering an operation from another thread must return a failure
 * value, leave the queue as it was and record one debug entry per call, in call order. The loop is
 * always driven from the test's own thread through the fixture's Loop(), and the threads only
 * post.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/MessageLoopExecutor.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "Testing/detail/HostTest.hpp"
#include "Testing/detail/TimeScale.hpp"

namespace {

using namespace std::chrono_literals;

class EventLoopThreadedTest : public vhost::testing::HostTest {};

TEST_F(EventLoopThreadedTest, PostsFromManyThreadsAllRunOnTheMainThread) {
    constexpr int threads = 4;
    constexpr int perThread = 250;
    std::atomic<int> offMain{0};
    // Only posted tasks change it, and the test requires them all to run on the main thread, so it
    // stays a plain int; offMain is atomic because it counts exactly the runs that would break
    // that rule.
    int ran = 0;  // main thread only
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // The second argument alternates between 0 and 1 by thread index, so both kinds of
                // post race on the queue.
                Loop().Post(
                    [&] {
                        if (!Loop().IsMainThread()) ++offMain;
                        ++ran;
                    },
                    t % 2);
            }
        });
    }
    // RunUntil pumps tasks until all 4 × 250 = 1000 have run or the scaled bound ends, while the
    // posters may still be posting, so the threads are joined only afterwards.
    EXPECT_TRUE(
        Loop().RunUntil([&] { return ran == threads * perThread; }, vhost::testing::Scaled(10s)));
    for (auto& p : posters) p.join();
    EXPECT_EQ(offMain.load(), 0);
    EXPECT_EQ(Loop().GetPendingCount(), 0u);
}

TEST_F(EventLoopThreadedTest, WaitingLoopWakesForAPostFromAnotherThread) {
    bool done = false;
    std::thread poster([&] {
        GS::MessageLoopExecutor().Execute(GS::Ref<GS::Task>(new GS::RunnableTask(nullptr)),
                                          GS::Message::NormalPriority);
        Loop().Post([&] { done = true; });
    });
    // The main thread may already be blocked in RunUntil when the post arrives; true means the
    // post woke it before the bound ran out.
    EXPECT_TRUE(Loop().RunUntil([&] { return done; }, vhost::testing::Scaled(10s)));
    poster.join();
}

TEST_F(EventLoopThreadedTest, RunningTheLoopOffTheMainThreadFailsLoudly) {
    Loop().Post([] {});
    // Each result starts at the value the call must not return, so every assertion shows that the
    // call really answered with its failure value.
    bool ranOne = true;
    USize idle = 1;
    bool until = true;
    GSErrCode gate = NoError;
    std::thread other([&] {
        ranOne = Loop().RunOne();
        idle = Loop().RunUntilIdle();
        until = Loop().RunUntil([] { return true; }, 1s);
        gate = vhost::EnterOperation("ACAPI_Selection_Get");
    });
    other.join();
    EXPECT_FALSE(ranOne);
    EXPECT_EQ(idle, 0u);
    EXPECT_FALSE(until);
    EXPECT_EQ(gate, APIERR_NOTMAINTHREAD);
    // The task posted before the thread started is still queued: none of the refused calls ran it.
    EXPECT_EQ(Loop().GetPendingCount(), 1u);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              (std::vector<std::string>{"off-main-thread call: EventLoop::RunOne",
                                        "off-main-thread call: EventLoop::RunUntilIdle",
                                        "off-main-thread call: EventLoop::RunUntil",
                                        "off-main-thread call: ACAPI_Selection_Get"}));
}

}  // namespace
