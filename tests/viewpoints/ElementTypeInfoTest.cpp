// Element type information: the host's type names and the JSON form the module commands answer.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ElementTypes/ElementTypeInfo.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"
#include "Testing/detail/HostTest.hpp"

TEST(ElementTypeNames, FollowTheHostsNumbering) {
    const std::vector<std::pair<API_ElemTypeID, const char*>> cases = {
        {0, "ZombieElemID"}, {1, "WallID"},   {6, "ObjectID"},
        {30, "DrawingID"},   {47, "StairID"}, {69, "RailingEndFinishID"},
        {70, "unknown"},     {-1, "unknown"},
    };
    // Ids outside the table, such as 70 or -1, give "unknown" rather than an empty text.
    for (const auto& [type, name] : cases) EXPECT_EQ(GetElemTypeIDName(type), name) << type;
}

TEST(ElementTypeInfoJson, WritesIdTypeIdAndTypeInThatOrderAsStrings) {
    // The constructor takes guid, type and typeId in that order, but the JSON writes id, typeId
    // and type, and typeId stays a string even when it holds a number, as with "-3".
    ElementTypeInfo info{"guid-text", "WallID", "-3"};
    rapidjson::Document document;
    EXPECT_EQ(CompactJsonText(info.ToJsonValue(document.GetAllocator())),
              R"({"id":"guid-text","typeId":"-3","type":"WallID"})");
}

class ElementTypeInfoFromGuid : public vhost::testing::HostTest {};

TEST_F(ElementTypeInfoFromGuid, ReadsTheHeaderOrGivesThreeEmptyTexts) {
    vhost::ElementSpec spec;
    spec.type = API_WallID;
    const GS::Guid wall = TheHost().GetModel().AddElement(spec);

    const ElementTypeInfo known = ElementTypeInfo::FromGuid(GSGuid2APIGuid(wall));
    EXPECT_EQ(known.guid, wall.ToUniString().ToUtf8());
    EXPECT_EQ(known.type, "WallID");
    // A wall added through the model reads back as type "WallID" with typeId "1", the same id
    // GetElemTypeIDName maps to that name.
    EXPECT_EQ(known.typeId, "1");

    // A fresh guid names no element in the model, so all three texts come back empty rather than
    // "unknown".
    const ElementTypeInfo unknown = ElementTypeInfo::FromGuid(GSGuid2APIGuid(GS::Guid::Generate()));
    EXPECT_EQ(unknown.guid, "");
    EXPECT_EQ(unknown.type, "");
    EXPECT_EQ(unknown.typeId, "");
}
