// No input can end the process: a read over its value limit, or one that runs out of memory,
// fails like text that does not parse, and nothing leaves the call.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <thread>

#include "Json/Serialization.hpp"
#include "TestRecords.hpp"

#include "CountingAllocator.hpp"

namespace {

using counting::allocationsBeforeFailure;
using counting::failed;
using Mirlec::Json::Deserialize;
using Mirlec::Json::DeserializeArray;
using Mirlec::Json::ReadLimits;
using Mirlec::Json::Serialize;
using Mirlec::Json::SerializeArray;
using Mirlec::Json::TryDeserialize;
using testrecords::AllKinds;
using testrecords::IdName;

std::string Zeros(std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "0" : ",0";
    return text + "]";
}

TEST(ReadLimits, ValuesBeyondTheLimitFailLikeUnparsableText) {
    // The object, three member values and two elements.
    const std::string object = R"({"Int":1,"Text":"n","Ids":[1,2]})";
    struct Case {
        std::size_t maxValues;
        bool read;
    };
    for (const Case c : {Case{6, true}, Case{5, false}, Case{1, false}, Case{0, false}}) {
        SCOPED_TRACE(c.maxValues);
        const auto one =
            Deserialize<AllKinds>(GS::UniString(object, CC_UTF8), ReadLimits{c.maxValues});
        EXPECT_EQ(one.Int.HasValue(), c.read);
        EXPECT_EQ(one.Ids.GetSize(), c.read ? 2u : 0u);
        const auto fromCText = Deserialize<AllKinds>(object.c_str(), ReadLimits{c.maxValues});
        EXPECT_EQ(fromCText.Int.HasValue(), c.read);
    }
    // [{},{},{}]: the array and three objects.
    const GS::UniString array("[{},{},{}]");
    EXPECT_EQ(DeserializeArray<IdName>(array, ReadLimits{4}).GetSize(), 3u);
    EXPECT_TRUE(DeserializeArray<IdName>(array, ReadLimits{3}).IsEmpty());
}

// What the records made from a text cost, against the caller's limit: within it the read gives
// the record, past it the default record (or none), like text that does not parse.
TEST(ReadLimits, RecordCostBeyondTheLimitFailsLikeUnparsableText) {
    const std::string longText(40, 'x');
    struct Case {
        std::string members;
        std::size_t cost;
    };
    const Case cases[] = {
        {R"("Text":"short")", 0},  // held in its member
        {R"("Text":")" + longText + "\"", longText.size() + 1},
        {R"("Ids":[1,2,3])", 3 * sizeof(Int32)},
        {R"("Names":["a","b"])", 2 * sizeof(GS::UniString)},
        {R"("Items":[{},null,{"Name":")" + longText + "\"}]",
         3 * sizeof(IdName) + longText.size() + 1},
    };
    for (const Case& c : cases) {
        const GS::UniString text("{\"Int\":1," + c.members + "}");
        SCOPED_TRACE(text.ToUtf8());
        const ReadLimits enough{.maxRecordBytes = c.cost};
        EXPECT_TRUE(Deserialize<AllKinds>(text, enough).Int.HasValue());
        EXPECT_TRUE(TryDeserialize<AllKinds>(text, enough).has_value());
        if (c.cost == 0) continue;
        const ReadLimits tooLittle{.maxRecordBytes = c.cost - 1};
        EXPECT_FALSE(Deserialize<AllKinds>(text, tooLittle).Int.HasValue());
        EXPECT_FALSE(TryDeserialize<AllKinds>(text, tooLittle).has_value());
    }
    // A nested record held apart from its record costs what its box does.
    const GS::UniString nested(R"({"Int":1,"Nested":{}})");
    EXPECT_FALSE(Deserialize<AllKinds>(nested, ReadLimits{.maxRecordBytes = 0}).Int.HasValue());
    EXPECT_TRUE(Deserialize<AllKinds>(nested, ReadLimits{.maxRecordBytes = 2 * sizeof(IdName)})
                    .Nested.HasValue());
    // The records of an array text count as they are made.
    const GS::UniString array("[{},{},{}]");
    EXPECT_TRUE(DeserializeArray<IdName>(array, ReadLimits{.maxRecordBytes = 0}).IsEmpty());
    EXPECT_EQ(DeserializeArray<IdName>(array).GetSize(), 3u);
}

// A read refused for what its records cost stops there: the memory it took rose by little more
// than its private copy of the text and the limit, however many records the text describes.
TEST(ReadLimits, ARefusedReadStopsAtItsLimit) {
    std::string objects = "[{}";
    while (objects.size() < 2'000'000) objects += ",{}";
    objects += "]";
    const GS::UniString text(objects);
    constexpr std::size_t limit = 256 << 10;
    const counting::Window window;
    EXPECT_TRUE(DeserializeArray<AllKinds>(text, ReadLimits{.maxRecordBytes = limit}).IsEmpty());
    // The copy, the room for one element's values (1 MiB at most) and the records.
    EXPECT_LT(window.Rise(), objects.size() + (1 << 20) + limit + (64 << 10));
}

// Shallow texts are parsed recursively, deeper ones again iteratively: the result is the same
// at every depth, and a broken deep text still fails.
TEST(ReadLimits, AnyNestingDepthReadsAlike) {
    for (const std::size_t depth : {1u, 150u, 199u, 200u, 201u, 202u, 5000u}) {
        SCOPED_TRACE(depth);
        const std::string nested = std::string(depth, '[') + std::string(depth, ']');
        const std::string object = R"({"Int":7,"Deep":)" + nested + R"(,"Ids":[1]})";
        const auto read = Deserialize<AllKinds>(GS::UniString(object, CC_UTF8));
        EXPECT_EQ(read.Int.ValueOr(0), 7);
        EXPECT_EQ(read.Ids.GetSize(), 1u);
        const std::string broken = R"({"Int":7,"Deep":)" + nested + "}}";
        EXPECT_FALSE(Deserialize<AllKinds>(GS::UniString(broken, CC_UTF8)).Int.HasValue());
        EXPECT_EQ(DeserializeArray<IdName>(GS::UniString("[{}," + nested + "]", CC_UTF8)).GetSize(),
                  2u);
    }
}

// An element of an array text with more values than reading one element at a time takes room
// for is read with the rest of the text at once: the result is the same.
TEST(ReadLimits, ElementsOfAnySizeReadAlike) {
    std::string ids = "[0";
    for (int i = 1; i < 100'000; ++i) ids += "," + std::to_string(i);
    ids += "]";
    const GS::UniString text(R"([{"Int":1,"Ids":)" + ids + R"(},{"Int":2}])");
    const GS::Array<AllKinds> read = DeserializeArray<AllKinds>(text);
    ASSERT_EQ(read.GetSize(), 2u);
    EXPECT_EQ(read[0].Ids.GetSize(), 100'000u);
    EXPECT_EQ(read[0].Ids[99'999], 99'999);
    EXPECT_EQ(read[1].Int.ValueOr(0), 2);
    EXPECT_TRUE(
        DeserializeArray<AllKinds>(GS::UniString(R"([{"Ids":)" + ids + "},{]", CC_UTF8)).IsEmpty());
}

// By default the limits grow with the text: what its records may cost is a few times its length
// plus a fixed allowance, and so is how many values it may hold.
TEST(ReadLimits, TheDefaultGrowsWithTheText) {
    constexpr std::size_t MiB = std::size_t{1} << 20;
    struct Case {
        ReadLimits limits;
        std::size_t textBytes;
        std::size_t recordBytes;
    };
    const Case cases[] = {
        {{}, 0, 64 * MiB},
        {{}, 10'000'000, 40'000'000 + 64 * MiB},
        {{}, std::numeric_limits<std::size_t>::max() / 2, std::numeric_limits<std::size_t>::max()},
        {{.maxRecordBytes = 5}, 10'000'000, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textBytes);
        EXPECT_EQ(c.limits.RecordBytesFor(c.textBytes), c.recordBytes);
    }
    EXPECT_EQ(ReadLimits{}.ValuesFor(0), 4'000'000u);
    EXPECT_EQ(ReadLimits{}.ValuesFor(160'000'000), 14'000'000u);
    EXPECT_EQ(ReadLimits{5}.ValuesFor(160'000'000), 5u);

    const GS::UniString text(Zeros(200'000));
    EXPECT_EQ(DeserializeArray<IdName>(text).GetSize(), 200'000u);
    EXPECT_TRUE(DeserializeArray<IdName>(text, ReadLimits{200'000}).IsEmpty());
    // More values than any fixed count chosen before (a member no record takes).
    const std::string many = R"({"Int":7,"More":)" + Zeros(4'000'000) + "}";
    EXPECT_EQ(Deserialize<AllKinds>(many.c_str()).Int.ValueOr(0), 7);
}

// Every allocation of a read fails in turn: the read answers the default record or an empty
// array each time, and the first run without a failure reads everything.
TEST(ReadOutOfMemory, EveryAllocationOfAReadCanFail) {
    const std::string object =
        R"({"Int":7,"Text":"a text longer than the short-string buffer","Date":"2024-01-02T03:04:05Z",)"
        R"("Nested":{"Id":1,"Name":"nested name longer than sixteen"},"Ids":[1,2,3],)"
        R"("Names":["x","a second name longer than sixteen"],"Items":[{"Id":2},{"Name":"n"}]})";
    const std::string expected = Serialize(Deserialize<AllKinds>(object.c_str()), true).ToUtf8();
    const std::string array = "[" + object + "," + object + "]";
    const std::string expectedArray =
        SerializeArray(DeserializeArray<AllKinds>(GS::UniString(array, CC_UTF8)), true).ToUtf8();

    int failures = 0;
    for (long n = 0;; ++n) {
        failed = false;
        allocationsBeforeFailure = n;
        const AllKinds one = Deserialize<AllKinds>(object.c_str());
        allocationsBeforeFailure = -1;
        const std::string written = Serialize(one, true).ToUtf8();
        if (!failed) {
            EXPECT_EQ(written, expected);
            break;
        }
        ++failures;
        EXPECT_EQ(written, "{}") << "failing allocation " << n;
    }
    EXPECT_GT(failures, 5);

    const GS::UniString arrayText(array);
    for (long n = 0;; ++n) {
        failed = false;
        allocationsBeforeFailure = n;
        const GS::Array<AllKinds> many = DeserializeArray<AllKinds>(arrayText);
        allocationsBeforeFailure = -1;
        if (!failed) {
            EXPECT_EQ(SerializeArray(many, true).ToUtf8(), expectedArray);
            break;
        }
        EXPECT_TRUE(many.IsEmpty()) << "failing allocation " << n;
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

std::size_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// In a child with its address space capped a little above what it uses, reads that need far more
// memory than is left (the records of a large array; the parse of a larger text) answer empty,
// and the child goes on to read a small text normally.
int ReadUnderAddressSpaceLimit() {
    const GS::UniString manyRecords(Zeros(1'000'000));  // 1M records of AllKinds: > 200 MB
    const GS::UniString largeText(Zeros(3'000'000));    // its parse alone needs > 48 MB
    const std::string bigObject = R"({"Items":)" + Zeros(1'000'000) + "}";
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = AddressSpaceInUse() + (48u << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 10;
    if (!DeserializeArray<AllKinds>(manyRecords).IsEmpty()) return 11;
    if (!DeserializeArray<AllKinds>(largeText).IsEmpty()) return 12;
    if (Deserialize<AllKinds>(bigObject.c_str()).Items.GetSize() != 0) return 13;
    if (Deserialize<IdName>(R"({"Id":5})").Id.ValueOr(0) != 5) return 14;
    return 0;
}

TEST(ReadOutOfMemory, AddressSpaceLimitInAChildProcess) {
    if (Sanitized) {
        // The sanitizers reserve terabytes of address space up front and end the process when
        // a throwing operator new fails; the test runs in the builds without them (debug).
        GTEST_SKIP() << "needs a build without sanitizers";
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(ReadUnderAddressSpaceLimit());

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child did not finish in time";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
