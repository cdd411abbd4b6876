/*
 * Reads the seeded hubs, projects, issues, models and files through ServiceTest's Call, which
 * sends the fixture's bearer token. It checks single JSON values by pointer, statuses, Allow
 * fields, error messages and the x-pagination header. Table rows give the exact serialized JSON
 * expected, so strings keep their quotes and a field that is left out reads "<absent>". File and
 * page routes are called through cloud_ directly, with no Authorization field.
 */
#include "CloudTestSupport.hpp"

namespace vessik::cloud {
namespace {

using ServiceReads = ServiceTest;

TEST_F(ServiceReads, AnswerTheFixturesInTheServiceShapes) {
    struct Row {
        std::string target;
        const char* pointer;
        std::string want;
    };
    const std::string i1001 = kProject + "/Issues/1001";
    // Numbers and booleans come back unquoted, and nested objects come back compact with their
    // keys in order. The lowercase issues row shows that path words match without regard to case.
    const Row rows[] = {
        {"/v3/hubs", "/0/Id", R"("hub-north")"},
        {"/v3/hubs", "/0/Author/UserName", R"("ada.lovelace")"},
        {"/v3/hubs", "/1/Name", R"("South Office")"},
        {"/v3/hubs", "/0/Members", "<absent>"},
        {"/v3/hubs/hub-north/projects", "/1/Id", "102"},
        {"/v3/hubs/hub-north/projects", "/0/Image/Url",
         R"("https://127.0.0.1:0/files/projects/101.png")"},
        {"/v3/hubs/hub-north/projects", "/0/Statuses", "<absent>"},
        {"/v3/hubs/hub-south/projects", "/0/Id", "201"},
        {kProject, "/Hub", R"("hub-north")"},
        {kProject, "/TotalIssues", "4"},
        {kProject, "/ProjectSettings/DefaultDueDateDays", "14"},
        {kProject, "/Users/2/UserName", R"("zaha.hadid")"},
        {kProject, "/Teams/0/Name", R"("Architects")"},
        {kProject, "/Priorities/2", R"({"Id":3,"Name":"High","Order":1,"Color":"#f44336"})"},
        {"/v3/hubs/hub-north/users", "/2/User/Id", "3"},
        {"/v3/hubs/hub-north/users", "/2/IsActivated", "false"},
        {i1001, "/Status/Name", R"("Open")"},
        {i1001, "/AssignedTo/Id", "2"},
        {i1001, "/Confidentiality/Teams/1/Team/Name", R"("Structural engineers")"},
        {i1001, "/NotifyList/UsersToNotify/1/Id", "3"},
        {i1001, "/CustomAttributes/0/PredefinedValues/0/Name", R"("A-100")"},
        {i1001, "/CustomAttributes/0/IsMandatory", "true"},
        {i1001, "/CustomAttributes/1/TextValue", R"("Check with the duct supplier")"},
        {i1001, "/Viewpoints/0/PerspectiveCamera/FieldOfView", "1.0471975512"},
        {i1001, "/Viewpoints/0/ViewStateSummary/HasHiddenElements", "true"},
        {i1001, "/Viewpoints/0/Image/Url", R"("https://127.0.0.1:0/files/viewpoints/3001-1.png")"},
        {i1001, "/_Comments", "<absent>"},
        {kProject + "/issues/1001", "/Id", "1001"},
        {i1001 + "/Viewpoints/3002", "/OrthogonalCamera/aspect_ratio", "1.3333333333"},
        {i1001 + "/Viewpoints/3002", "/Image", "<absent>"},
        {i1001 + "/History", "/ChangeSets/1/Changes/0/NewValue", R"("High")"},
        {i1001 + "/Attachments", "/0/Name", R"("duct-layout.txt")"},
        {i1001 + "/Comments", "/1/Author/Id", "1"},
        {i1001 + "/Viewpoints/3001/Comments", "/0/Comment", R"("Seen on site as well.")"},
        {kProject + "/Models", "/0/Folder", R"({"Id":1,"Name":"Architecture"})"},
        {kProject + "/Models", "/1/Disciplines/0/Name", R"("Structure")"},
        {kProject + "/models/folders", "/2/Name", R"("Archive")"},
    };
    for (const Row& row : rows) {
        const CloudResponse response = Call("GET", row.target);
        EXPECT_EQ(response.status, 200) << row.target;
        EXPECT_EQ(At(response.body, row.pointer), row.want) << row.target << " " << row.pointer;
    }
}

TEST_F(ServiceReads, UnknownThingsAndWrongMethodsAreRefused) {
    struct Row {
        const char* method;
        std::string target;
        int status;
    };
    // A trailing slash and a non-numeric id are 404. So is a known id under the wrong hub or
    // project, because ids resolve only inside their parent. A known path with a wrong method is
    // 405.
    const Row rows[] = {
        {"GET", "/v3/hubs/nope/projects", 404},
        {"GET", "/v3/hubs/hub-south/projects/101", 404},  // a project of another hub
        {"GET", kProject + "/Issues/9999", 404},
        {"GET", kProject + "/Issues/abc", 404},
        {"GET", kProject + "/Issues/1001/", 404},
        {"GET", kProject + "/Issues/2001", 404},  // an issue of another project
        {"GET", kProject + "/Issues/1001/Viewpoints/3003", 404},
        {"GET", "/v3/nothing", 404},
        {"DELETE", "/v3/hubs", 405},
        {"POST", kProject + "/Issues/1001/History", 405},
        {"GET", "/nowhere", 404},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Call(row.method, row.target).status, row.status)
            << row.method << " " << row.target;
}

TEST_F(ServiceReads, TheRouteTableNamesWhatIsMissingAndTheMethodsAPathTakes) {
    struct Row {
        const char* method;
        std::string target;
        int status;
        std::string want;  // 405: the Allow field; 404: in the message
    };
    const std::string kOtherProject = "/v3/hubs/hub-north/projects/999";
    // Allow lists the methods the matched path takes. A wrong method is answered before the
    // project is looked up: POST to an unknown project is 405 while GET is 404. A 404 names the
    // first level that fails to resolve, so an unknown project is reported even when a later word
    // is unknown too.
    const Row rows[] = {
        {"DELETE", kProject + "/Issues", 405, "GET, POST, PATCH"},
        {"DELETE", kProject + "/Issues/1001", 405, "GET, PUT, PATCH"},
        {"PUT", kProject + "/models/folders", 405, "GET"},  // a literal word before {model}
        {"POST", kProject + "/Models/folders/Revisions", 404, "no such model"},
        {"GET", kProject + "/Issues/1001/Attachments/77", 405, "DELETE"},  // before the id
        {"POST", kOtherProject, 405, "GET"},
        {"GET", kOtherProject, 404, "no such project"},
        {"GET", kOtherProject + "/Issues/1001/Nothing", 404, "no such project"},
        {"GET", kProject + "/Issues/9999/Nothing", 404, "no such issue"},
        {"GET", kProject + "/Issues/1001/Viewpoints/9/Comments", 404, "no such viewpoint"},
        {"GET", kProject + "/Issues/1001/Nothing", 404, "no such resource"},
        {"GET", kProject + "/issues/1001/VIEWPOINTS/3001/comments", 200, ""},
    };
    for (const Row& row : rows) {
        const CloudResponse response = Call(row.method, row.target);
        EXPECT_EQ(response.status, row.status) << row.method << " " << row.target;
        if (row.status == 405)
            EXPECT_EQ(response.Header("Allow").value_or(""), row.want) << row.target;
        else
            EXPECT_NE(response.body.find(row.want), std::string::npos)
                << row.target << ": " << response.body;
    }
}

TEST_F(ServiceReads, IssueListPagesAndFiltersWithThePagingHeader) {
    struct Row {
        std::string query;
        std::string ids;  // the Id of every issue of the page, in order
        int totalCount;
        int totalPages;
    };
    // startRecord is 1-based and returnCount is the page size. startRecord=3&returnCount=2 gives
    // the third and fourth issues, with TotalPages 4/2=2. A start of -24 with 25 still yields all
    // four on one page. A start of 9 gives an empty page with unchanged totals. Repeated statusIds
    // match any of the ids, while different filters must all hold.
    const Row rows[] = {
        {"", "1001,1002,1003,1004", 4, 1},
        {"&startRecord=1&returnCount=2", "1001,1002", 4, 2},
        {"&startRecord=3&returnCount=2", "1003,1004", 4, 2},
        {"&startRecord=-24&returnCount=25", "1001,1002,1003,1004", 4, 1},
        {"&startRecord=9&returnCount=2", "", 4, 2},
        {"&statusId=1", "1001,1004", 2, 1},
        {"&filters.statusIds=1&filters.statusIds=3", "1001,1003,1004", 3, 1},
        {"&filters.term=DUCT", "1001", 1, 1},
        {"&filters.term=2", "1002", 1, 1},
        {"&filters.assignedToUserIds=1&filters.priorityIds=2", "1002", 1, 1},
        {"&filters.disciplineIds=3", "1001", 1, 1},
        {"&filters.confidentialityIds=2", "1001", 1, 1},
        {"&filters.issueGroups=Design", "1002,1003", 2, 1},
        {"&filters.authorUserIds=3", "1004", 1, 1},
        {"&filters.creationDateStart=2024-03-02T00:00:00Z", "1002,1004", 2, 1},
        {"&filters.dueDateEnd=2024-04-30T00:00:00Z", "1001", 1, 1},
        {"&sort=Title&filters.typeIds=3", "1002,1004", 2, 1},
    };
    for (const Row& row : rows) {
        const std::string target =
            kProject + "/Issues?additionalIncludes=Viewpoints,ClashGroup" + row.query;
        const CloudResponse response = Call("GET", target);
        ASSERT_EQ(response.status, 200) << target;
        // The ASSERT above stops on a non-200 answer, so the body is expected to be an array here.
        rapidjson::Document page;
        page.Parse(response.body.c_str());
        std::string ids;
        for (const auto& issue : page.GetArray())
            ids += (ids.empty() ? "" : ",") + std::to_string(issue["Id"].GetInt());
        EXPECT_EQ(ids, row.ids) << target;
        // A missing header falls back to "{}", so the lookups read "<absent>" and fail the
        // comparison instead of dereferencing nothing.
        const std::string pagination = response.Header("x-pagination").value_or("{}");
        EXPECT_EQ(At(pagination, "/TotalCount"), std::to_string(row.totalCount)) << target;
        EXPECT_EQ(At(pagination, "/TotalPages"), std::to_string(row.totalPages)) << target;
        // TotalCount counts the filtered issues, while TotalProjectIssues stays at the project's
        // four.
        EXPECT_EQ(At(pagination, "/TotalProjectIssues"), "4") << target;
    }

    const CloudResponse second =
        Call("GET", kProject + "/Issues?additionalIncludes=Viewpoints&startRecord=3&returnCount=2");
    // On the last of two pages PrevLink is set and NextLink is null. With the include, the issue's
    // Viewpoints is [], and without it the field is left out.
    EXPECT_NE(At(*second.Header("x-pagination"), "/PrevLink"), "null");
    EXPECT_EQ(At(*second.Header("x-pagination"), "/NextLink"), "null");
    EXPECT_EQ(At(second.body, "/0/Viewpoints"), "[]");
    const CloudResponse bare = Call("GET", kProject + "/Issues?startRecord=1&returnCount=1");
    EXPECT_EQ(At(bare.body, "/0/Viewpoints"), "<absent>");

    // Each query alone is refused with 400: a zero page size, a non-numeric id, an unknown filter
    // or a date that does not parse.
    for (const char* bad :
         {"returnCount=0", "statusId=x", "filters.unknown=1", "filters.dueDateStart=soon"})
        EXPECT_EQ(Call("GET", kProject + "/Issues?" + std::string(bad)).status, 400) << bad;
}

TEST_F(ServiceReads, FilesServeTheirBytesWithoutAToken) {
    // cloud_.Call sends no Authorization field; file routes answer without a token.
    const CloudResponse snapshot = cloud_.Call("GET", "/files/viewpoints/3001-1.png");
    EXPECT_EQ(snapshot.status, 200);
    EXPECT_EQ(snapshot.Header("Content-Type"), "image/png");
    EXPECT_EQ(snapshot.body.substr(0, 4), "\x89PNG");

    // The stored bytes include a NUL, so they must be kept by length. The query on the GET below
    // does not stop the path from matching.
    cloud_.PutFile("/files/test/data.bin", "application/x-test", std::string("a\0b", 3));
    const CloudResponse put = cloud_.Call("GET", "/files/test/data.bin?signature=1");
    EXPECT_EQ(put.body, std::string("a\0b", 3));
    EXPECT_EQ(put.Header("Content-Type"), "application/x-test");
    EXPECT_EQ(cloud_.Call("GET", "/files/test/none.bin").status, 404);
    EXPECT_EQ(cloud_.Call("PUT", "/files/test/data.bin").status, 405);

    // The page title is the path alone; the query and its markup do not appear in it.
    const CloudResponse page = cloud_.Call("GET", "/pages/issues/list?x=<b>");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<title>/pages/issues/list</title>"), std::string::npos);
}

}  // namespace
}  // namespace vessik::cloud
