// Dates a page gives to save or to filter by, against the stand-in cloud: one the host's time
// value cannot hold (it holds 1970 to 2106) would be read as no date, so the issue would be saved
// without it or the list not filtered by it. Such a call is refused with its failure answer and a
// report naming the date and the dates held, and nothing reaches the service; dates the host holds
// are saved and filtered by as ever.

#include <string>
#include <vector>

#include "Host/detail/EventLoop.hpp"
#include "Host/detail/HostLog.hpp"
#include "JS/Array.hpp"
#include "PageCloudTest.hpp"

namespace vessik::bridgetest {
namespace {

const std::string ProjectIssues = "/v3/hubs/hub-north/projects/101/Issues";
const std::string Outside =
    " is outside the dates that can be used here, 1970-01-01T00:00:00Z to 2106-02-07T06:28:15Z; "
    "nothing was done";

struct DateCase {
    const char* function;
    std::vector<Int32> edited;  // put under edit first: one issue, or several
    const char* request;        // "DATE" stands for the date
    const char* unheld;         // a date the host cannot hold, as the page gives it
    const char* failure;        // the function's failure answer
    const char* held;           // a date it holds
    const char* sent;           // with the held date: the one request made, below the issues
    std::vector<int> listed;    // with the held date: the issues listed ("getIssues")
};

const DateCase Cases[] = {
    // The lists first: the saves change the issues they list.
    {"getIssues",
     {},
     R"({"Page":1,"Filters_DueDateStart":"DATE"})",
     "2107-01-01T00:00:00Z",
     "\"\"",
     "2024-04-20T00:00:00Z",
     "GET ",
     {1002}},
    {"getIssues",
     {},
     R"({"Page":1,"Filters_CreationDateEnd":"DATE"})",
     "1969-12-31T00:00:00Z",
     "\"\"",
     "2024-03-02T00:00:00Z",
     "GET ",
     {1001, 1003}},
    {"editDialogPublish",
     {1001},
     R"({"Title":"Duct clash","DueDate":"DATE"})",
     "2107-01-01T00:00:00Z",
     "false",
     "2030-01-01T00:00:00Z",
     "PUT /1001",
     {}},
    {"editDialogPublish",
     {1001, 1002},
     R"({"DueDate":"DATE"})",
     "2107-01-01T00:00:00Z",
     "false",
     "2030-01-01T00:00:00Z",
     "PATCH ",
     {}},
    {"confirmCreateIssueDialog",
     {},
     R"({"Title":"New","DueDate":"DATE"})",
     "2107-01-01T00:00:00Z",
     "false",
     "2030-01-01T00:00:00Z",
     "POST ",
     {}},
};

// An answer as a failure message shows it: a long one (an issue list) cut short.
std::string Gist(const std::string& answer) {
    return answer.size() <= 60 ? answer : answer.substr(0, 60) + "...";
}

std::string WithDate(const DateCase& c, const std::string& date) {
    std::string request = c.request;
    request.replace(request.find("DATE"), 4, date);
    return request;
}

class UnheldDatesPageTest : public PageCloudTest {
protected:
    void SetUp() override {
        PageCloudTest::SetUp();
        mirlec::controllers::IWindowManager::Install(manager);
        ASSERT_EQ(Choose("hub-north", 101), "true");
    }

    // Puts the case's issues under edit as the main page does; the logs start afresh.
    void Prepare(const DateCase& c) {
        if (c.edited.size() == 1) {
            ASSERT_EQ(Call("editIssue", Number(c.edited[0])), "true");
        } else if (!c.edited.empty()) {
            GS::Ref<JS::Array> ids(new JS::Array());
            for (const Int32 id : c.edited) ids->AddItem(Number(id));
            ASSERT_EQ(Call("editIssues", ids), "true");
        }
        vhost::MainLoop()->RunUntilIdle();
        vhost::ClearAllRecorded();
        cloud->ClearRequests();
        manager->calls.clear();
        manager->mainPalette->scripts.clear();
    }

    std::shared_ptr<ManagerWithMainPalette> manager = std::make_shared<ManagerWithMainPalette>();
};

TEST_F(UnheldDatesPageTest, ADateTheHostCannotHoldIsRefusedVisiblyAndNothingIsSavedOrListed) {
    for (const DateCase& c : Cases) {
        const std::string request = WithDate(c, c.unheld);
        SCOPED_TRACE(std::string(c.function) + " " + request);
        Prepare(c);
        EXPECT_EQ(Gist(Call(c.function, Text(request.c_str()))), c.failure);
        EXPECT_EQ(Reports(), std::vector<std::string>{std::string(c.function) + ": the date " +
                                                      c.unheld + Outside});
        EXPECT_TRUE(SentTargets().empty());
        // The dialog stays open for the date to be put right; the list is not shown again.
        EXPECT_TRUE(manager->calls.empty());
        EXPECT_TRUE(manager->mainPalette->scripts.empty());
    }
}

TEST_F(UnheldDatesPageTest, DatesTheHostHoldsAreSavedAndFilteredBy) {
    for (const DateCase& c : Cases) {
        const std::string request = WithDate(c, c.held);
        SCOPED_TRACE(std::string(c.function) + " " + request);
        Prepare(c);
        const std::string answer = c.listed.empty() ? Call(c.function, Text(request.c_str()))
                                                    : AnswerText(c.function, Text(request.c_str()));
        EXPECT_TRUE(Reports().empty());
        const auto sent = Sent();
        ASSERT_EQ(sent.size(), 1u) << testing::PrintToString(SentTargets());
        const std::string what(c.sent);
        const std::string method = what.substr(0, what.find(' '));
        EXPECT_EQ(sent[0].method + " " + sent[0].path,
                  method + " " + ProjectIssues + what.substr(method.size() + 1));
        if (c.listed.empty()) {
            EXPECT_EQ(answer, "true");
            EXPECT_NE(std::string(sent[0].body).find(c.held), std::string::npos)
                << std::string(sent[0].body);
        } else {
            rapidjson::Document listed;
            listed.Parse(answer.c_str());
            ASSERT_TRUE(listed.IsObject()) << answer;
            std::vector<int> ids;
            for (const auto& issue : listed["Issues"].GetArray())
                ids.push_back(issue["Id"].GetInt());
            EXPECT_EQ(ids, c.listed);
        }
    }
}

}  // namespace
}  // namespace vessik::bridgetest
