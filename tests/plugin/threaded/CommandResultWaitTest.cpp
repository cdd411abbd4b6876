// A calling add-on may wait for the answer on another thread.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Commands/CommandResult.hpp"
#include "Testing/detail/TimeScale.hpp"

TEST(CommandResultWait, AWaiterOnAnotherThreadWakesWithTheAnswer) {
    CommandResult result;
    result.mutex = std::make_shared<std::mutex>();
    result.condition = std::make_shared<std::condition_variable>();

    bool woke = false;
    std::string seen;
    std::thread waiter([&] {
        std::unique_lock lock(*result.mutex);
        // The predicate form of wait_for checks ready under the mutex before it sleeps. If
        // SetResult runs before the waiter takes the lock, the wait still returns true at once and
        // does not miss the notification. woke is false only when the scaled ten seconds pass with
        // ready still false.
        woke = result.condition->wait_for(lock, vhost::testing::Scaled(std::chrono::seconds(10)),
                                          [&] { return result.ready; });
        seen = result.value.text;
    });
    result.SetResult(true, "[]");
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(seen, "[]");
}
