// The service's records of hubs, projects, users, issues and viewpoints: real-looking answers
// of the service, and the reading rules of particular records.

#include <gtest/gtest.h>

#include <type_traits>

#include "Json/Serialization.hpp"
#include "Models/HubProjectUser.hpp"
#include "Models/IssueRecords.hpp"
#include "Models/ViewpointRecords.hpp"
#include "TestTables.hpp"

namespace modelstest {
namespace {

using Mirlec::Json::Deserialize;
using Mirlec::Json::Serialize;
namespace models = pellaro::models;

// Each row names a fixture file, the registry name of its record, whether the file holds an array
// of them, and the note shown on failure. CheckGolden writes the read records back with unset
// members left out and checks that the result reads back to itself.
const Golden kServiceGoldens[] = {
    {"service/hubs", "pellaro::models::Hub", true,
     "thumbnail taken from Url; an unknown member and a numeric hub id are dropped"},
    {"service/project", "pellaro::models::Project", false,
     "custom orders of project, settings, priorities and custom attributes"},
    {"service/issues_page", "pellaro::models::Issue", true,
     "clash data ignored; PinPoint read as Pinpoint; status keeps its teams; doubles cut to 10 "
     "places"},
    {"service/x_pagination", "pellaro::models::XPagination", false, "the paging header"},
    {"service/history", "pellaro::models::History", false, "change sets with null old values"},
    {"service/attachments", "pellaro::models::IssueAttachment", true,
     "integer dates; a date given as text is dropped"},
    {"service/hub_users", "pellaro::models::HubUser", true,
     "a user id beyond 32 bits and a text flag are dropped"},
    {"service/models", "pellaro::models::Model", true, "null folder and empty disciplines"},
    {"service/comments", "pellaro::models::Comment", true, "non-ASCII text is kept"},
    {"service/viewpoint", "pellaro::models::Viewpoint", false,
     "orthogonal camera, section box summary, clipping planes; a whole-number coordinate reads as "
     "a double"},
};

class ServiceAnswer : public ::testing::TestWithParam<Golden> {};

TEST_P(ServiceAnswer, ReadsAndWritesAsExpected) {
    CheckGolden(GetParam());
}

// GoldenName turns the fixture's slashes into underscores, so "service/hubs" runs as service_hubs.
INSTANTIATE_TEST_SUITE_P(Fixtures, ServiceAnswer, ::testing::ValuesIn(kServiceGoldens), GoldenName);

// Each row is a record name, its input, and the text written back with unset members left out.
// 2147483648 is one past the largest 32-bit signed integer, so those ids are dropped, while
// -2147483648, the smallest, is kept. A numeric hub id and a text project id are dropped. Empty
// lists, such as TeamsAllowedForStatus or HiddenElements, are written as absent. A lowercase
// "viewpoints" list is dropped, while a lowercase "status" object is read as Status.
const ReadCase kServiceReadCases[] = {
    // Record members match their key ignoring case, scalars need the exact key.
    {"pellaro::models::Project", R"({"id":5,"projectsettings":{"DefaultDueDateDays":3}})",
     R"({"ProjectSettings":{"DefaultDueDateDays":3}})"},
    {"pellaro::models::Project", R"({"Id":5,"ProjectSettings":null})", R"({"Id":5})"},
    {"pellaro::models::Project", R"({"Id":2147483648,"Name":"Big"})", R"({"Name":"Big"})"},
    {"pellaro::models::Hub", R"({"Id":17,"Name":"Numeric id"})", R"({"Name":"Numeric id"})"},
    {"pellaro::models::ShortProject", R"({"Id":"17"})", "{}"},
    {"pellaro::models::ShortUser", R"({"Id":2147483648,"UserName":"u"})", R"({"UserName":"u"})"},
    {"pellaro::models::ShortUser", R"({"Id":-2147483648})", R"({"Id":-2147483648})"},
    {"pellaro::models::Status", R"({"Id":1,"TeamsAllowedForStatus":[]})", R"({"Id":1})"},
    // A picture without a thumbnail shows the full picture; an empty thumbnail text stays.
    {"pellaro::models::Image", R"({"Url":"https://x/full.png"})",
     R"({"ThumbnailUrl":"https://x/full.png","Url":"https://x/full.png"})"},
    {"pellaro::models::Image", R"({"ThumbnailUrl":null,"Url":"u","ThumbnailUrlExpiration":null})",
     R"({"ThumbnailUrl":"u","Url":"u"})"},
    {"pellaro::models::Image", R"({"ThumbnailUrl":"","Url":"u"})",
     R"({"ThumbnailUrl":"","Url":"u"})"},
    {"pellaro::models::Image", R"({"ThumbnailUrl":"t"})", R"({"ThumbnailUrl":"t"})"},
    {"pellaro::models::Issue", R"({"Id":1,"viewpoints":[{"Id":2}]})", R"({"Id":1})"},
    {"pellaro::models::Issue", R"({"Confidentiality":{"Teams":[]}})", R"({"Confidentiality":{}})"},
    {"pellaro::models::Issue", R"({"status":{"Id":4,"TeamsAllowedForStatus":[{"Id":61}]}})",
     R"({"Status":{"Id":4,"TeamsAllowedForStatus":[{"Id":61}]}})"},
    {"pellaro::models::IssueAttachment", R"({"Date":"2024-03-12T10:00:00Z","UrlExpirationDate":5})",
     R"({"UrlExpirationDate":5})"},
    {"pellaro::models::Viewpoint", R"({"PinPoint":{"Name":"p"}})", R"({"Pinpoint":{"Name":"p"}})"},
    {"pellaro::models::Viewpoint", R"({"ViewStateSummary":{"HasHiddenElements":true}})",
     R"({"ViewStateSummary":{"HasHiddenElements":true}})"},
    {"pellaro::models::Viewstate", R"({"HiddenElements":[],"SelectedElements":[]})", "{}"},
    {"pellaro::models::Element", R"({"IfcGuid":"g","OriginatingSystem":"o","AuthoringToolId":"a"})",
     R"({"IfcGuid":"g","OriginatingSystem":"o","AuthoringToolId":"a"})"},
    {"pellaro::models::BcfComponent",
     R"({"IfcGuid":"g","OriginatingSystem":"o","AuthoringToolId":"a"})",
     R"({"IfcGuid":"g","OriginatingSystem":"o","AuthoringToolId":"a"})"},
};

class ServiceRecordReading : public ::testing::TestWithParam<ReadCase> {};

// Each row is checked through the registry's round trip, so its record name must be one the
// registry holds.
TEST_P(ServiceRecordReading, KeepsWhatTheRulesTake) {
    CheckReadCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceRecordReading, ::testing::ValuesIn(kServiceReadCases));

// Checked at compile time only. Element and BcfComponent read the same three keys in the rows
// above, and these asserts keep a pinpoint's element and a view state's hidden elements on their
// own types.
TEST(ServiceRecordReading, ElementAndBcfComponentAreDistinctTypes) {
    static_assert(!std::is_same_v<models::Element, models::BcfComponent>);
    static_assert(std::is_same_v<decltype(models::PinPoint::Element1)::ValueType, models::Element>);
    static_assert(std::is_same_v<decltype(models::Viewstate::HiddenElements)::ElementType,
                                 models::BcfComponent>);
}

// The records are built straight from a parsed rapidjson value, the path the service lists take
// for each element; one Document is reparsed for each case.
TEST(ServiceRecordReading, ServiceListsBuildTheirElementsFromAJsonValue) {
    rapidjson::Document document;
    document.Parse(R"({"Id":"h-1","Name":"Hub","Image":{"Url":"u"}})");
    const models::Hub hub(document);
    EXPECT_EQ(Serialize(hub, true).ToUtf8(),
              R"({"Id":"h-1","Name":"Hub","Image":{"ThumbnailUrl":"u","Url":"u"}})");

    document.Parse(R"({"Id":3051,"Name":"Clinic"})");
    EXPECT_EQ(Serialize(models::ShortProject(document), true).ToUtf8(),
              R"({"Id":3051,"Name":"Clinic"})");

    document.Parse(R"({"Name":"Clinic","Hub":"h-1","Id":3051,"TotalIssues":4})");
    // The written order is the record's own, with Id first, not the input's order.
    EXPECT_EQ(Serialize(models::Project(document), true).ToUtf8(),
              R"({"Id":3051,"Name":"Clinic","Hub":"h-1","TotalIssues":4})");
}

// --- Coordinates ------------------------------------------------------------------------------

TEST(Coordinates, AreBuiltFromThreeDoublesOrAHostPoint) {
    // Zero is written with its decimal part, as 0.0.
    EXPECT_EQ(Serialize(models::Xyz(0.0, 0.0, 0.0), true).ToUtf8(), R"({"X":0.0,"Y":0.0,"Z":0.0})");
    struct HostPoint {
        double x, y, z;
    };
    // Any type with x, y and z members works. 1e-12 is written as 0.0, being below the ten decimal
    // places kept.
    EXPECT_EQ(Serialize(models::Xyz(HostPoint{1.5, -2.0, 1e-12}), true).ToUtf8(),
              R"({"X":1.5,"Y":-2.0,"Z":0.0})");
    // A default coordinate has no member set, so nothing is written.
    EXPECT_EQ(Serialize(models::Xyz{}, true).ToUtf8(), "{}");
}

// A copied issue shares nothing with the one it was copied from.
TEST(ServiceRecordReading, CopiedIssueIsIndependent) {
    auto issue = Deserialize<models::Issue>(
        GS::UniString(R"({"Id":1,"Viewpoints":[{"Id":10,"Pinpoint":{"Name":"a"}}]})", CC_UTF8));
    models::Issue copy = issue;
    // Changing a nested member and growing the list on the copy must leave the original's single
    // viewpoint and its pinpoint name untouched.
    copy.Viewpoints[0].Pinpoint.Get().Name.Set("b");
    copy.Viewpoints.Push(models::Viewpoint{});
    EXPECT_EQ(issue.Viewpoints.GetSize(), 1u);
    EXPECT_EQ(issue.Viewpoints[0].Pinpoint.Get().Name.Get(), GS::UniString("a"));
}

}  // namespace
}  // namespace modelstest
