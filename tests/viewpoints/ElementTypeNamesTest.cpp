// The element types a viewpoint lists, with their names.

#include <gtest/gtest.h>

#include <vector>

#include "ElementTypes/ElementTypeNames.hpp"

namespace {

TEST(ElementTypeNamesTable, Holds68TypesFrom1To69Without28) {
    const auto ids = ElementTypeNames::GetInstance()->GetTypeIds().AsStdVector();
    std::vector<API_ElemTypeID> expected;
    // The expected list is every id from 1 to 69 in ascending order with 28 left out, which makes
    // 68 ids.
    for (API_ElemTypeID id = 1; id <= 69; ++id) {
        if (id != 28) expected.push_back(id);
    }
    EXPECT_EQ(ids.size(), 68u);
    EXPECT_EQ(ids, expected);
}

TEST(ElementTypeNamesTable, TellingRowsCarryTheirNames) {
    const struct {
        API_ElemTypeID id;
        const char* name;
    } rows[] = {{1, "Walls"},
                {27, "Camera Sets"},
                {29, "Section Elements"},
                {47, "Stair"},
                {50, "StairStructure"},
                {69, "RailingEndFinish"},
                {28, ""},
                {0, ""}};
    const auto* table = ElementTypeNames::GetInstance();
    for (const auto& row : rows) EXPECT_EQ(table->GetName(row.id).ToUtf8(), row.name) << row.id;
}

TEST(ElementTypeNamesTable, IsOneTableForTheProcess) {
    // Each call returns the same pointer, so every user shares one table.
    EXPECT_EQ(ElementTypeNames::GetInstance(), ElementTypeNames::GetInstance());
}

}  // namespace
