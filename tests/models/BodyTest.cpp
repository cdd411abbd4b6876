// The request bodies: issue and comment bodies, the multi-issue patch body, the viewpoint, model
// and sheet bodies, and the bodies built from a fetched issue or viewpoint.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GSRoot/TimeFunctions.hpp"
#include "Json/Serialization.hpp"
#include "Models/IssueRecords.hpp"
#include "Models/Requests/IssueBodies.hpp"
#include "Models/Requests/PatchBodies.hpp"
#include "Models/Requests/ViewpointBodies.hpp"
#include "TestTables.hpp"

namespace modelstest {
namespace {

using Mirlec::Json::Deserialize;
using Mirlec::Json::Serialize;
namespace models = pellaro::models;
namespace patch = pellaro::models::requests::patch;
namespace put = pellaro::models::requests::put;

// Each case names a type and pairs an input text with the text expected for it. Going by the
// expected texts, an empty list such as ProjectAttributeValueIds, LabelIds or Instances drops out.
// Sheet instance members come out with Scale ahead of ViewName whatever order the input gives
// them.
const ReadCase kBodyReadCases[] = {
    {"pellaro::models::requests::put::CustomAttribute",
     R"({"ProjectAttributeId":1,"ProjectAttributeValueIds":[]})", R"({"ProjectAttributeId":1})"},
    {"pellaro::models::requests::post::Model", R"({"LabelIds":[]})", "{}"},
    {"pellaro::models::requests::post::Sheet", R"({"Name":"A-101","Instances":[]})",
     R"({"Name":"A-101"})"},
    {"pellaro::models::requests::post::Sheet",
     R"({"Instances":[{"ViewName":"b","Scale":50.0},{"ViewName":"a"}]})",
     R"({"Instances":[{"Scale":50.0,"ViewName":"b"},{"ViewName":"a"}]})"},
};

// The fixture holds no state; each ReadCase in the table becomes one test instance.
class BodyReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BodyReading, KeepsWhatTheRulesTake) {
    // All parsing and comparing is left to CheckReadCase, so this test only feeds it each row.
    CheckReadCase(GetParam());
}

// ValuesIn takes the array as it stands, so adding a row to kBodyReadCases adds a test without
// touching this line.
INSTANTIATE_TEST_SUITE_P(Cases, BodyReading, ::testing::ValuesIn(kBodyReadCases));

// --- Issue body from a fetched issue --------------------------------------------------------

const Row kBodyFromIssue[] = {
    {"every carried member",
     R"({"Id":90211,"ProjectId":3051,"Title":"Duct clash","Number":117,"Description":"Check",
        "Group":"Coordination","Author":{"Id":1187},"AssignedTo":{"Id":1204,"UserName":"j.okafor"},
        "LastModificationAuthor":{"Id":1204},"LastModificationDate":"2024-03-12T16:41:09Z",
        "DueDate":"2024-03-29T00:00:00Z","CreationDate":"2024-03-11T09:02:44Z",
        "ClosingDate":"2024-03-30T00:00:00Z","DefaultViewpointId":77102,
        "Disciplines":[{"Id":4,"Name":"A"},{"Id":2,"Name":"B"},{"Id":4,"Name":"A"}],
        "ProjectPhase":{"Id":21},"ProjectZone":{"Id":31},"Priority":{"Id":3,"Order":1},
        "Status":{"Id":1,"Name":"Open"},"Type":{"Id":11},
        "Confidentiality":{"Teams":[{"Team":{"Id":61}},{"Team":{"Id":62}}]},
        "NotifyList":{"TeamsToNotify":[{"Team":{"Id":61}}],"UsersToNotify":[{"Id":1187},{"Id":1204}]},
        "CustomAttributes":[{"Id":501,"PredefinedValues":[{"Id":5011}]}],
        "CreationSource":"Archicad","Viewpoints":[{"Id":77102}]})",
     R"({"Title":"Duct clash","Description":"Check","Group":"Coordination","AssignedToUserId":1204,
        "DueDate":"2024-03-29T00:00:00Z","DefaultViewpointId":77102,"ProjectPhaseId":21,
        "ProjectZoneId":31,"PriorityId":3,"StatusId":1,"TypeId":11,"Disciplines":[4,2,4],
        "Confidentiality":{"TeamIds":[61,62]},
        "NotifyList":{"TeamsToNotify":[61],"UsersToNotify":[1187,1204]}})"},
    {"no assignee, confidential to no team, empty notify lists",
     R"({"Title":"T","Confidentiality":{"Teams":[]},
        "NotifyList":{"TeamsToNotify":[],"UsersToNotify":[]}})",
     R"({"Title":"T","NotifyList":{}})"},
    {"nested records without identifiers give none",
     R"({"AssignedTo":{"UserName":"x"},"Status":{"Name":"Open"},"ProjectPhase":{},
        "Priority":{"Order":2},"Disciplines":[{"Name":"no id"},{"Id":7}],
        "Confidentiality":{"Teams":[{},{"Team":{"Name":"no id"}}]},
        "NotifyList":{"TeamsToNotify":[{},{"Team":{"Id":61}}],
                      "UsersToNotify":[{"UserName":"no id"},{"Id":5}]}})",
     R"({"Disciplines":[7],"NotifyList":{"TeamsToNotify":[61],"UsersToNotify":[5]}})"},
    {"an empty issue", "{}", "{}"},
};

class BodyFromIssue : public ::testing::TestWithParam<Row> {};

// The expected texts show what the conversion keeps. Nested records reduce to their Id, so
// AssignedTo becomes AssignedToUserId and Status becomes StatusId. Disciplines keep their order
// and duplicates, for example [4,2,4]. Ids, authors, every date but DueDate, custom attributes and
// viewpoints are left out. An entry without an Id yields nothing. An empty team list drops
// Confidentiality altogether, while empty notify lists still leave an empty NotifyList.
TEST_P(BodyFromIssue, CarriesIdentifiersOnly) {
    // The input text is taken as UTF-8 before deserializing, so the rows may hold any Unicode
    // text.
    const auto issue = Deserialize<models::Issue>(GS::UniString(Text(GetParam().input), CC_UTF8));
    // A second argument of true leaves unset members out of the text; PatchBody shows this by
    // passing false only when its case asks for unset members.
    EXPECT_EQ(Serialize(put::Issue(issue), true).ToUtf8(), Text(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, BodyFromIssue, ::testing::ValuesIn(kBodyFromIssue));

// --- Viewpoint body from a fetched viewpoint ---------------------------------------------------

const Row kViewpointBody[] = {
    {"view type, both cameras, view state, names and location",
     R"({"Id":77102,"IssueId":90211,"ViewType":"ThreeD","Image":{"Url":"https://x/full.png"},
        "PerspectiveCamera":{"CameraPosition":{"X":1.5,"Y":2.5,"Z":3.5},"FieldOfView":0.75},
        "OrthogonalCamera":{"ViewToWorldScale":2.0,"aspect_ratio":1.5},
        "Pinpoint":{"Name":"P","Position":{"X":10.25,"Y":4.5,"Z":6.0},"Element1":{"IfcGuid":"g"}},
        "Source":"Addin","ViewName":"3D / All","ModelName":"Clinic.pla",
        "Comments":[{"Id":1}],"ViewUniqueId":"u","WasCreatedFromSheetInstance":true,
        "ViewStateSummary":{"ClipMode":"None"},
        "ViewState":{"HiddenElements":[{"IfcGuid":"h"}],"ClipMode":"None"}})",
     R"({"ViewType":"ThreeD",
        "PerspectiveCamera":{"CameraPosition":{"X":1.5,"Y":2.5,"Z":3.5},"FieldOfView":0.75},
        "OrthogonalCamera":{"ViewToWorldScale":2.0,"aspect_ratio":1.5},
        "ViewpointViewState":{"HiddenElements":[{"IfcGuid":"h"}],"ClipMode":"None"},
        "ViewName":"3D / All","ModelName":"Clinic.pla",
        "ManualLocation":{"X":10.25,"Y":4.5,"Z":6.0}})"},
    {"a pinpoint without position gives no location",
     R"({"ViewType":"ThreeD","Pinpoint":{"Name":"P"}})", R"({"ViewType":"ThreeD"})"},
    {"no pinpoint gives no location", R"({"ViewName":"Plan"})", R"({"ViewName":"Plan"})"},
    {"the location keeps each coordinate's own value or lack of one",
     R"({"Pinpoint":{"Position":{"X":1.5}}})", R"({"ManualLocation":{"X":1.5}})"},
};

class ViewpointBody : public ::testing::TestWithParam<Row> {};

// The first row traces the renaming: ViewState is written as ViewpointViewState and
// Pinpoint.Position as ManualLocation. Both cameras, ViewType, ViewName and ModelName are copied.
// Id, IssueId, Image, Source, Comments, ViewUniqueId and ViewStateSummary are dropped.
TEST_P(ViewpointBody, CarriesTheViewOnly) {
    const auto viewpoint =
        Deserialize<models::Viewpoint>(GS::UniString(Text(GetParam().input), CC_UTF8));
    // ManualLocation appears only when the pinpoint has a Position. A Position with only X gives a
    // location with only X, not zeros for Y and Z.
    EXPECT_EQ(Serialize(put::Viewpoint(viewpoint), true).ToUtf8(), Text(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, ViewpointBody, ::testing::ValuesIn(kViewpointBody));

// --- The multi-issue patch body ---------------------------------------------------------------

struct PatchCase {
    // Shown by PrintTo as the test's parameter description.
    const char* name;
    // Mutates a default-constructed body before it is written.
    std::function<void(patch::PatchIssues&)> fill;
    // When true, the body is written with unset members included, by passing false to Serialize.
    bool writeUnset;
    // Compared exactly, so member order and spacing matter.
    const char* expected;
};

// Found by GoogleTest through argument-dependent lookup, this prints a failing case by its name
// instead of the raw bytes of the struct.
void PrintTo(const PatchCase& c, std::ostream* out) {
    *out << c.name;
}

// A text attribute fills TextValue; the expected output writes it under the key Value, next to id
// and type.
patch::CustomAttribute TextAttribute(Int32 id, const char* text) {
    patch::CustomAttribute attribute;
    attribute.id.Set(id);
    attribute.type.Set("text");
    attribute.TextValue.Set(text);
    return attribute;
}

// The predefined value id is also written under the key Value, so type is what tells the two kinds
// apart.
patch::CustomAttribute PredefinedAttribute(Int32 id, Int32 valueId) {
    patch::CustomAttribute attribute;
    attribute.id.Set(id);
    attribute.type.Set("Predefined");
    attribute.IdValue.Set(valueId);
    return attribute;
}

// Only year, month and day are filled in. The expected texts show midnight UTC, for example
// 2024-03-29T00:00:00Z.
Mirlec::Json::DateTime Date(UInt16 year, UInt16 month, UInt16 day) {
    GSTimeRecord record;
    record.year = year;
    record.month = month;
    record.day = day;
    // Starting from 0 keeps the returned value defined when the conversion reports an error; the
    // EXPECT_EQ then fails the test without stopping it.
    GSTime time = 0;
    EXPECT_EQ(TIGetGSTime(&record, &time, 0), NoError);
    return Mirlec::Json::DateTime(time);
}

// Each set field gives one replace operation whose path is the field name. Unset fields and empty
// lists give none. IssueIds comes before Operations and is left out when empty unless unset
// members are written.
const PatchCase kPatchCases[] = {
    {"one status", [](patch::PatchIssues& p) { p.operations.StatusId.Set(7); }, false,
     R"({"Operations":[{"op":"replace","path":"/StatusId","value":7}]})"},
    {"nothing changes", [](patch::PatchIssues&) {}, false, R"({"Operations":[]})"},
    {"issue ids first",
     [](patch::PatchIssues& p) {
         // Ids keep their push order, 90211 then 90212.
         p.IssueIds.Push(90211);
         p.IssueIds.Push(90212);
         p.operations.TypeId.Set(11);
     },
     false,
     R"({"IssueIds":[90211,90212],"Operations":[{"op":"replace","path":"/TypeId","value":11}]})"},
    {"empty lists give no operation",
     [](patch::PatchIssues& p) {
         // Clearing a fresh list leaves it empty, and an empty list gives no operation, so this
         // body cannot carry a replace with an empty list.
         p.operations.LabelIds.Clear();
         p.operations.TeamIds.Clear();
     },
     false, R"({"Operations":[]})"},
    {"lists give array values",
     [](patch::PatchIssues& p) {
         p.operations.LabelIds.Push(41);
         p.operations.LabelIds.Push(43);
         p.operations.TeamIds.Push(61);
     },
     false,
     R"({"Operations":[{"op":"replace","path":"/LabelIds","value":[41,43]},)"
     R"({"op":"replace","path":"/TeamIds","value":[61]}]})"},
    {"the due date is a text",
     [](patch::PatchIssues& p) { p.operations.DueDate.Set(Date(2024, 3, 29)); }, false,
     R"({"Operations":[{"op":"replace","path":"/DueDate","value":"2024-03-29T00:00:00Z"}]})"},
    {"member order whatever the order of setting",
     [](patch::PatchIssues& p) {
         // The fields are set in scrambled order. The operations still come out in one fixed
         // order: AssignedToUserId, DueDate, Group, LabelIds, PriorityId, PhaseId, StatusId,
         // TeamIds, TypeId, ZoneId, then CustomAttributes. Custom attributes keep their push
         // order, 502 before 501.
         p.operations.CustomAttributes.Push(TextAttribute(502, "RFI-7"));
         p.operations.CustomAttributes.Push(PredefinedAttribute(501, 5012));
         p.operations.ZoneId.Set(31);
         p.operations.TypeId.Set(11);
         p.operations.TeamIds.Push(61);
         p.operations.StatusId.Set(2);
         p.operations.PhaseId.Set(21);
         p.operations.PriorityId.Set(3);
         p.operations.LabelIds.Push(41);
         p.operations.Group.Set("Coordination");
         p.operations.DueDate.Set(Date(2024, 4, 5));
         p.operations.AssignedToUserId.Set(1204);
     },
     false,
     R"({"Operations":[)"
     R"({"op":"replace","path":"/AssignedToUserId","value":1204},)"
     R"({"op":"replace","path":"/DueDate","value":"2024-04-05T00:00:00Z"},)"
     R"({"op":"replace","path":"/Group","value":"Coordination"},)"
     R"({"op":"replace","path":"/LabelIds","value":[41]},)"
     R"({"op":"replace","path":"/PriorityId","value":3},)"
     R"({"op":"replace","path":"/PhaseId","value":21},)"
     R"({"op":"replace","path":"/StatusId","value":2},)"
     R"({"op":"replace","path":"/TeamIds","value":[61]},)"
     R"({"op":"replace","path":"/TypeId","value":11},)"
     R"({"op":"replace","path":"/ZoneId","value":31},)"
     R"({"op":"replace","path":"/CustomAttributes","value":[)"
     R"({"id":502,"type":"text","Value":"RFI-7"},{"id":501,"type":"Predefined","Value":5012}]}]})"},
    {"written with unset members, both values appear",
     [](patch::PatchIssues& p) {
         // Only these two fields change, so even when unset members are written, only two
         // operations appear, plus an empty IssueIds list.
         p.operations.StatusId.Set(7);
         p.operations.LabelIds.Push(41);
     },
     true,
     R"({"IssueIds":[],"Operations":[{"op":"replace","path":"/LabelIds","value":null,"value":[41]},)"
     R"({"op":"replace","path":"/StatusId","value":7,"value":[]}]})"},
};

class PatchBody : public ::testing::TestWithParam<PatchCase> {};

// The body is written once as filled and once through a copy. Both must match the same text, so
// copying must keep every value and the write order.
TEST_P(PatchBody, WritesOneReplaceOperationPerChangedField) {
    patch::PatchIssues body;
    GetParam().fill(body);
    EXPECT_EQ(Serialize(body, !GetParam().writeUnset).ToUtf8(), GetParam().expected);
    // A copy writes the same.
    const patch::PatchIssues copy = body;
    EXPECT_EQ(Serialize(copy, !GetParam().writeUnset).ToUtf8(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchBody, ::testing::ValuesIn(kPatchCases));

// --- Conversions copy values, never keys ----------------------------------------------------

TEST(Conversions, KeepTheirOwnKeys) {
    // The source models and the request bodies name some members differently. This test checks
    // that building a body copies only values and leaves each member under the body's own key.
    models::Viewpoint viewpoint;
    // Emplace creates the optional nested record so ClipMode can be set on it. The body's
    // ViewpointViewState must still report its own key rather than ViewState.
    viewpoint.ViewState.Emplace().ClipMode.Set("None");
    // A set Position is what makes the body fill ManualLocation, so its key can be checked here.
    viewpoint.Pinpoint.Emplace().Position.Set(models::Xyz(1.0, 2.0, 3.0));
    const put::Viewpoint body(viewpoint);
    EXPECT_EQ(body.ViewpointViewState.GetKey().View(), "ViewpointViewState");
    EXPECT_EQ(body.ManualLocation.GetKey().View(), "ManualLocation");

    models::Issue issue;
    issue.Title.Set("T");
    // Status becomes StatusId in the body, while Title keeps the same key in both.
    issue.Status.Emplace().Id.Set(4);
    const put::Issue fromIssue(issue);
    EXPECT_EQ(fromIssue.Title.GetKey().View(), "Title");
    EXPECT_EQ(fromIssue.StatusId.GetKey().View(), "StatusId");
}

}  // namespace
}  // namespace modelstest
