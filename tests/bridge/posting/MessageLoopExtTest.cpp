// Posting work to the host's main thread.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "GSRoot/GSException.hpp"
#include "GSRoot/detail/ExecutorCount.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Posting/MessageLoopExt.hpp"
#include "Testing/detail/HostTest.hpp"

using mirlec::services::messageloop::GenEx;
using mirlec::services::messageloop::MessageLoopExt;

namespace {

// Adds to the host test fixture a log that tasks append to, so a test can check which tasks ran
// and in what sequence.
class MessageLoopExtTest : public vhost::testing::HostTest {
protected:
    // Only tasks run by Loop().RunUntilIdle() on the test thread write here, so the tests that
    // read it take no lock.
    std::vector<std::string> order;
};

}  // namespace

TEST_F(MessageLoopExtTest, WorkRunsLaterOnceInPostingOrder) {
    const auto service = MessageLoopExt::GetInstance();
    // A second GetInstance must return the same pointer, so every caller posts through one shared
    // service.
    EXPECT_EQ(MessageLoopExt::GetInstance(), service);
    service->Post([this] { order.push_back("first"); }, GS::Message::NormalPriority);
    service->Post([this] { order.push_back("second"); }, GS::Message::NormalPriority);
    // The empty task still counts as queued work, which is why three tasks run below, not two.
    service->Post([] {}, GS::Message::NormalPriority);  // an empty task has no effect
    EXPECT_TRUE(order.empty());                         // nothing runs inside Post

    // RunUntilIdle returns how many tasks it ran; the second call returning 0 shows that each task
    // ran once and the queue is now empty.
    EXPECT_EQ(Loop().RunUntilIdle(), 3u);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Loop().RunUntilIdle(), 0u);
}

TEST_F(MessageLoopExtTest, ThePriorityReachesTheHostUnchanged) {
    const auto service = MessageLoopExt::GetInstance();
    service->Post([this] { order.push_back("normal"); }, GS::Message::NormalPriority);
    // The cast value is handed to the host as it is; the expected order below holds only because
    // the host queue puts it ahead of NormalPriority, even though it was posted later.
    service->Post([this] { order.push_back("poll"); }, static_cast<GS::Message::Priority>(3));
    Loop().RunUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"poll", "normal"}));
}

TEST_F(MessageLoopExtTest, WorkPostedByWorkRunsAfterItHasReturned) {
    const auto service = MessageLoopExt::GetInstance();
    service->Post(
        [this, service] {
            order.push_back("poll 1 starts");
            service->Post([this] { order.push_back("poll 2"); }, GS::Message::NormalPriority);
            order.push_back("poll 1 ends");
        },
        GS::Message::NormalPriority);
    Loop().RunUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"poll 1 starts", "poll 1 ends", "poll 2"}));
}

TEST_F(MessageLoopExtTest, AnEmptyCallableRaisesWhenRun) {
    // Wrapping an empty std::function is allowed; GenEx::Run calls it without checking, so the
    // call raises std::bad_function_call.
    GenEx empty{std::function<void()>()};
    EXPECT_THROW(empty.Run(), std::bad_function_call);
}

TEST_F(MessageLoopExtTest, PostsFromManyThreadsEachRunOnceOnTheMainThread) {
    // A fresh service, so that the first posts race each other to make the executor.
    const auto service = std::make_shared<MessageLoopExt>();
    constexpr int threads = 4;
    constexpr int postsPerThread = 50;
    std::mutex mutex;
    // One counter per task; slot = t * 50 + i, so thread 2's eighth post (i = 7) owns slot 107.
    std::vector<int> runs(threads * postsPerThread, 0);
    bool offMainThread = false;
    const auto mainThread = std::this_thread::get_id();

    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < postsPerThread; ++i) {
                const int slot = t * postsPerThread + i;
                service->Post(
                    [&, slot] {
                        std::lock_guard lock(mutex);
                        ++runs[static_cast<std::size_t>(slot)];
                        // The |= keeps the flag true once any task has run off the test's main
                        // thread.
                        offMainThread |= std::this_thread::get_id() != mainThread;
                    },
                    GS::Message::NormalPriority);
            }
        });
    }
    // All threads are joined before the loop runs, so all 200 tasks are queued before any of them
    // runs.
    for (std::thread& poster : posters) poster.join();

    EXPECT_EQ(Loop().RunUntilIdle(), static_cast<std::size_t>(threads * postsPerThread));
    EXPECT_FALSE(offMainThread);
    for (const int count : runs) EXPECT_EQ(count, 1);
}

TEST_F(MessageLoopExtTest, FirstPostsRacingFromManyThreadsMakeOneExecutor) {
    // Each round a fresh service whose first posts start together on several threads.
    constexpr int rounds = 50;
    constexpr int threads = 8;
    for (int round = 0; round < rounds; ++round) {
        const auto service = std::make_shared<MessageLoopExt>();
        // The executor count is global, so each round compares the difference from this reading
        // rather than an absolute value.
        const std::size_t before = vhost::MessageLoopExecutorsMade();
        // Each of the 8 threads blocks on the latch until all 8 have arrived, so their first Post
        // calls start together.
        std::latch start(threads);
        std::vector<std::thread> posters;
        for (int t = 0; t < threads; ++t) {
            posters.emplace_back([&] {
                start.arrive_and_wait();
                service->Post([] {}, GS::Message::NormalPriority);
            });
        }
        for (std::thread& poster : posters) poster.join();
        // ASSERT ends the test at the first round that made zero or several executors, naming the
        // round.
        ASSERT_EQ(vhost::MessageLoopExecutorsMade() - before, 1u) << "round " << round;
        // Draining the round's 8 tasks leaves the queue empty before the next round starts.
        EXPECT_EQ(Loop().RunUntilIdle(), static_cast<std::size_t>(threads));
    }
}

TEST_F(MessageLoopExtTest, AFailingTaskIsReportedAndTheNextOnesStillRun) {
    const auto service = std::make_shared<MessageLoopExt>();
    service->Post([] { throw GS::GeneralException("host said no"); }, GS::Message::NormalPriority);
    service->Post([] { throw std::runtime_error("std said no"); }, GS::Message::NormalPriority);
    service->Post([] { throw 42; }, GS::Message::NormalPriority);
    service->Post(std::function<void()>(), GS::Message::NormalPriority);
    service->Post([this] { order.push_back("after"); }, GS::Message::NormalPriority);

    // All five tasks count as run: a throwing task does not stop the loop from reaching the ones
    // after it.
    EXPECT_EQ(Loop().RunUntilIdle(), 5u);
    EXPECT_EQ(order, std::vector<std::string>{"after"});
    // Each failure is logged once, in posting order: host and std exceptions give their message,
    // the thrown int gives "unknown exception", and the empty function gives "bad_function_call".
    EXPECT_EQ(
        vhost::Recorded(vhost::channel::Debug),
        (std::vector<std::string>{
            "posted task failed: host said no\n", "posted task failed: std said no\n",
            "posted task failed: unknown exception\n", "posted task failed: bad_function_call\n"}));
}

TEST_F(MessageLoopExtTest, TasksQueuedBeforeDropQueuedNeverRunTheirWork) {
    const auto service = std::make_shared<MessageLoopExt>();
    service->Post([this] { order.push_back("queued before"); }, GS::Message::NormalPriority);
    service->Post([this] { order.push_back("queued before, high"); }, GS::Message::HighPriority);
    // Tasks queued so far are dropped, the HighPriority one included; tasks posted afterwards run
    // as usual.
    service->DropQueued();
    service->Post([this] { order.push_back("posted after"); }, GS::Message::NormalPriority);

    // The loop still reaches every task; the dropped ones do nothing.
    EXPECT_EQ(Loop().RunUntilIdle(), 3u);
    EXPECT_EQ(order, std::vector<std::string>{"posted after"});
    // A dropped task is not a failure, so nothing is written to the Debug channel.
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Debug).empty());
}

TEST_F(MessageLoopExtTest, DropQueuedWhileOtherThreadsPostSeparatesEarlierAndLaterTasks) {
    const auto service = std::make_shared<MessageLoopExt>();
    constexpr int threads = 2;
    constexpr int postsPerThread = 200;
    std::mutex mutex;
    std::vector<int> ran(threads * postsPerThread, 0);
    // Per task, written by its poster: Post returned before the drop began / was called after
    // it ended.
    std::vector<char> before(ran.size(), 0);
    std::vector<char> after(ran.size(), 0);
    std::atomic<int> posted{0};
    std::atomic<bool> dropStarted{false};
    std::atomic<bool> dropEnded{false};

    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < postsPerThread; ++i) {
                const std::size_t slot = static_cast<std::size_t>(t * postsPerThread + i);
                // Read before Post: if the drop had already ended, this task was certainly posted
                // after DropQueued returned and must run.
                after[slot] = dropEnded.load();
                service->Post(
                    [&, slot] {
                        std::lock_guard lock(mutex);
                        ++ran[slot];
                    },
                    GS::Message::NormalPriority);
                // Read after Post returns: if the drop had not yet started, the task was queued
                // before it and must not run.
                before[slot] = !dropStarted.load();
                // Counted only after before[slot] is written, so every post counted here has its
                // flag settled.
                ++posted;
            }
        });
    }
    while (posted.load() < postsPerThread / 2) std::this_thread::yield();
    dropStarted = true;
    service->DropQueued();
    dropEnded = true;
    for (std::thread& poster : posters) poster.join();

    // Slots with neither flag set raced with the drop, and either outcome is accepted for them.
    Loop().RunUntilIdle();
    std::lock_guard lock(mutex);
    int dropped = 0;
    for (std::size_t slot = 0; slot < ran.size(); ++slot) {
        if (before[slot]) {
            EXPECT_EQ(ran[slot], 0) << slot;
        }
        if (after[slot]) {
            EXPECT_EQ(ran[slot], 1) << slot;
        }
        dropped += ran[slot] == 0 ? 1 : 0;
    }
    // Holds because the 100 posts counted before dropStarted was set all have before set and so
    // must not have run.
    EXPECT_GE(dropped, postsPerThread / 2);
}
