// Value semantics of the two member kinds.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "GSRoot/GSException.hpp"
#include "Json/Serialization.hpp"
#include "TestRecords.hpp"

namespace {

using Mirlec::Json::ArrayProperty;
using Mirlec::Json::Property;
using testrecords::IdName;

// Copying an unset property keeps it unset with key "A". Copying a set one gives the copy its own
// string, so appending "!" to the copy leaves the original reading "text".
TEST(Property, CopyKeepsKeyAndValueOrItsAbsence) {
    const Property<Int32> unset{"A"};
    const Property<Int32> unsetCopy(unset);
    EXPECT_FALSE(unsetCopy.HasValue());
    EXPECT_EQ(unsetCopy.GetKey().View(), "A");

    Property<GS::UniString> set{"B"};
    set.Set("text");
    Property<GS::UniString> setCopy(set);
    setCopy.Get() += "!";
    EXPECT_EQ(set.Get(), GS::UniString("text"));
    EXPECT_EQ(setCopy.Get(), GS::UniString("text!"));
}

TEST(Property, AssignmentTakesValueStateAndKey) {
    struct Case {
        bool targetSet;
        bool sourceSet;
    };
    // All four combinations of target and source being set. Assignment takes the source's
    // presence, its value and even its key, so "Target" becomes "Source": the key is not fixed at
    // construction.
    for (const Case c :
         {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        Property<Int32> target{GS::UniString("Target")};
        if (c.targetSet) target.Set(1);
        Property<Int32> source{GS::UniString("Source")};
        if (c.sourceSet) source.Set(2);

        target = source;
        EXPECT_EQ(target.HasValue(), c.sourceSet);
        if (c.sourceSet) {
            EXPECT_EQ(target.Get(), 2);
        }
        EXPECT_EQ(target.GetKey().View(), "Source");
    }
}

// A second Set replaces 1.5 with 2.5 and leaves the key alone. After Reset, ValueOr answers its
// fallback 7.0.
TEST(Property, SetKeepsKeyAndReplacesValue) {
    Property<double> p{"X"};
    p.Set(1.5);
    EXPECT_EQ(p.Get(), 1.5);
    p.Set(2.5);
    EXPECT_EQ(p.Get(), 2.5);
    EXPECT_EQ(p.GetKey().View(), "X");
    p.Reset();
    EXPECT_FALSE(p.HasValue());
    EXPECT_EQ(p.ValueOr(7.0), 7.0);
}

// Get on an unset property throws instead of answering a default value.
TEST(Property, GetWithoutValueRaisesHostException) {
    const Property<Int32> p{"Id"};
    EXPECT_THROW(p.Get(), GS::GeneralException);
}

// Each Emplace starts from a fresh default record, so the Id of 3 set through the first call is
// discarded by the second.
TEST(Property, EmplaceGivesFreshNestedRecord) {
    Property<IdName> p{"Nested"};
    p.Emplace().Id.Set(3);
    p.Emplace().Name.Set("n");  // replaces: Id is gone
    EXPECT_FALSE(p.Get().Id.HasValue());
    EXPECT_EQ(p.Get().Name.Get(), GS::UniString("n"));
}

// An unset nested record costs one word; one held in place costs its value and one word.
static_assert(sizeof(Property<IdName>) == sizeof(void*));
static_assert(sizeof(Property<testrecords::InPlaceIdName>) ==
              sizeof(testrecords::InPlaceIdName) + sizeof(void*));

#if defined(__SANITIZE_ADDRESS__)
// A leak checker scanning memory for pointers finds the box of a set nested record held by its
// member, however the member got it: a member kept in a process-wide place is no leak.
TEST(Property, BoxedRecordsStayHeldAsTheLeakCheckerSeesThem) {
    static Property<IdName>* kept[4] = {};  // process-wide: a root the checker scans
    Property<IdName> original{"Nested"};
    original.Emplace().Id.Set(1);
    // The four slots receive the box in four ways: copy construction, assignment over an unset
    // member, assignment over a member already holding a box, and move construction.
    kept[0] = new Property<IdName>(original);
    kept[1] = new Property<IdName>{"Other"};
    *kept[1] = original;
    kept[2] = new Property<IdName>(original);
    *kept[2] = original;
    kept[3] = new Property<IdName>(std::move(original));
    // The recoverable check answers nonzero when it finds leaked blocks. Zero means every box is
    // still reachable through a member.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    // Each slot still reads Id 1, including the one built by moving. The slots are then freed and
    // cleared so no process-wide pointer is left to freed memory.
    for (Property<IdName>*& member : kept) {
        EXPECT_EQ(member->Get().Id.Get(), 1);
        delete member;
        member = nullptr;
    }
}
#endif

// A record held in place copies independently, so "b" in the copy does not reach p, and the copy
// keeps the key. After Reset, Emplace gives a record without Name, and assignment brings "b" back.
TEST(Property, NestedRecordHeldInPlaceCopiesAndResetsAsAValue) {
    Property<testrecords::InPlaceIdName> p{"Nested"};
    p.Emplace().Name.Set("a");
    Property<testrecords::InPlaceIdName> copy(p);
    copy.Get().Name.Set("b");
    EXPECT_EQ(p.Get().Name.Get(), GS::UniString("a"));
    EXPECT_EQ(copy.GetKey().View(), "Nested");
    p.Reset();
    EXPECT_FALSE(p.HasValue());
    EXPECT_FALSE(p.Emplace().Name.HasValue());
    p = copy;
    EXPECT_EQ(p.Get().Name.Get(), GS::UniString("b"));
}

// Changing an element of the copy or pushing onto it leaves the source at one element with Id 1.
// Assignment also takes the key, turning "Other" into "Items".
TEST(ArrayProperty, CopyIsIndependent) {
    ArrayProperty<IdName> source{"Items"};
    source.Push(IdName{});
    source[0].Id.Set(1);
    ArrayProperty<IdName> copy(source);
    copy[0].Id.Set(2);
    copy.Push(IdName{});
    EXPECT_EQ(source.GetSize(), 1u);
    EXPECT_EQ(source[0].Id.Get(), 1);

    ArrayProperty<IdName> assigned{GS::UniString("Other")};
    assigned = source;
    EXPECT_EQ(assigned.GetKey().View(), "Items");
    EXPECT_EQ(assigned.GetSize(), 1u);
}

class FindTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ids 5, 7, 7 are pushed. Each name comes from the size before its push (n0, n1, n2),
        // which tells the two 7s apart.
        for (Int32 id : {5, 7, 7}) {
            IdName item;
            item.Id.Set(id);
            item.Name.Set(GS::UniString::Printf("n%d", static_cast<int>(items.GetSize())));
            items.Push(item);
        }
    }
    ArrayProperty<IdName> items{"Items"};
};

// Find visits the items in order and stops at the first match: 5, then 7, and never the third
// item. It answers the item named n1. Renaming the result leaves items[1] as "n1", so the result
// is a copy.
TEST_F(FindTest, AnswersCopyOfFirstMatchAndStops) {
    std::vector<Int32> visited;
    auto found = items.Find([&](const IdName* item) {
        visited.push_back(item->Id.Get());
        return item->Id.Get() == 7;
    });
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name.Get(), GS::UniString("n1"));
    EXPECT_EQ(visited, (std::vector<Int32>{5, 7}));

    found->Name.Set("changed");
    EXPECT_EQ(items[1].Name.Get(), GS::UniString("n1"));
}

TEST_F(FindTest, NoMatchAnswersNull) {
    EXPECT_EQ(items.Find([](const IdName*) { return false; }), nullptr);
}

// Calling an empty std::function throws bad_function_call. On an empty array the predicate is
// never called, so the answer is null.
TEST_F(FindTest, EmptyPredicate) {
    EXPECT_THROW(items.Find({}), std::bad_function_call);
    const ArrayProperty<IdName> empty{"Items"};
    EXPECT_EQ(empty.Find({}), nullptr);
}

}  // namespace
