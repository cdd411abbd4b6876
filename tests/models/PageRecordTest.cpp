// The records of the web pages: real-looking page arguments, the issue bodies the create and
// edit pages yield, the issue under edit, the header dictionary and the page answers.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/utsname.h>
#endif

#include <string>
#include <utility>
#include <vector>

#include "Host/detail/HostLog.hpp"
#include "Json/Serialization.hpp"
#include "Models/IssueRecords.hpp"
#include "TestTables.hpp"
#include "WebModels/DynamicDictionary.hpp"
#include "WebModels/PageAnswers.hpp"
#include "WebModels/PageRequests.hpp"

namespace modelstest {
namespace {

using Mirlec::Json::Deserialize;
using Mirlec::Json::Serialize;
namespace models = pellaro::models;
namespace page = mirlec::webmodels::requests;
namespace response = mirlec::webmodels::response;

// Each entry gives a fixture path, a model type name, a flag that is false in every row, and a
// note on what the fixture exercises.
const Golden kPageGoldens[] = {
    {"page/getIssues", "mirlec::webRequestModels::GetIssues", false,
     "mistyped filter elements skipped; a short date is not a date"},
    {"page/createIssue", "mirlec::webmodels::requests::CreateIssue", false,
     "the create page's issue with its views"},
    {"page/updateIssue", "mirlec::webmodels::requests::UpdateIssue", false,
     "the edit page's issue with viewpoints to delete"},
    {"page/fetch", "mirlec::webmodels::requests::FetchRequest", false,
     "headers: first occurrence wins, names are compared exactly, null skipped"},
    {"page/viewpointActions", "mirlec::webmodels::requests::ViewpointActions", false,
     "ViewpointId does not match ViewPointId"},
    {"page/quickUpdate", "mirlec::webRequestModels::QuickUpdateIssue", false,
     "only the members given as integers"},
    {"page/comment", "mirlec::webmodels::requests::Comment", false, "escaped characters"},
    {"page/issueAccess", "mirlec::webmodels::requests::IssueAccess", false, "an attachment"},
    {"page/moveFile", "mirlec::webmodels::requests::MoveFileRequest", false, "a model move"},
    {"page/attachment", "mirlec::webmodels::requests::Attachment", false, "a file to attach"},
    {"page/getProject", "mirlec::webRequestModels::GetProject", false, "hub and project"},
};

class PageArgument : public ::testing::TestWithParam<Golden> {};

// Each entry is checked once by CheckGolden.
TEST_P(PageArgument, ReadsAndWritesAsExpected) {
    CheckGolden(GetParam());
}

// GoldenName is the name generator for the instantiated tests.
INSTANTIATE_TEST_SUITE_P(Fixtures, PageArgument, ::testing::ValuesIn(kPageGoldens), GoldenName);

// Each case gives a type name, an input and the expected written text. A non-object top level
// (array or string) reads as an empty record. A number written as 2.0 is not taken as Page. An
// integer inside a list of texts is dropped while the text stays. An empty Issues list is not
// written. In the last row, the output key order follows the model rather than the input.
const ReadCase kPageReadCases[] = {
    {"mirlec::webmodels::requests::ViewpointActions", R"({"IssueId":5,"ViewpointId":9})",
     R"({"IssueId":5})"},
    {"mirlec::webRequestModels::QuickUpdateIssue", R"({"StatusId":3})", R"({"StatusId":3})"},
    {"mirlec::webRequestModels::GetIssues", R"({"Page":2.0,"Filters_IssueGroups":["a",1]})",
     R"({"Filters_IssueGroups":["a"]})"},
    {"mirlec::webRequestModels::GetProject", R"(["not","an","object"])", "{}"},
    {"mirlec::webRequestModels::GetProject", R"("Hub")", "{}"},
    {"mirlec::webRequestModels::ResponseIssues", R"({"Issues":[],"CurrentPage":1})",
     R"({"CurrentPage":1})"},
    {"mirlec::webmodels::response::ArchicadInfo",
     R"({"OsText":"SP1","Os":"Microsoft","OsId":2,"ArchicadVersion":"29"})",
     R"({"ArchicadVersion":"29","Os":"Microsoft","OsId":2,"OsText":"SP1"})"},
};

class PageRecordReading : public ::testing::TestWithParam<ReadCase> {};

// The case is checked by CheckReadCase.
TEST_P(PageRecordReading, KeepsWhatTheRulesTake) {
    CheckReadCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, PageRecordReading, ::testing::ValuesIn(kPageReadCases));

// --- Issue bodies from the create and edit pages -----------------------------------------------

const Row kBodyFromCreatePage[] = {
    {"every member but the default viewpoint and the views",
     R"({"Title":"T","Description":"D","Group":"G","AssignedToUserId":1204,
        "DueDate":"2024-04-05T00:00:00Z","DefaultViewpointId":9,"ProjectPhaseId":21,
        "ProjectZoneId":31,"PriorityId":3,"StatusId":1,"TypeId":11,"Disciplines":[41,41],
        "Confidentiality":[5],"NotifyList":{"TeamsToNotify":[61],"UsersToNotify":[1187]},
        "CustomAttributes":[{"ProjectAttributeId":501,"ProjectAttributeValueIds":[5011]},
                            {"ProjectAttributeId":502,"Value":"RFI"}],
        "Views":["3F2504E0-4F89-11D3-9A0C-0305E82C3301"]})",
     R"({"Title":"T","Description":"D","Group":"G","AssignedToUserId":1204,
        "DueDate":"2024-04-05T00:00:00Z","ProjectPhaseId":21,"ProjectZoneId":31,"PriorityId":3,
        "StatusId":1,"TypeId":11,"Disciplines":[41,41],"Confidentiality":{"TeamIds":[5]},
        "NotifyList":{"TeamsToNotify":[61],"UsersToNotify":[1187]},
        "CustomAttributes":[{"ProjectAttributeId":501,"ProjectAttributeValueIds":[5011]},
                            {"ProjectAttributeId":502,"Value":"RFI"}]})"},
    {"no confidentiality; a value that names no attribute is left out",
     R"({"Confidentiality":[],"CustomAttributes":[{"Value":"no attribute"},
        {"ProjectAttributeId":7,"ProjectAttributeValueIds":[]}]})",
     R"({"CustomAttributes":[{"ProjectAttributeId":7}]})"},
    {"an empty notify list is still a notify list", R"({"NotifyList":{}})", R"({"NotifyList":{}})"},
    {"an empty page record", "{}", "{}"},
};

// Create-page input is read into the page record, converted with ToPutIssue and written. As the
// rows show, the true flag leaves unset members out.
class BodyFromCreatePage : public ::testing::TestWithParam<Row> {};

TEST_P(BodyFromCreatePage, CarriesWhatThePageSet) {
    // The input is read as UTF-8 into a UniString before deserialising.
    const auto record =
        Deserialize<page::CreateIssue>(GS::UniString(Text(GetParam().input), CC_UTF8));
    // In the rows, DefaultViewpointId and Views are not carried into the body. The Confidentiality
    // list becomes {"TeamIds":[...]}, and duplicate disciplines are kept.
    EXPECT_EQ(Serialize(record.ToPutIssue(), true).ToUtf8(), Text(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, BodyFromCreatePage, ::testing::ValuesIn(kBodyFromCreatePage));

// Unlike the create page, DefaultViewpointId travels here. ViewpointToDelete is written as
// ViewpointToDeleteId, and an empty list of it is not written.
const Row kBodyFromEditPage[] = {
    {"default viewpoint, custom attributes and viewpoints to delete travel",
     R"({"Title":"T","AssignedToUserId":1187,"DefaultViewpointId":77102,"StatusId":2,
        "Disciplines":[41,43],"Confidentiality":[61],"NotifyList":{"UsersToNotify":[1204]},
        "CustomAttributes":[{"ProjectAttributeId":501,"ProjectAttributeValueIds":[5012]},
                            {"ProjectAttributeId":502,"Value":"RFI-7"}],
        "ViewpointToDelete":[7,9]})",
     R"({"Title":"T","AssignedToUserId":1187,"DefaultViewpointId":77102,"StatusId":2,
        "Disciplines":[41,43],"Confidentiality":{"TeamIds":[61]},
        "NotifyList":{"UsersToNotify":[1204]},
        "CustomAttributes":[{"ProjectAttributeId":501,"ProjectAttributeValueIds":[5012]},
                            {"ProjectAttributeId":502,"Value":"RFI-7"}],
        "ViewpointToDeleteId":[7,9]})"},
    {"nothing to delete, one confidentiality team",
     R"({"Confidentiality":[5],"ViewpointToDelete":[]})", R"({"Confidentiality":{"TeamIds":[5]}})"},
    {"an empty page record", "{}", "{}"},
};

// Same flow as the create-page rows, using the edit page's record and its own ToPutIssue.
class BodyFromEditPage : public ::testing::TestWithParam<Row> {};

TEST_P(BodyFromEditPage, CarriesWhatThePageSet) {
    const auto record =
        Deserialize<page::UpdateIssue>(GS::UniString(Text(GetParam().input), CC_UTF8));
    EXPECT_EQ(Serialize(record.ToPutIssue(), true).ToUtf8(), Text(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, BodyFromEditPage, ::testing::ValuesIn(kBodyFromEditPage));

// --- The issue under edit ---------------------------------------------------------------------

const Row kEditIssue[] = {
    {"disciplines and notify list become identifiers; the rest is copied",
     R"({"Id":90211,"ProjectId":3051,"Title":"T","Number":117,"Description":"D","Group":"G",
        "Author":{"Id":1187},"AssignedTo":{"Id":1204},"LastModificationAuthor":{"Id":1204},
        "LastModificationDate":"2024-03-12T16:41:09Z","DueDate":"2024-03-29T00:00:00Z",
        "CreationDate":"2024-03-11T09:02:44Z","ClosingDate":"2024-03-30T00:00:00Z",
        "DefaultViewpointId":77102,"Disciplines":[{"Id":41,"Name":"A"},{"Name":"no id"},{"Id":43}],
        "ProjectPhase":{"Id":21,"Name":"DD"},"ProjectZone":{"Id":31},
        "Priority":{"Id":3,"Order":1,"Name":"High","Color":"#D0021B"},
        "Status":{"Id":1,"Name":"Open","Color":"#4A90E2","TeamsAllowedForStatus":[{"Id":61}]},
        "Type":{"Id":11},"Confidentiality":{"Teams":[{"Team":{"Id":61,"Name":"BIM"}}]},
        "NotifyList":{"TeamsToNotify":[{},{"Team":{"Id":61}},{"Team":{"Name":"no id"}}],
                      "UsersToNotify":[{"Id":1187,"UserName":"m"},{"UserName":"no id"}]},
        "CustomAttributes":[{"Id":501,"TextValue":"x"}],"CreationSource":"Archicad",
        "Viewpoints":[{"Id":77102,"ViewType":"ThreeD"},{"Id":77103}]})",
     R"({"Id":90211,"ProjectId":3051,"Title":"T","Number":117,"Description":"D","Group":"G",
        "Author":{"Id":1187},"AssignedTo":{"Id":1204},"LastModificationAuthor":{"Id":1204},
        "LastModificationDate":"2024-03-12T16:41:09Z","DueDate":"2024-03-29T00:00:00Z",
        "CreationDate":"2024-03-11T09:02:44Z","ClosingDate":"2024-03-30T00:00:00Z",
        "DefaultViewpointId":77102,"Disciplines":[41,43],
        "ProjectPhase":{"Id":21,"Name":"DD"},"ProjectZone":{"Id":31},
        "Priority":{"Id":3,"Name":"High","Order":1,"Color":"#D0021B"},
        "Status":{"Id":1,"Name":"Open","Color":"#4A90E2","TeamsAllowedForStatus":[{"Id":61}]},
        "Type":{"Id":11},"Confidentiality":{"Teams":[{"Team":{"Id":61,"Name":"BIM"}}]},
        "NotifyList":{"TeamsToNotify":[61],"UsersToNotify":[1187]},
        "CustomAttributes":[{"Id":501,"TextValue":"x"}],"CreationSource":"Archicad",
        "Viewpoints":[{"Id":77102,"ViewType":"ThreeD"},{"Id":77103}]})"},
    {"a notify team without its team reference is skipped",
     R"({"NotifyList":{"TeamsToNotify":[{}],"UsersToNotify":[{"Id":1187}]}})",
     R"({"NotifyList":{"UsersToNotify":[1187]}})"},
};

// The issue read from the service is turned into the edit page's record. Disciplines and notify
// entries without an Id are dropped and the rest reduced to their Ids, while nested records keep
// their members.
class EditIssueFromIssue : public ::testing::TestWithParam<Row> {};

TEST_P(EditIssueFromIssue, CopiesTheIssue) {
    const auto issue = Deserialize<models::Issue>(GS::UniString(Text(GetParam().input), CC_UTF8));
    // The written Priority shows Name before Order, so the output follows the model's member order
    // and not the input's.
    EXPECT_EQ(Serialize(page::EditIssue(issue), true).ToUtf8(), Text(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, EditIssueFromIssue, ::testing::ValuesIn(kEditIssue));

// The edit page receives every key, null where the issue has no value, [] for empty lists.
TEST(EditIssueFromIssue, IsWrittenWithEveryKeyForThePage) {
    // The input has no Views, yet the expected text writes "Views":[], so that member belongs to
    // the edit record itself.
    const auto issue = Deserialize<models::Issue>(
        GS::UniString(R"({"Id":5,"Title":"T","Disciplines":[{"Id":41}]})", CC_UTF8));
    // With the false flag, unset members are written as null.
    EXPECT_EQ(Serialize(page::EditIssue(issue), false).ToUtf8(),
              Text(R"({"Id":5,"ProjectId":null,"Title":"T","Number":null,"Description":null,
                "Group":null,"Author":null,"AssignedTo":null,"LastModificationAuthor":null,
                "LastModificationDate":null,"DueDate":null,"CreationDate":null,
                "ClosingDate":null,"DefaultViewpointId":null,"Disciplines":[41],
                "ProjectPhase":null,"ProjectZone":null,"Priority":null,"Status":null,"Type":null,
                "Confidentiality":null,"NotifyList":null,"CustomAttributes":[],
                "CreationSource":null,"Viewpoints":[],"Views":[]})"));
}

// --- Conversions copy values, never keys ----------------------------------------------------

TEST(Conversions, EditIssueKeepsItsOwnKeys) {
    // Title is set and NotifyList emplaced, so the conversion has values to copy into members that
    // must keep their keys.
    models::Issue issue;
    issue.Title.Set("T");
    issue.NotifyList.Emplace();
    const page::EditIssue edit(issue);
    // GetKey is compared as a view, checking the edit record's own key names after the copy.
    EXPECT_EQ(edit.Title.GetKey().View(), "Title");
    EXPECT_EQ(edit.NotifyList.GetKey().View(), "NotifyList");
}

// --- The name-to-text dictionary --------------------------------------------------------------

TEST(DynamicDictionary, FirstOccurrenceWinsAndOnlyTextsAreTaken) {
    mirlec::webmodels::DynamicDictionary dictionary;
    // The entry added before reading shows that first occurrence wins over existing entries as
    // well as over later duplicates in the document.
    dictionary.Entries.Add("Held", "before");
    // Duplicate names are accepted when parsing, so the dictionary sees "Accept" twice.
    rapidjson::Document document;
    document.Parse(R"({"Accept":"a","Held":"after","Skip":null,"Accept":"b","accept":"c",)"
                   R"("Number":5,"Flag":true,"Object":{},"List":["x"],"Empty":""})");
    dictionary.Read(document);
    std::vector<std::pair<std::string, std::string>> entries;
    // Expected order: existing entries first, then document order. "accept" is a separate entry
    // because names are compared exactly. Null, number, bool, object and list values are skipped,
    // while an empty text is taken.
    for (const auto& [name, text] : dictionary.Entries) {
        entries.emplace_back(name.ToUtf8(), text.ToUtf8());
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Held", "before"}, {"Accept", "a"}, {"accept", "c"}, {"Empty", ""}};
    EXPECT_EQ(entries, expected);
    // Empty texts are not written, whatever the write-unset flag says.
    EXPECT_EQ(Serialize(dictionary, true).ToUtf8(),
              R"({"Held":"before","Accept":"a","accept":"c"})");
    EXPECT_EQ(Serialize(dictionary, false).ToUtf8(),
              R"({"Held":"before","Accept":"a","accept":"c"})");
}

TEST(DynamicDictionary, EmptyTextsWriteAnEmptyObjectAndCopiesAreWhole) {
    mirlec::webmodels::DynamicDictionary dictionary;
    dictionary.Entries.Add("A", "");
    dictionary.Entries.Add("B", "");
    // Entries with only empty texts write an empty object.
    EXPECT_EQ(Serialize(dictionary, false).ToUtf8(), "{}");

    response::FetchRequest answer;
    answer.Code.Set(200);
    answer.Headers.Emplace().Entries.Add("Content-Type", "application/json");
    answer.Body.Set(R"({"ok":true})");
    response::FetchRequest copy;
    // The copy starts with its own header, so the assignment must replace the whole dictionary,
    // not merge into it.
    copy.Headers.Emplace().Entries.Add("Stale", "x");
    copy = answer;
    // Changing the source after assignment must not reach the copy, so the copy's headers are
    // checked to hold the old text.
    answer.Headers.Get().Entries.Put("Content-Type", "text/plain");
    // The body text is written as a JSON string with its quotes escaped.
    EXPECT_EQ(
        Serialize(copy, true).ToUtf8(),
        R"({"Code":200,"Headers":{"Content-Type":"application/json"},"Body":"{\"ok\":true}"})");
}

// --- Page answers -----------------------------------------------------------------------------

TEST(PageAnswers, FlagsAreWrittenInDeclarationOrderOnceSet) {
    response::UiActions actions;
    // With no flag set and the true flag, nothing is written.
    EXPECT_EQ(Serialize(actions, true).ToUtf8(), "{}");
    // Flags are set in reverse of the expected output, so the written order must come from the
    // declaration, not from the order of setting.
    actions.CanHideAllClashPinpoints.Set(false);
    actions.CanShowAllClashPinpoints.Set(true);
    actions.CanCreateIssueFromViews.Set(true);
    actions.CanCreateIssueFromLocation.Set(false);
    actions.CanCreateIssue.Set(true);
    EXPECT_EQ(Serialize(actions, true).ToUtf8(),
              R"({"CanCreateIssue":true,"CanCreateIssueFromLocation":false,)"
              R"("CanCreateIssueFromViews":true,"CanShowAllClashPinpoints":true,)"
              R"("CanHideAllClashPinpoints":false})");
}

#ifndef _WIN32
// The stand-in's answer as Windows 10, naming the real system, and its injected failure.
class OsInfo : public ::testing::Test {
protected:
    // Cleared before and after each test, so an injected failure never carries into another test.
    void SetUp() override { vhost::ClearInjectedFailures(); }
    void TearDown() override { vhost::ClearInjectedFailures(); }
};

TEST_F(OsInfo, IsFilledFromTheOperatingSystemVersion) {
    utsname system{};
    // The real system name and release are read here to build the expected OsText.
    ASSERT_EQ(uname(&system), 0);

    response::ArchicadInfo info;
    info.ArchicadVersion.Set("29.0.0 (3000)");
    info.FillOsInfo();
    // The stand-in answers as Windows 10 would; its service-pack text names the real system.
    EXPECT_EQ(info.Os.Get(), GS::UniString("Microsoft"));
    // Os, OsId and the version numbers are fixed values, the same on every system.
    EXPECT_EQ(info.OsId.Get(), 2);
    EXPECT_EQ(info.OsMajor.Get().ToUtf8(), "10");
    EXPECT_EQ(info.OsMinor.Get().ToUtf8(), "0");
    EXPECT_EQ(info.OsBuild.Get().ToUtf8(), "19045");
    EXPECT_EQ(info.OsText.Get().ToUtf8(),
              (std::string(system.sysname) + " " + system.release).substr(0, 127));

    const std::string text = Serialize(info, true).ToUtf8();
    // A prefix check via rfind at position 0, plus two find checks, confirm the key order. The
    // full text is not compared because OsText differs between systems.
    EXPECT_EQ(text.rfind(R"x({"ArchicadVersion":"29.0.0 (3000)","Os":"Microsoft","OsBuild":)x", 0),
              0u)
        << text;
    EXPECT_NE(text.find(R"(,"OsId":2,"OsMajor":")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(","OsText":")"), std::string::npos) << text;
}

TEST_F(OsInfo, LeavesTheRecordUnchangedWhenTheVersionCannotBeRead) {
    // One failure is injected for the named version query, so the next FillOsInfo call finds no
    // version.
    vhost::InjectFailure("GetVersionExA", 87);
    response::ArchicadInfo info;
    info.OsText.Set("kept");
    info.FillOsInfo();
    // Only the member set beforehand is written, so the failed fill set nothing and cleared
    // nothing.
    EXPECT_EQ(Serialize(info, true).ToUtf8(), R"({"OsText":"kept"})");

    // The failure was used up: the next query answers.
    info.FillOsInfo();
    // A second call after the single injected failure succeeds and sets Os.
    EXPECT_TRUE(info.Os.HasValue());
}

#endif

}  // namespace
}  // namespace modelstest
