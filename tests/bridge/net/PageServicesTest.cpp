// The page services: fetch with its refusals, the token and host information, and logout.

#include <fstream>
#include <iterator>
#include <limits>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Environment.hpp"
#include "Configuration/ConfigService.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "JS/Array.hpp"
#include "PageCloudTest.hpp"
#include "Spheres/SphereLib.hpp"

namespace vessik::bridgetest {
namespace {

using cloud::Misbehaviour;
using cloud::RouteMatch;

class PageServicesTest : public PageCloudTest {
protected:
    // The fetch request for the page address `path` on the cloud, with extra members.
    std::string FetchText(const std::string& path, const std::string& members = "") const {
        // Builds {"url":"<base URL><path>"} and appends members as raw JSON text, so the caller
        // supplies the quoting. For example, FetchText("/pages/x", R"("method":"PATCH")") gives
        // {"url":"<base URL>/pages/x","method":"PATCH"}.
        std::string text = R"({"url":")" + cloud->BaseUrl() + path + R"(")";
        if (!members.empty()) text += "," + members;
        return text + "}";
    }
    // Parses the page's answer to a fetch; an "undefined" answer parses as an empty document.
    rapidjson::Document Fetch(const std::string& text) { return Json("fetch", Text(text.c_str())); }
};

struct MethodRow {
    // A null method leaves the member out; sent is the method the cloud must receive.
    const char* method;  // null: no method member
    const char* sent;
};

TEST_F(PageServicesTest, FetchSendsTheMethodOfTheTableInAnyLetterCase) {
    // A method that is in the table is recognised in any letter case and sent in upper case. A
    // missing or empty method is sent as GET.
    const MethodRow rows[] = {{"post", "POST"},
                              {"Put", "PUT"},
                              {"delete", "DELETE"},
                              {"GET", "GET"},
                              {"head", "HEAD"},
                              {nullptr, "GET"},
                              {"", "GET"},
                              {"options", "OPTIONS"},
                              {"COPY", "COPY"},
                              {"lock", "LOCK"},
                              {"Mkcol", "MKCOL"},
                              {"move", "MOVE"},
                              {"PROPFIND", "PROPFIND"},
                              {"proppatch", "PROPPATCH"},
                              {"Unlock", "UNLOCK"}};
    for (const MethodRow& row : rows) {
        SCOPED_TRACE(row.method ? row.method : "(none)");
        cloud->ClearRequests();
        const std::string members =
            row.method ? std::string(R"("method":")") + row.method + "\"" : std::string();
        const rapidjson::Document answer = Fetch(FetchText("/pages/methods", members));
        ASSERT_TRUE(answer.IsObject());
        // /pages/methods answers 200 only to GET and 405 to every other method, so these codes
        // show that the request arrived with the verb checked below.
        EXPECT_EQ(answer["Code"].GetInt(), std::string(row.sent) == "GET" ? 200 : 405);
        const auto sent = Sent();
        // Exactly one request reaches the cloud, even when the answer is 405.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, row.sent);
    }
}

TEST_F(PageServicesTest, FetchSendsOnlyTheUserAgentAndThePagesFieldsAndAnswersAnyStatus) {
    const rapidjson::Document plain = Fetch(FetchText("/pages/plain"));
    ASSERT_TRUE(plain.IsObject());
    EXPECT_EQ(plain["Code"].GetInt(), 200);
    // The page's body echoes the path that was asked for, which shows the fetch reached the right
    // page.
    EXPECT_NE(std::string(plain["Body"].GetString()).find("/pages/plain"), std::string::npos);
    EXPECT_STREQ(plain["Headers"]["Content-Type"].GetString(), "text/html; charset=utf-8");
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // No token of the add-on's own, no body.
    EXPECT_FALSE(sent[0].Header("Authorization").has_value());
    EXPECT_TRUE(sent[0].body.empty());
    // The User-Agent is the second header sent.
    EXPECT_EQ(sent[0].headers[1].name, "User-Agent");

    cloud->ClearRequests();
    // The cloud answers this POST with 404. The fetch still gives the page its code and body; only
    // a failed exchange is treated as a failure.
    cloud->Misbehave({"POST", "/pages/missing"},
                     Misbehaviour::WithStatus(404, "not here", "text/plain"));
    const rapidjson::Document missing = Fetch(FetchText(
        "/pages/missing",
        R"("method":"POST","headers":{"X-Page":"7","Content-Type":"text/plain"},"body":"hello \u00e9")"));
    ASSERT_TRUE(missing.IsObject());
    EXPECT_EQ(missing["Code"].GetInt(), 404);
    EXPECT_STREQ(missing["Body"].GetString(), "not here");
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Header("X-Page"), "7");
    // The page's headers are forwarded, and the escaped character in the body is sent as its two
    // UTF-8 bytes.
    EXPECT_EQ(sent[0].body, "hello \xC3\xA9");
}

struct RefusedRow {
    const char* what;
    std::string request;
};

TEST_F(PageServicesTest, UnsafeFetchRequestsAreRefusedAndNothingIsSent) {
    const std::string base = cloud->BaseUrl();
    const std::string plainHttp = "http://" + cloud->HostPort();
    // Refused cases: methods outside the table (CONNECT in any letter case among them), a method
    // holding a line break or one that is not text, any address that is not the secure scheme, a
    // missing address, and header names or values that hold a CR, an LF or a zero.
    const RefusedRow rows[] = {
        {"PATCH", FetchText("/pages/x", R"("method":"PATCH")")},
        {"TRACE", FetchText("/pages/x", R"("method":"TRACE")")},
        {"CONNECT", FetchText("/pages/x", R"("method":"connect")")},
        {"the host's UNKNOWN", FetchText("/pages/x", R"("method":"UNKNOWN")")},
        {"an unknown method", FetchText("/pages/x", R"("method":"GETS")")},
        {"a method with a line break", FetchText("/pages/x", R"("method":"GET\r\nX: 1")")},
        // A method that is no text would be read as none, a GET.
        {"a method that is a number", FetchText("/pages/x", R"("method":7)")},
        {"a method in an array", FetchText("/pages/x", R"("method":["PATCH"])")},
        {"a method that is an object", FetchText("/pages/x", R"("method":{"name":"POST"})")},
        {"a method that is true", FetchText("/pages/x", R"("method":true)")},
        // A lone high-surrogate escape (what JSON.stringify gives for a text cut inside an emoji)
        // elsewhere in the text does not hide the method's kind.
        {"a method in an array, and a lone surrogate",
         FetchText("/pages/x", R"("method":["DELETE"],"title":"cut \ud83d")")},
        {"a method that is a number, after a lone surrogate",
         FetchText("/pages/x", R"("body":"\ud83d","method":7)")},
        {"plain http", R"({"url":")" + plainHttp + R"(/pages/x"})"},
        {"another scheme", R"({"url":"file:///etc/passwd"})"},
        {"no address", R"({"method":"GET"})"},
        {"a name with a line break", FetchText("/pages/x", R"("headers":{"X-A\r\nX-B":"1"})")},
        {"a value with a line feed", FetchText("/pages/x", R"("headers":{"X-A":"1\nHost: evil"})")},
        {"a value with a carriage return", FetchText("/pages/x", R"("headers":{"X-A":"1\r"})")},
        {"a value with a zero", FetchText("/pages/x", R"("headers":{"X-A":"1\u0000"})")},
    };
    for (const RefusedRow& row : rows) {
        SCOPED_TRACE(row.what);
        vhost::ClearRecorded("report");
        cloud->ClearRequests();
        // Every refusal answers undefined, makes exactly one report that mentions the refusal, and
        // sends nothing.
        EXPECT_EQ(Call("fetch", Text(row.request.c_str())), "undefined");
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_NE(Reports()[0].find("fetch refused"), std::string::npos) << Reports()[0];
        EXPECT_TRUE(Sent().empty());
    }
}

TEST_F(PageServicesTest, AFetchWhoseAnswerIsCutReportsWhatFailedWhereAndWhy) {
    // The cloud closes the connection partway through the answer. The page gets undefined, and the
    // report names the host and port together with the transport's reason.
    cloud->Misbehave(RouteMatch{"GET", "/pages/x"}, Misbehaviour::Drop());
    EXPECT_EQ(Call("fetch", Text(FetchText("/pages/x").c_str())), "undefined");
    EXPECT_EQ(Reports(),
              std::vector<std::string>{"failed\n the connection to " + cloud->HostPort() +
                                       " closed before the whole answer: "
                                       "stream truncated"});
}

TEST_F(PageServicesTest, AnUnreadableFetchArgumentIsTheFunctionsFailure) {
    // "{}" would read as an answer; the page gets the empty value and the user the reason.
    const struct {
        const char* what;
        GS::Ref<JS::Base> argument;
        const char* reason;
    } rows[] = {
        {"no argument", {}, "the argument is not the JSON text of a record"},
        {"a number", Number(7), "the argument is not the JSON text of a record"},
        {"text that is no JSON object", Text("fetch me"),
         "the argument is not the JSON text of a record"},
        {"a JSON array", Text("[]"), "the argument is not the JSON text of a record"},
        {"an object, not a value", GS::Ref<JS::Base>(new JS::Array()),
         "the argument is not of the kind the function takes"},
        {"a method that is no text", Text(FetchText("/pages/x", R"("method":["PATCH"])").c_str()),
         "the method is not a text"},
    };
    // Each row gives undefined, exactly that one report, and no request.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        vhost::ClearAllRecorded();
        cloud->ClearRequests();
        EXPECT_EQ(Call("fetch", row.argument), "undefined");
        EXPECT_EQ(Reports(),
                  std::vector<std::string>{std::string("failed\n fetch refused: ") + row.reason});
        EXPECT_TRUE(Sent().empty());
    }

    // A null method is no method: a GET; so is none, whatever else the text holds.
    for (const char* members : {R"("method":null)", R"("title":"cut \ud83d")"}) {
        SCOPED_TRACE(members);
        cloud->ClearRequests();
        const rapidjson::Document answer = Fetch(FetchText("/pages/methods", members));
        ASSERT_TRUE(answer.IsObject());
        const auto sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        // The lone surrogate in another member does not stop the text from being read, and the
        // method still falls back to GET.
        EXPECT_EQ(sent[0].method, "GET");
    }
}

// The cloud hands out addresses under "localhost", so that an address under 127.0.0.1 redirected
// to one of its own is another origin.
class FetchRedirectTest : public PageServicesTest {
protected:
    cloud::CloudServerOptions Options() const override {
        cloud::CloudServerOptions options;
        // Addresses that the cloud builds itself use this host name instead of the address it
        // listens on.
        options.publicHost = "localhost";
        return options;
    }
};

TEST_F(FetchRedirectTest, ARedirectToAnotherOriginDropsThePagesCredentials) {
    // Authorization and Cookie are the credentials under test; X-Kept is an ordinary header that
    // is expected on both requests.
    const std::string credentials =
        R"("headers":{"Authorization":"Bearer page-token","Cookie":"s=1","X-Kept":"yes"})";
    struct Row {
        const char* what;
        std::string origin;
        bool credentialsKept;
    };
    // The second row reaches the same server through 127.0.0.1. Because the redirect leads to the
    // cloud's own localhost address, the first request and the second have different origins.
    const Row rows[] = {
        {"same origin", cloud->BaseUrl(), true},
        {"another origin", "https://127.0.0.1:" + std::to_string(cloud->Port()), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        cloud->ClearRequests();
        // The misbehaviour is set up again for each row, after the log is cleared.
        cloud->Misbehave({"GET", "/pages/moved"}, Misbehaviour::Redirect(1, "/pages/there"));
        const std::string text =
            R"({"url":")" + row.origin + R"(/pages/moved",)" + credentials + "}";
        const rapidjson::Document answer = Json("fetch", Text(text.c_str()));
        ASSERT_TRUE(answer.IsObject());
        EXPECT_EQ(answer["Code"].GetInt(), 200);
        const auto sent = Sent();
        // Two requests are expected: the first one and the one that follows the redirect.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].Header("Authorization"), "Bearer page-token");
        EXPECT_EQ(sent[1].path, "/pages/there");
        // Credentials survive the redirect only when it stays on the same origin; the ordinary
        // header always survives.
        EXPECT_EQ(sent[1].Header("Authorization").has_value(), row.credentialsKept);
        EXPECT_EQ(sent[1].Header("Cookie").has_value(), row.credentialsKept);
        EXPECT_EQ(sent[1].Header("X-Kept"), "yes");
    }
}

TEST_F(PageServicesTest, AuthInfosGiveThePageTheTokens) {
    Tokens().SetAccessTokenForTesting(GS::UniString());
    // With no access token both members are empty texts and there is no Expiration, as the exact
    // answer text shows.
    EXPECT_EQ(AnswerText("getAuthInfos"), R"({"Token":"","RefreshToken":""})");

    AuthToken held;
    held.bearerToken.Set("access-1");
    held.refreshToken.Set("refresh-1");
    // The largest validity keeps the held token from expiring while the test runs.
    held.validity.Set(std::numeric_limits<Int32>::max());
    mirlec::authentication::Authenticator::GetInstance()->SetTokenForTesting(held);
    const rapidjson::Document info = Json("getAuthInfos");
    ASSERT_TRUE(info.IsObject());
    EXPECT_STREQ(info["Token"].GetString(), "access-1");
    EXPECT_STREQ(info["RefreshToken"].GetString(), "refresh-1");
    EXPECT_TRUE(info.HasMember("Expiration"));
}

TEST_F(PageServicesTest, ArchicadVersionReadsTheHostDescriptionWithinItsBuffer) {
    const rapidjson::Document info = Json("getArchicadVersion");
    ASSERT_TRUE(info.IsObject());
    EXPECT_STREQ(info["ArchicadVersion"].GetString(), "Archicad 29.0.0 (stand-in host)");
    EXPECT_STREQ(info["Os"].GetString(), "Microsoft");

    // A description that fills the buffer has no closing zero: the text ends with the buffer.
    vhost::SetHostDescription(std::string(700, 'v'));
    const rapidjson::Document full = Json("getArchicadVersion");
    EXPECT_EQ(std::string(full["ArchicadVersion"].GetString()), std::string(512, 'v'));
    // The usual description is restored before the failure case.
    vhost::SetHostDescription("Archicad 29.0.0 (stand-in host)");

    // When the host description cannot be read, ArchicadVersion is left out but Os is still given.
    vhost::InjectFailure("ACAPI_Environment GMAP", APIERR_GENERAL);
    const rapidjson::Document failed = Json("getArchicadVersion");
    ASSERT_TRUE(failed.IsObject());
    EXPECT_FALSE(failed.HasMember("ArchicadVersion"));
    EXPECT_TRUE(failed.HasMember("Os"));
}

TEST_F(PageServicesTest, LogoutEndsTheSessionAndKeepsOnlyThePageSizeAndTheClippingFlag) {
    const auto manager = std::make_shared<ManagerWithMainPalette>();
    mirlec::controllers::IWindowManager::Install(manager);
    ASSERT_EQ(Choose("hub-north", 101), "true");
    // Getting a JSON record back, and not an empty answer, means issue 1001 is now cached, and
    // logout has to drop it.
    ASSERT_EQ(AnswerText("getIssueActions", Text(R"({"IssueId":1001})")).front(), '{');
    // Turns the clipping flag on, which is one of the two settings that logout must keep.
    ASSERT_EQ(Call("toggleClippingAreaOnlyState"), "true");
    const auto state = State();
    // Fills every part of the session that logout clears, plus the page size it keeps.
    state->IssuesPerPage = 7;
    state->EditedIssue.emplace();
    state->MultipleEdit = true;
    state->MultipleEditIssueIds.Push(1001);
    // A real temporary sphere in the model, and what the user captured and picked.
    const API_Guid sphere = mirlec::services::SphereLib::GetInstance()->CreateSphere({1, 2, 3});
    ASSERT_NE(vhost::Host::Current()->GetModel().FindElement(APIGuid2GSGuid(sphere)), nullptr);
    state->TemporarySphere = sphere;
    state->SetPickedLocation(1, 2, 3);
    state->CurrentViewpoint.emplace();
    GSHandle snapshot = nullptr;
    BMPtrToHandle("png", &snapshot, 3);
    state->SetSnapshotImage(snapshot);
    GSHandle image = nullptr;
    BMPtrToHandle("png", &image, 3);
    state->EditedImages.Add(3001, {image, "a.png"});
    mirlec::services::SphereTracker::GetInstance()->viewpointSpheres.Add(3001, API_Guid{});
    const auto settings = mirlec::services::ConfigService::GetInstance()->GetUserConfiguration();
    // After logout the file keeps IsolateIssues but not the refresh token.
    settings->RefreshToken.Set("refresh-1");
    settings->IsolateIssues.Set(true);
    cloud->ClearRequests();

    EXPECT_EQ(Call("logout"), "true");

    // Logout closes seven windows in this order, then deletes the cookies of one, which reaches
    // the main palette once.
    EXPECT_EQ(manager->calls,
              (std::vector<std::string>{"close 8", "close 2", "close 7", "close 1", "close 3",
                                        "close 6", "close 4", "cookies 1"}));
    EXPECT_EQ(manager->mainPalette->cookieDeletions, 1);
    // The only request sent is the provider's end-session call.
    EXPECT_EQ(SentTargets(), (std::vector<std::string>{"GET /connect/endsession"}));
    EXPECT_TRUE(Tokens().GetAccessToken().IsEmpty());

    EXPECT_FALSE(state->ActiveHub || state->ActiveProject || state->EditedIssue ||
                 state->CachedIssue || state->TemporarySphere);
    // The temporary sphere is removed from the model, not just forgotten by the state.
    EXPECT_EQ(vhost::Host::Current()->GetModel().FindElement(APIGuid2GSGuid(sphere)), nullptr)
        << "the sphere stays";
    EXPECT_FALSE(state->CurrentViewpoint.has_value());
    EXPECT_FALSE(state->PickedLocation.has_value());
    EXPECT_EQ(state->SnapshotImage, nullptr);
    EXPECT_FALSE(state->Active());
    EXPECT_TRUE(state->MultipleEditIssueIds.IsEmpty());
    EXPECT_TRUE(state->EditedImages.IsEmpty());
    EXPECT_FALSE(state->MultipleEdit);
    EXPECT_EQ(state->IssuesPerPage, 7);
    EXPECT_TRUE(state->ClippingAreaOnly);
    EXPECT_TRUE(mirlec::services::SphereTracker::GetInstance()->viewpointSpheres.IsEmpty());

    std::ifstream file(mirlec::services::ConfigService::GetInstance()
                           ->GetUserConfigurationLocation()
                           ->ToDisplayText()
                           .ToUtf8(),
                       std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), {});
    // The configuration file holds exactly this JSON followed by one zero byte: the refresh token
    // is gone.
    EXPECT_EQ(written, std::string(R"({"IsolateIssues":true})") + '\0');

    // A provider that cannot be reached changes nothing of the answer.
    cloud->Misbehave({"GET", "/connect/endsession"}, Misbehaviour::Drop());
    EXPECT_EQ(Call("logout"), "true");
}

TEST_F(PageServicesTest, LogoutRemovesTheTemporarySphereAlsoWhenTheMarkerSweepCannotListTheModel) {
    ASSERT_EQ(Choose("hub-north", 101), "true");
    const API_Guid sphere = mirlec::services::SphereLib::GetInstance()->CreateSphere({1, 2, 3});
    auto& model = vhost::Host::Current()->GetModel();
    ASSERT_NE(model.FindElement(APIGuid2GSGuid(sphere)), nullptr);
    State()->TemporarySphere = sphere;
    // The sweep of every marker sphere finds nothing this time; the sphere the session placed
    // is its own to remove.
    vhost::InjectFailure("ACAPI_Element_GetElemList", APIERR_GENERAL);
    EXPECT_EQ(Call("logout"), "true");
    EXPECT_EQ(model.FindElement(APIGuid2GSGuid(sphere)), nullptr);
    EXPECT_FALSE(State()->TemporarySphere.has_value());
}

}  // namespace
}  // namespace vessik::bridgetest
