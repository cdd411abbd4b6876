// The page function table: rows from more than one layer, merged in number order, and the
// numbers checked when the table is composed.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BridgeTestSupport.hpp"
#include "GSRoot/GSException.hpp"
#include "PageObject/BridgePageFunctions.hpp"

namespace vessik::bridgetest {
namespace {

using mirlec::controllers::BridgePageFunctions;
using mirlec::controllers::PageFunctionRow;
using mirlec::controllers::PageFunctionTable;
using mirlec::controllers::Row;

bool Yes() {
    return true;
}

// Builds a test row with the given number and name, every such row sharing Yes as its function.
PageFunctionRow R(Int32 number, const char* name) {
    // Because Yes returns true, calling any test row from the page answers "true", as the "middle"
    // call below expects.
    return Row<&Yes>(number, name);
}

// Keeps table order, so the comparisons check the order of the rows as well as which rows there
// are.
std::vector<std::string> Names(const std::vector<PageFunctionRow>& rows) {
    std::vector<std::string> names;
    for (const PageFunctionRow& row : rows) names.push_back(row.name);
    return names;
}

// Lists the functions of the generated script object in the order the object gives them, for
// comparison with the table's row order.
std::vector<std::string> ObjectNames(const GS::Ref<JS::Object>& object) {
    std::vector<std::string> names;
    for (const auto& function : object->GetFunctions())
        names.push_back(function->GetName().ToUtf8());
    return names;
}

// The numbers from 1 to FunctionCount without a row of the table.
std::vector<Int32> MissingNumbers() {
    // A set, so a number shared by two rows is counted once and lookups stay cheap.
    std::set<Int32> taken;
    for (const PageFunctionRow& row : PageFunctionTable::Rows()) taken.insert(row.number);
    std::vector<Int32> missing;
    // Numbers start at 1; for example, with FunctionCount 5 and rows numbered 1, 2 and 4, the
    // result is {3, 5}.
    for (Int32 number = 1; number <= PageFunctionTable::FunctionCount; ++number)
        if (taken.count(number) == 0) missing.push_back(number);
    return missing;
}

// Numbers the bridge leaves free, so that the tests need not change as the bridge fills.
std::vector<Int32> FreeNumbers() {
    // Resetting first leaves only the bridge's own rows, so whatever an earlier test composed does
    // not count as taken.
    PageFunctionTable::ResetForTesting();
    return MissingNumbers();
}

TEST_F(BridgeTest, RowsOfAnotherLayerStandAmongTheBridgesInNumberOrder) {
    const std::vector<Int32> free = FreeNumbers();
    ASSERT_GE(free.size(), 3u);
    // The first, a middle and the last free number put one row before, one among and one after the
    // bridge's rows; with exactly three free numbers the indices are 0, 1 and 2, so the three
    // never coincide.
    const PageFunctionRow above[] = {R(free.front(), "first"), R(free[free.size() / 2], "middle"),
                                     R(free.back(), "last")};
    // The bridge's rows and the layer's, in number order.
    std::vector<std::pair<Int32, std::string>> numbered;
    for (const PageFunctionRow& row : BridgePageFunctions())
        numbered.emplace_back(row.number, row.name);
    for (const PageFunctionRow& row : above) numbered.emplace_back(row.number, row.name);
    // Pairs sort by number first; the numbers are all distinct, so the names never decide the
    // order.
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> expected;
    for (const auto& [number, name] : numbered) expected.push_back(name);

    // The layer is listed before the bridge, yet the expected result is in number order, so the
    // order of the layers passed to Compose must not decide the order of the rows.
    PageFunctionTable::Compose({above, BridgePageFunctions()});
    EXPECT_EQ(Names(PageFunctionTable::Rows()), expected);
    // The callback object is generated again after composing, to show that it takes its functions
    // from the composed table; the version given here comes back as a JSON string.
    object = mirlec::controllers::BrowserCallbacksJS::GenerateCBObject("2.1.3", &window);
    EXPECT_EQ(ObjectNames(object), expected);
    EXPECT_EQ(Call("middle"), "true");
    EXPECT_EQ(Call("getVersionInfo"), "\"2.1.3\"");

    // After a reset, only the bridge's rows remain.
    PageFunctionTable::ResetForTesting();
    EXPECT_EQ(Names(PageFunctionTable::Rows()).size(), BridgePageFunctions().size());
}

// One layer that Compose must refuse: a label for failure output, the rows, and the start of the
// expected exception message.
struct RefusedCase {
    const char* what;
    std::vector<PageFunctionRow> layer;  // composed after the bridge's rows
    std::string message;
};

TEST(PageFunctionTable, NumbersOutsideTheTableOutOfOrderOrTakenTwiceAreRefused) {
    const std::vector<Int32> free = FreeNumbers();
    ASSERT_GE(free.size(), 3u);
    // Since free is ascending, a is less than b; past is one above the highest valid number.
    const Int32 a = free[1], b = free[2], past = PageFunctionTable::FunctionCount + 1;
    // For example, message(0, "zero", "outside") gives: page function 0 "zero": number outside. It
    // is matched only as a prefix.
    const auto message = [](Int32 number, const char* name, const char* why) {
        return "page function " + std::to_string(number) + " \"" + name + "\": number " + why;
    };
    // Within a layer the numbers must rise strictly, so a repeated number and a falling one both
    // name the second row, "b", with the same reason.
    const RefusedCase cases[] = {
        {"taken by the bridge", {R(48, "again")}, message(48, "again", "taken")},
        {"taken within the layer", {R(a, "a"), R(a, "b")}, message(a, "b", "not")},
        {"out of order", {R(b, "a"), R(a, "b")}, message(a, "b", "not")},
        {"zero", {R(0, "zero")}, message(0, "zero", "outside")},
        {"past the last", {R(past, "past")}, message(past, "past", "outside")},
    };
    // A valid table is composed first, so that each refusal can be seen to leave it unchanged,
    // kept row included.
    const PageFunctionRow kept[] = {R(free[0], "kept")};
    PageFunctionTable::Compose({BridgePageFunctions(), kept});
    const std::vector<std::string> before = Names(PageFunctionTable::Rows());
    for (const RefusedCase& c : cases) {
        try {
            PageFunctionTable::Compose({BridgePageFunctions(), c.layer});
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const GS::IllegalArgumentException& e) {
            // rfind with position 0 finds the expected text only at the very start of the message.
            EXPECT_EQ(e.GetMessage().ToUtf8().rfind(c.message, 0), 0u)
                << c.what << ": " << e.GetMessage().ToUtf8();
        }
        // This is checked whether or not Compose threw: a refused layer must leave the earlier
        // table in place.
        EXPECT_EQ(Names(PageFunctionTable::Rows()), before) << c.what;
    }
    PageFunctionTable::ResetForTesting();
}

TEST(PageFunctionTable, IsCompleteWhenEveryNumberFromOneToTheLastHasARow) {
    PageFunctionTable::ResetForTesting();
    const std::vector<Int32> missing = MissingNumbers();
    // The bridge's rows have distinct numbers inside 1 to FunctionCount, so they and the gaps add
    // up to the whole range.
    EXPECT_EQ(missing.size() + BridgePageFunctions().size(),
              static_cast<size_t>(PageFunctionTable::FunctionCount));

    // R is given only a const char*, so the names are kept static, and their text stays valid for
    // as long as any row could refer to it.
    static const std::vector<std::string> names = [&] {
        std::vector<std::string> made;
        for (const Int32 number : missing) made.push_back("f" + std::to_string(number));
        return made;
    }();
    std::vector<PageFunctionRow> rest;
    // names[i] belongs to missing[i]; for example, a gap at 7 gets the row "f7".
    for (size_t i = 0; i < missing.size(); ++i) rest.push_back(R(missing[i], names[i].c_str()));
    PageFunctionTable::Compose({BridgePageFunctions(), rest});
    EXPECT_TRUE(MissingNumbers().empty());
    PageFunctionTable::ResetForTesting();
}

}  // namespace
}  // namespace vessik::bridgetest
