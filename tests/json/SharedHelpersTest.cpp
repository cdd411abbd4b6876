/*
 * Tests shared helpers that the JSON layer and the add-on build on. Singleton<T> keeps one shared
 * instance per type: Get makes it once, Peek only looks, Reset drops the holder's reference, and
 * ReleaseSingletons drops every holder's reference, with any instance asked for during that
 * release released too. RunGuarded runs an action and turns every kind of throw into one call to a
 * sink plus a failure answer. LastPathPart takes the name after the last separator of either
 * platform.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GSRoot/GSException.hpp"
#include "Json/Key.hpp"
#include "Json/KeyTable.hpp"
#include "Shared/Boundary.hpp"
#include "Shared/LastPathPart.hpp"
#include "Shared/Singleton.hpp"

namespace {

using mirlec::shared::RunGuarded;
using mirlec::shared::Singleton;

// Counts its constructions in made, so a test can tell whether Get or Peek built an instance.
struct Counted {
    Counted() { ++made; }
    static inline int made = 0;
};

TEST(SingletonTest, GetCreatesOncePeekNeverCreatesResetStartsAnew) {
    // Resets before zeroing the count, because another test may already have left an instance in
    // the holder.
    Singleton<Counted>::Reset();
    Counted::made = 0;
    EXPECT_EQ(Singleton<Counted>::Peek(), nullptr);
    EXPECT_EQ(Counted::made, 0);

    const auto first = Singleton<Counted>::Get();
    EXPECT_EQ(Singleton<Counted>::Get(), first);
    EXPECT_EQ(Singleton<Counted>::Peek(), first);
    EXPECT_EQ(Counted::made, 1);

    Singleton<Counted>::Reset();
    EXPECT_EQ(Singleton<Counted>::Peek(), nullptr);
    const auto second = Singleton<Counted>::Get();
    EXPECT_NE(second, first);  // a holder of the old instance keeps it alive
    EXPECT_EQ(Counted::made, 2);
    // Drops the instance so that later tests start with an empty holder.
    Singleton<Counted>::Reset();
}

// Released newest first; an older one whose destructor asks for a newer one, released before
// it, has that one released again, so nothing is left.
std::vector<std::string> releaseOrder;
// Both types log their destruction into releaseOrder; only Older's destructor asks for a
// singleton.
struct Newer {
    ~Newer() { releaseOrder.push_back("newer"); }
};
struct Older {
    ~Older() {
        releaseOrder.push_back("older");
        Singleton<Newer>::Get();  // made again after its release
    }
};

TEST(SingletonTest, ReleaseSingletonsDropsEveryInstanceNewestFirst) {
    Singleton<Older>::Reset();  // known to the release in this order: Older, then Newer
    Singleton<Newer>::Reset();
    releaseOrder.clear();
    // Held weakly, so that the test owns no reference and expired() shows that the release dropped
    // the last one.
    const std::weak_ptr<Older> older = Singleton<Older>::Get();
    const std::weak_ptr<Newer> newer = Singleton<Newer>::Get();

    mirlec::shared::ReleaseSingletons();
    EXPECT_TRUE(older.expired());
    EXPECT_TRUE(newer.expired());
    EXPECT_EQ(Singleton<Older>::Peek(), nullptr);
    EXPECT_EQ(Singleton<Newer>::Peek(), nullptr);
    // Newest first gives "newer", then "older"; Older's destructor makes a fresh Newer, and that
    // one is released as well, which adds the second "newer".
    EXPECT_EQ(releaseOrder, (std::vector<std::string>{"newer", "older", "newer"}));
    // Asked for again, a singleton is made anew.
    EXPECT_NE(Singleton<Older>::Get(), nullptr);
    // The Get above made a new Older, so both holders are emptied again for later tests.
    Singleton<Older>::Reset();
    Singleton<Newer>::Reset();
}

// Keys made at run time are kept once per text in a table that the add-on's unload releases, and
// one made after that gets a fresh table.
TEST(SingletonTest, RunTimeKeysLiveInATableReleasedWithTheSingletons) {
    using Mirlec::Json::Key;
    using Mirlec::Json::KeyTable;
    const Key first{GS::UniString("RunTimeKey")};
    // Equal pointers show that both keys point into one stored copy of the text.
    EXPECT_EQ(Key{GS::UniString("RunTimeKey")}.CStr(), first.CStr());
    const std::weak_ptr<KeyTable> table = Singleton<KeyTable>::Peek();
    ASSERT_FALSE(table.expired());

    mirlec::shared::ReleaseSingletons();
    EXPECT_TRUE(table.expired());
    const Key afterUnload{GS::UniString("RunTimeKey")};
    EXPECT_EQ(afterUnload.View(), "RunTimeKey");
    EXPECT_NE(Singleton<KeyTable>::Peek(), nullptr);
}

TEST(SingletonTest, ConcurrentFirstUseMakesOneInstance) {
    struct Slow {};
    Singleton<Slow>::Reset();
    // A plain int is enough only because the factory runs under the singleton's lock.
    int factoryRuns = 0;
    std::vector<std::shared_ptr<Slow>> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen) {
        threads.emplace_back([&slot, &factoryRuns] {
            slot = Singleton<Slow>::Get([&factoryRuns] {
                ++factoryRuns;  // under the singleton's lock
                return std::make_shared<Slow>();
            });
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(factoryRuns, 1);
    // Every thread got the one instance, not a copy of its own.
    for (const auto& instance : seen) EXPECT_EQ(instance, seen.front());
    Singleton<Slow>::Reset();
}

std::vector<std::string> sunk;
// Joins the place and the message with "|", so each expected entry holds both in one string.
void Sink(const char* where, const char* what) noexcept {
    sunk.push_back(std::string(where) + "|" + what);
}

TEST(BoundaryTest, EveryKindOfFailureIsSunkOnceAndAnswersTheFailureValue) {
    struct Case {
        const char* name;
        std::function<int()> action;
        const char* expected;
    };
    const Case cases[] = {
        {"host", []() -> int { throw GS::GeneralException("host said no"); }, "here|host said no"},
        {"host root", []() -> int { throw GS::GSException("root"); }, "here|root"},
        {"standard", []() -> int { throw std::runtime_error("std said no"); }, "here|std said no"},
        {"anything", []() -> int { throw 42; }, "here|unknown exception"},
    };
    for (const Case& c : cases) {
        sunk.clear();
        // The third argument is the value RunGuarded answers after a throw; the sink must be
        // called exactly once per failure.
        EXPECT_EQ(RunGuarded("here", Sink, -1, c.action), -1) << c.name;
        EXPECT_THAT(sunk, testing::ElementsAre(c.expected)) << c.name;
    }
}

TEST(BoundaryTest, SuccessAnswersTheActionsValueAndSinksNothing) {
    sunk.clear();
    EXPECT_EQ(RunGuarded("here", Sink, -1, [] { return 7; }), 7);
    int ran = 0;
    // Without a failure value, RunGuarded answers true when the action returns and false when it
    // throws.
    EXPECT_TRUE(RunGuarded("here", Sink, [&] { ++ran; }));
    EXPECT_FALSE(RunGuarded("here", Sink, [] { throw std::logic_error("no"); }));
    EXPECT_EQ(ran, 1);
    EXPECT_THAT(sunk, testing::ElementsAre("here|no"));
}

// Both backslash and slash split the path, a drive colon does not, and a trailing separator leaves
// an empty name.
TEST(LastPathPartTest, IsTheNameAfterTheLastSeparatorOfEitherPlatform) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Users\\J\xc3\xbcrgen\\Documents\\x.pdf", "x.pdf"},
        {"/home/j/site notes/plan v2.txt", "plan v2.txt"},
        {"C:\\Users\\j/mixed\\both/last.txt", "last.txt"},
        {"\\\\host\\share\\x.ifc", "x.ifc"},
        {"D:plan.pln", "D:plan.pln"},
        {"plain.txt", "plain.txt"},
        {"ends with a folder\\", ""},
        {"ends with a folder/", ""},
        {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(mirlec::shared::LastPathPart(path), name) << path;
}

}  // namespace
