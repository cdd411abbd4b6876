// The page function table: rows from more than one layer, merged in number order, and the
// numbers checked when the table is composed.

#include <gtest/gtest.h>

#include <string>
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

PageFunctionRow R(Int32 number, const char* name) {
    return Row<&Yes>(number, name);
}

std::vector<std::string> Names(const std::vector<PageFunctionRow>& rows) {
    std::vector<std::string> names;
    for (const PageFunctionRow& row : rows) names.push_back(row.name);
    return names;
}

std::vector<std::string> ObjectNames(const GS::Ref<JS::Object>& object) {
    std::vector<std::string> names;
    for (const auto& function : object->GetFunctions())
        names.push_back(function->GetName().ToUtf8());
    return names;
}

TEST_F(BridgeTest, RowsOfAnotherLayerStandAmongTheBridgesInNumberOrder) {
    const PageFunctionRow above[] = {R(5, "five"), R(47, "fortySeven"), R(66, "sixtySix")};
    const std::vector<std::string> expected = {"getVersionInfo",
                                               "getSpherePlaced",
                                               "setWindowTitle",
                                               "getLocalDateFormat",
                                               "five",
                                               "fortySeven",
                                               "editDialogCancel",
                                               "viewpointDialogCancel",
                                               "exp_CancelDialog",
                                               "sixtySix",
                                               "exp_testBool",
                                               "exp_CloseExportStatus",
                                               "crt_views_cancelDialog"};

    PageFunctionTable::Compose({above, BridgePageFunctions()});
    EXPECT_EQ(Names(PageFunctionTable::Rows()), expected);
    object = mirlec::controllers::BrowserCallbacksJS::GenerateCBObject("2.1.3", &window);
    EXPECT_EQ(ObjectNames(object), expected);
    EXPECT_EQ(Call("sixtySix"), "true");
    EXPECT_EQ(Call("getVersionInfo"), "\"2.1.3\"");

    PageFunctionTable::ResetForTesting();
    EXPECT_EQ(Names(PageFunctionTable::Rows()).size(), BridgePageFunctions().size());
}

struct RefusedCase {
    const char* what;
    std::vector<PageFunctionRow> layer;  // composed after the bridge's rows
    std::string message;
};

TEST(PageFunctionTable, NumbersOutsideTheTableOutOfOrderOrTakenTwiceAreRefused) {
    const RefusedCase cases[] = {
        {"taken by the bridge", {R(48, "again")}, "page function 48 \"again\": number taken"},
        {"taken within the layer", {R(6, "a"), R(6, "b")}, "page function 6 \"b\": number not"},
        {"out of order", {R(7, "a"), R(6, "b")}, "page function 6 \"b\": number not"},
        {"zero", {R(0, "zero")}, "page function 0 \"zero\": number outside"},
        {"past the last", {R(75, "past")}, "page function 75 \"past\": number outside"},
    };
    const PageFunctionRow kept[] = {R(5, "kept")};
    PageFunctionTable::Compose({BridgePageFunctions(), kept});
    const std::vector<std::string> before = Names(PageFunctionTable::Rows());
    for (const RefusedCase& c : cases) {
        try {
            PageFunctionTable::Compose({BridgePageFunctions(), c.layer});
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const GS::IllegalArgumentException& e) {
            EXPECT_EQ(e.GetMessage().ToUtf8().rfind(c.message, 0), 0u)
                << c.what << ": " << e.GetMessage().ToUtf8();
        }
        EXPECT_EQ(Names(PageFunctionTable::Rows()), before) << c.what;
    }
    PageFunctionTable::ResetForTesting();
}

TEST(PageFunctionTable, IsCompleteWhenEveryNumberFromOneToTheLastHasARow) {
    PageFunctionTable::ResetForTesting();
    const std::vector<Int32> missing = PageFunctionTable::MissingNumbers();
    EXPECT_EQ(missing.size() + BridgePageFunctions().size(),
              static_cast<size_t>(PageFunctionTable::FunctionCount));

    static const std::vector<std::string> names = [&] {
        std::vector<std::string> made;
        for (const Int32 number : missing) made.push_back("f" + std::to_string(number));
        return made;
    }();
    std::vector<PageFunctionRow> rest;
    for (size_t i = 0; i < missing.size(); ++i) rest.push_back(R(missing[i], names[i].c_str()));
    PageFunctionTable::Compose({BridgePageFunctions(), rest});
    EXPECT_TRUE(PageFunctionTable::MissingNumbers().empty());
    PageFunctionTable::ResetForTesting();
}

}  // namespace
}  // namespace vessik::bridgetest
