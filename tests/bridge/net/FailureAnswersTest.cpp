// What every page function of the project, issue-list and issue-action rows answers without a
// hub, without a project, and when the service answers an error status, drops the connection or
// stalls.

#include <functional>

#include "PageCloudTest.hpp"

namespace vessik::bridgetest {
namespace {

using cloud::Misbehaviour;
using cloud::RouteMatch;

// "undefined" is the empty value of a failure the page object reported.
constexpr const char* Reported = "undefined";

struct FailureRow {
    const char* function;
    const char* argument;  // JSON text, or an issue id when `id` is set
    Int32 id;
    const char* noHub;
    const char* noProject;
    const char* errorStatus;
    const char* broken;  // a dropped or stalled connection
};

// Hub-free functions ("getHubs", ...) need no hub; the others answer their failure value without
// asking the service.
const FailureRow Rows[] = {
    {"getHubs", nullptr, 0, "\"[", "\"[", "\"[]\"", Reported},
    {"getProjects", "hub-north", 0, "\"[", "\"[", "\"[]\"", Reported},
    {"getProject", R"({"Hub":"hub-north","ProjectId":101})", 0, "\"{", "\"{", "\"\"", Reported},
    {"getProjectModelFolders", R"({"Hub":"hub-north","ProjectId":101})", 0, "\"[", "\"[", "\"[]\"",
     Reported},
    {"moveModelToFolder",
     R"({"HubId":"hub-north","ProjectId":101,"TargetId":7001,"DestinationFolderId":8001})", 0,
     nullptr, nullptr, "false", Reported},
    {"setActiveProject", R"({"Hub":"hub-north","ProjectId":101})", 0, "true", "true", "false",
     Reported},
    {"getIssues", R"({"Page":1})", 0, "\"\"", "\"\"", "\"\"", Reported},
    {"getUserInfo", nullptr, 0, "\"\"", "\"{", "\"\"", Reported},
    {"getIssueActions", R"({"IssueId":1001,"ViewPointId":3001})", 0, "\"{}\"", "\"{}\"", "\"{}\"",
     Reported},
    {"getViewpointActions", R"({"IssueId":1001,"ViewPointId":3001})", 0, "\"{}\"", "\"{}\"",
     "\"{}\"", Reported},
    {"issueQuickUpdate", R"({"IssueId":1001,"StatusId":2})", 0, "false", "false", "false",
     Reported},
    // Archiving goes over the add-on's own HTTPS client, which answers a failed exchange.
    {"archiveIssue", nullptr, 1001, "false", "false", "false", "false"},
    {"openIssueOnWeb", nullptr, 1001, "false", "false", "false", Reported},
    {"openViewpoints", nullptr, 1001, "false", "false", "false", Reported},
    {"togglePinpoints", nullptr, 1001, "false", "false", "false", Reported},
    {"getActiveProject", nullptr, 0, "\"\"", "\"\"", "\"{", "\"{"},
    {"openViewpoint", R"({"IssueId":1001,"ViewPointId":3001})", 0, "false", "false", "false",
     Reported},
    {"restoreViewstate", R"({"IssueId":1001,"ViewPointId":3001})", 0, "false", "false", "false",
     Reported},
    {"isolate", R"({"IssueId":1001,"ViewPointId":3001})", 0, "false", "false", "false", Reported},
    {"addViewpointFromView", nullptr, 1001, "false", "false", "false", Reported},
    {"updateViewpoint", R"({"IssueId":1001,"ViewPointId":3001})", 0, "false", "false", "false",
     Reported},
    // The capture needs no service; without a project there is none.
    {"extractViewpoint", nullptr, 0, "no value", "no value", "\"data:image/png;base64, ",
     "\"data:image/png;base64, "},
};

enum class Condition { NoHub, NoProject, ErrorStatus, Drop, Stall };

class FailureAnswersTest : public PageCloudTest {
protected:
    std::string CallRow(const FailureRow& row) {
        if (row.id != 0) return Call(row.function, Number(row.id));
        if (row.argument == nullptr) return Call(row.function);
        return Call(row.function, Text(row.argument));
    }

    // Sets the session up for the condition; true when the row's function may still reach the
    // service under it.
    void Prepare(Condition condition) {
        mirlec::services::AppState::ResetForTesting();
        cloud->ClearMisbehaviours();
        if (condition == Condition::NoProject) {
            ASSERT_EQ(Choose("hub-north", 999), "false");
        } else if (condition != Condition::NoHub) {
            ASSERT_EQ(Choose("hub-north", 101), "true");
        }
        const RouteMatch service{"", "/v3/"};
        if (condition == Condition::ErrorStatus)
            cloud->Misbehave(service, Misbehaviour::WithStatus(500, R"({"Message":"down"})"),
                             cloud::kAlways);
        if (condition == Condition::Drop)
            cloud->Misbehave(service, Misbehaviour::Drop(), cloud::kAlways);
        if (condition == Condition::Stall)
            cloud->Misbehave(service, Misbehaviour::Stall(), cloud::kAlways);
        cloud->ClearRequests();
        vhost::ClearRecorded("report");
    }

    void Check(const FailureRow& row, const char* expected, bool mayAsk) {
        if (expected == nullptr) return;
        const std::string answer = CallRow(row);
        // A prefix stands for a JSON answer that starts so (a list or a record).
        EXPECT_EQ(answer.rfind(expected, 0), 0u) << row.function << " answered " << answer;
        if (std::string(expected) == Reported) {
            ASSERT_EQ(Reports().size(), 1u) << row.function;
            EXPECT_EQ(Reports()[0].rfind("failed\n ", 0), 0u) << row.function;
        } else {
            EXPECT_TRUE(Reports().empty()) << row.function;
        }
        if (!mayAsk) {
            EXPECT_TRUE(Sent().empty()) << row.function << " asked the service";
        }
    }
};

TEST_F(FailureAnswersTest, WithoutAHubOrAProjectNothingIsAskedThatNeedsThem) {
    for (const FailureRow& row : Rows) {
        Prepare(Condition::NoHub);
        const std::string name = row.function;
        const bool hubFree = name == "getHubs" || name == "getProjects" || name == "getProject" ||
                             name == "getProjectModelFolders" || name == "setActiveProject";
        Check(row, row.noHub, hubFree);
        Prepare(Condition::NoProject);
        Check(row, row.noProject, hubFree || name == "getUserInfo");
    }
}

TEST_F(FailureAnswersTest, AnErrorStatusGivesEachFunctionsFailureValue) {
    for (const FailureRow& row : Rows) {
        Prepare(Condition::ErrorStatus);
        Check(row, row.errorStatus, true);
    }
}

TEST_F(FailureAnswersTest, ADroppedConnectionIsReportedOrAnsweredAsAFailure) {
    for (const FailureRow& row : Rows) {
        Prepare(Condition::Drop);
        Check(row, row.broken, true);
    }
}

TEST_F(FailureAnswersTest, AStalledServiceIsGivenUpAfterTheReadTimeout) {
    UseReadTimeout(700);
    for (const FailureRow& row : Rows) {
        Prepare(Condition::Stall);
        Check(row, row.broken, true);
        cloud->ReleaseStalls();
    }
}

}  // namespace
}  // namespace vessik::bridgetest
