// The login end to end: curl as the browser, the stand-in identity provider over TLS, the
// loopback server and the host's event loop.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Login/LoginFailurePage.hpp"
#include "Login/SignedInPage.hpp"
#include "LoginFixture.hpp"
#include "ztEngine/AnswerPage.hpp"
#include "ztEngine/RoutedHttpRequest.hpp"

namespace vessik::logintest {
namespace {

using cloud::Misbehaviour;
using cloud::RouteMatch;

// The query parameters of an address, decoded, in order.
std::vector<std::pair<std::string, std::string>> QueryOf(const std::string& address) {
    const std::size_t question = address.find('?');
    return question == std::string::npos ? std::vector<std::pair<std::string, std::string>>{}
                                         : cloud::ParseFormEncoded(address.substr(question + 1));
}

std::string ParameterOf(const std::string& address, const std::string& name) {
    for (const auto& [key, value] : QueryOf(address))
        if (key == name) return value;
    return {};
}

// The address with one query parameter's value replaced.
std::string WithParameter(const std::string& address, const std::string& name,
                          const std::string& value) {
    std::string result = address.substr(0, address.find('?') + 1);
    bool first = true;
    for (const auto& [key, old] : QueryOf(address)) {
        result += (first ? "" : "&") + key + "=" + cloud::PercentEncode(key == name ? value : old);
        first = false;
    }
    return result;
}

TEST_F(LoginTest, AuthorizationAddressStartsALogin) {
    const std::string first = Auth().GetAuthorizationUrl().ToUtf8();
    const std::string second = Auth().GetAuthorizationUrl().ToUtf8();

    EXPECT_EQ(first.substr(0, first.find('?')), cloud->BaseUrl() + "/connect/authorize");
    std::vector<std::string> names;
    for (const auto& [name, value] : QueryOf(first)) names.push_back(name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"response_type", "scope", "redirect_uri", "client_id",
                                        "state", "code_challenge", "code_challenge_method"}));
    EXPECT_EQ(ParameterOf(first, "response_type"), "code");
    EXPECT_EQ(ParameterOf(first, "scope"), "Pellaro_Api offline_access openid FileManagement_Api");
    EXPECT_NE(first.find("scope=Pellaro_Api%20offline_access%20openid%20FileManagement_Api"),
              std::string::npos);
    EXPECT_EQ(ParameterOf(first, "redirect_uri"), redirectAddress);
    EXPECT_EQ(ParameterOf(first, "client_id"), cloud->GetOAuthClient().clientId);
    EXPECT_EQ(ParameterOf(first, "code_challenge_method"), "S256");
    EXPECT_EQ(ParameterOf(first, "code_challenge").size(), 43u);
    EXPECT_FALSE(GS::Guid(GS::UniString(ParameterOf(first, "state"), CC_UTF8)).IsNull());

    // Built within the same second: new state and new verifier each time.
    EXPECT_NE(ParameterOf(first, "state"), ParameterOf(second, "state"));
    EXPECT_NE(ParameterOf(first, "code_challenge"), ParameterOf(second, "code_challenge"));
    EXPECT_EQ(cloud->RequestCount(), 0u);
}

TEST_F(LoginTest, BrowserLoginEndsWithTokenPageAndOneLoginCommand) {
    const std::string address = Auth().GetAuthorizationUrl().ToUtf8();
    const Int64 before = TIGetTime();
    const BrowserVisit visit = Browse(address);
    const Int64 after = TIGetTime();

    // The browser ended on the loopback server's page, which sends it on to the provider.
    EXPECT_EQ(visit.exitCode, 0);
    EXPECT_EQ(visit.output, mirlec::ztEngine::make_answer_page(cloud->HostPort()));
    EXPECT_NE(
        visit.output.find("URL =https://" + cloud->HostPort() + "/Account/LoggedIn?ui_locales=en"),
        std::string::npos);

    // The page came after the code exchange: the token is held already.
    const GS::UniString accessToken = Tokens().GetAccessToken();
    EXPECT_TRUE(cloud->IsAccessTokenValid(accessToken.ToUtf8()));
    EXPECT_TRUE(cloud->IsRefreshTokenValid(Tokens().GetRefreshToken().ToUtf8()));
    ASSERT_TRUE(Tokens().GetValidity().has_value());
    EXPECT_GE(*Tokens().GetValidity(), before + 3600);
    EXPECT_LE(*Tokens().GetValidity(), after + 3600);
    EXPECT_TRUE(IsLoggedIn());

    // Exactly one KX10, run from the host's event loop on the main thread.
    EXPECT_EQ(RunQueuedCommands(), 1);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Command),
              (std::vector<std::string>{"KX10 v1 from the event loop -> 0"}));

    // The provider saw the authorization, then one code exchange that proves the verifier.
    const auto requests = cloud->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/connect/authorize");
    const auto& exchange = requests[1];
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_EQ(exchange.path, "/connect/token");
    EXPECT_EQ(exchange.Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
    EXPECT_EQ(exchange.Header("Accept").value_or(""), "*/*");
    EXPECT_FALSE(exchange.Header("Authorization").has_value());
    EXPECT_EQ(FormNames(exchange),
              (std::vector<std::string>{"code", "client_id", "client_secret", "redirect_uri",
                                        "grant_type", "code_verifier"}));
    EXPECT_EQ(FormValue(exchange, "grant_type"), "authorization_code");
    EXPECT_EQ(FormValue(exchange, "redirect_uri"), redirectAddress);
    EXPECT_EQ(cloud::S256Challenge(FormValue(exchange, "code_verifier")),
              ParameterOf(address, "code_challenge"));
}

// The page the browser gets for a redirect of no login the add-on waits for.
std::string NotAwaitedPage() {
    return mirlec::addon::LoginFailurePage("this sign-in is not the one the add-on is waiting for");
}

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(LoginTest, RedirectsThatMustNotLogIn) {
    enum class Page { Server, NotAwaited, Refused };
    struct Row {
        const char* name;
        // Answers the redirect address the browser is sent to.
        std::function<std::string()> redirect;
        std::size_t tokenRequests;
        Page page;
    };
    const Row rows[] = {
        {"wrong state",
         [&] {
             const std::string redirect = RedirectOf(Auth().GetAuthorizationUrl().ToUtf8());
             return WithParameter(redirect, "state", GS::Guid::Generate().ToUniString().ToUtf8());
         },
         0, Page::NotAwaited},
        {"state in other letter case",
         [&] {
             const std::string redirect = RedirectOf(Auth().GetAuthorizationUrl().ToUtf8());
             return WithParameter(redirect, "state",
                                  cloud::ToLower(ParameterOf(redirect, "state")));
         },
         0, Page::NotAwaited},
        {"no login started",
         [&] {
             // Someone else's authorization, pushed into this browser: a genuine code and state.
             std::string foreign = Auth().GetAuthorizationUrl().ToUtf8();
             Auth().ResetForTesting();
             Auth().Configure(Settings());
             return RedirectOf(foreign);
         },
         0, Page::NotAwaited},
        {"a code without a state",
         [&] {
             const std::string redirect = RedirectOf(Auth().GetAuthorizationUrl().ToUtf8());
             return redirectAddress + "/?code=" + ParameterOf(redirect, "code");
         },
         0, Page::NotAwaited},
        {"refused code",
         [&] {
             const std::string redirect = RedirectOf(Auth().GetAuthorizationUrl().ToUtf8());
             return WithParameter(redirect, "code", "not-a-code-the-provider-gave");
         },
         1, Page::Refused},
        {"no query at all",
         [&] {
             Auth().GetAuthorizationUrl();
             return redirectAddress + "/favicon.ico";
         },
         0, Page::Server},
        {"neither a state nor a code",
         [&] {
             Auth().GetAuthorizationUrl();
             return redirectAddress + "/?session_state=x&error=access_denied";
         },
         0, Page::Server},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string redirect = row.redirect();
        cloud->ClearRequests();
        vhost::ClearRecorded(vhost::channel::Report);
        const BrowserVisit visit = Visit(redirect);
        EXPECT_EQ(visit.exitCode, 0);
        // The browser still gets a page: the server's, which sends it on to the provider's
        // "logged in" page, only when it brought neither a state nor a code; a redirect of no
        // login the add-on waits for, or a refused exchange, gets a page that says so.
        const char* const refused =
            "the identity provider refused the sign-in (invalid_grant: unknown or used code)";
        EXPECT_EQ(visit.output, row.page == Page::Server ? server->AnswerPage()
                                : row.page == Page::NotAwaited
                                    ? NotAwaitedPage()
                                    : mirlec::addon::LoginFailurePage(refused));
        EXPECT_EQ(TokenRequests().size(), row.tokenRequests);
        EXPECT_TRUE(Tokens().GetAccessToken().IsEmpty());
        EXPECT_FALSE(IsLoggedIn());
        EXPECT_EQ(RunQueuedCommands(), 0);
        // Only an exchange the provider refused is a failed login to report (from the loop);
        // the rest are not this login's redirect.
        std::vector<std::string> reports;
        if (row.tokenRequests > 0) reports.push_back("Login failed: " + std::string(refused) + ".");
        EXPECT_EQ(vhost::Recorded(vhost::channel::Report), reports);
    }
}

TEST_F(LoginTest, ARefusedExchangeShowsTheBrowserWhyAndNothingSecret) {
    const std::string redirect = RedirectOf(Auth().GetAuthorizationUrl().ToUtf8());
    cloud->Misbehave({"POST", "/connect/token", {}},
                     Misbehaviour::WithStatus(
                         400, R"({"error":"invalid_grant",)"
                              R"("error_description":"<script>alert('x')</script> & \"more\" )"
                              R"(für Jürgen"})"));
    const BrowserVisit visit = Visit(redirect);
    EXPECT_EQ(visit.exitCode, 0);
    EXPECT_TRUE(Tokens().GetAccessToken().IsEmpty());
    EXPECT_EQ(RunQueuedCommands(), 0);

    // The page says the sign-in failed and why, as text; it sends the browser nowhere.
    const std::string& page = visit.output;
    EXPECT_NE(page.find("Sign-in failed"), std::string::npos) << page;
    // The answer is UTF-8: read in the host's default code, "ü" would arrive as "Ã¼".
    EXPECT_NE(page.find("Login failed: the identity provider refused the sign-in (invalid_grant: "
                        "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;more&quot; "
                        "für Jürgen)."),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("LoggedIn"), std::string::npos);
    EXPECT_EQ(page.find("Refresh"), std::string::npos);
    // Nothing of the exchange is on it.
    const auto exchanges = TokenRequests();
    ASSERT_EQ(exchanges.size(), 1u);
    for (const char* secret : {"code", "code_verifier", "client_secret"}) {
        const std::string value = FormValue(exchanges[0], secret);
        ASSERT_FALSE(value.empty()) << secret;
        EXPECT_EQ(page.find(value), std::string::npos) << secret;
    }
    EXPECT_EQ(page.find(ParameterOf(redirect, "state")), std::string::npos);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Report),
              std::vector<std::string>{
                  "Login failed: the identity provider refused the sign-in (invalid_grant: "
                  "<script>alert('x')</script> & \"more\" für Jürgen)."});
}

TEST_F(LoginTest, RedirectIsUsedOnce) {
    const std::string redirect = RedirectOf(Auth().GetAuthorizationUrl().ToUtf8());
    ASSERT_EQ(Visit(redirect).exitCode, 0);
    const GS::UniString token = Tokens().GetAccessToken();
    ASSERT_FALSE(token.IsEmpty());
    cloud->ClearRequests();

    // Replayed: nothing is pending any more, so no second exchange is even tried, and the
    // browser is not told of a new login.
    const BrowserVisit replay = Visit(redirect);
    EXPECT_EQ(replay.output, mirlec::addon::SignedInPage());
    EXPECT_EQ(TokenRequests().size(), 0u);
    EXPECT_EQ(Tokens().GetAccessToken(), token);
    EXPECT_EQ(RunQueuedCommands(), 1);

    // A refused code uses the login up as well: the genuine redirect after it is refused.
    const std::string second = RedirectOf(Auth().GetAuthorizationUrl().ToUtf8());
    Visit(WithParameter(second, "code", "forged"));
    Visit(second);
    EXPECT_EQ(TokenRequests().size(), 1u);
    EXPECT_EQ(Tokens().GetAccessToken(), token);
    EXPECT_EQ(RunQueuedCommands(), 1);
}

TEST_F(LoginTest, TheTabOfACompletedSignInGoneBackToSaysTheAddOnIsSignedIn) {
    const std::string redirect = RedirectOf(Auth().GetAuthorizationUrl().ToUtf8());
    ASSERT_EQ(Visit(redirect).output, server->AnswerPage());
    ASSERT_FALSE(Tokens().GetAccessToken().IsEmpty());
    ASSERT_EQ(RunQueuedCommands(), 1);
    cloud->ClearRequests();
    vhost::ClearRecorded(vhost::channel::Report);

    // The person goes back to the provider's redirect tab (or reloads it): no login waits, and
    // the add-on holds its token, so nothing failed and nothing needs doing.
    const BrowserVisit again = Visit(redirect);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.output, mirlec::addon::SignedInPage());
    EXPECT_NE(again.output.find("The add-on is signed in; nothing needs doing."),
              std::string::npos);
    for (const char* wrong : {"failed", "again", "LoggedIn"})
        EXPECT_EQ(again.output.find(wrong), std::string::npos) << wrong;
    EXPECT_EQ(cloud->RequestCount(), 0u);
    EXPECT_EQ(RunQueuedCommands(), 1);  // the login's only
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Report).empty());

    // Signed out meanwhile, the same tab is of no login the add-on waits for, which the page
    // says, and tells once to choose Login again.
    Auth().DropToken();
    const std::string notAwaited = Visit(redirect).output;
    EXPECT_EQ(notAwaited, NotAwaitedPage());
    EXPECT_EQ(CountOf(notAwaited, "again"), 1u) << notAwaited;
    // While a login waits, an older tab is not that login's, token or not.
    const std::string older = RedirectOf(Auth().GetAuthorizationUrl().ToUtf8());
    Auth().GetAuthorizationUrl();
    Tokens().SetAccessTokenForTesting("held");
    EXPECT_EQ(Visit(older).output, NotAwaitedPage());
    EXPECT_EQ(RunQueuedCommands(), 1);
}

TEST_F(LoginTest, OnlyTheLatestLoginIsAccepted) {
    // "Login" chosen twice: the first tab, finished, is told to choose Login again rather than
    // sent to the provider's page that confirms a login the add-on does not take.
    const std::string older = Auth().GetAuthorizationUrl().ToUtf8();
    const std::string newer = Auth().GetAuthorizationUrl().ToUtf8();
    vhost::ClearRecorded(vhost::channel::Report);
    const BrowserVisit first = Browse(older);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.output, NotAwaitedPage());
    EXPECT_EQ(first.output.find("LoggedIn"), std::string::npos);
    EXPECT_TRUE(Tokens().GetAccessToken().IsEmpty());
    EXPECT_EQ(TokenRequests().size(), 0u);
    EXPECT_EQ(RunQueuedCommands(), 0);
    // Not a failed login of the add-on's: the second is still waited for.
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Report).empty());

    const BrowserVisit second = Browse(newer);
    EXPECT_EQ(second.output, mirlec::ztEngine::make_answer_page(cloud->HostPort()));
    EXPECT_FALSE(Tokens().GetAccessToken().IsEmpty());
    EXPECT_EQ(RunQueuedCommands(), 1);
}

TEST_F(LoginTest, AProviderErrorEndsTheLoginWithoutAnExchangeAndSaysWhy) {
    // The user declines at the provider (RFC 6749, 4.1.2.1): the redirect brings the right state,
    // an error and no code. The description is UTF-8 text with markup in it.
    struct Row {
        const char* name;
        std::string error;
        std::string description;
        std::string cause;  // as the report gives it
        std::string shown;  // as the page shows it
    };
    const Row rows[] = {
        // Characters the host's report takes (its default code holds them) and the page takes.
        {"declined", "access_denied", "Anmeldung abgelehnt: <b>Zürich</b> & “Köln” – 5 €",
         "the identity provider ended the sign-in (access_denied: Anmeldung abgelehnt: "
         "<b>Zürich</b> & “Köln” – 5 €)",
         "the identity provider ended the sign-in (access_denied: Anmeldung abgelehnt: "
         "&lt;b&gt;Zürich&lt;/b&gt; &amp; “Köln” – 5 €)"},
        {"no description", "temporarily_unavailable", "",
         "the identity provider ended the sign-in (temporarily_unavailable)",
         "the identity provider ended the sign-in (temporarily_unavailable)"},
        // Control characters, a NUL among them, are shown escaped, and nothing after them is
        // lost.
        {"control characters", std::string("access\x01") + "denied",
         std::string("line one\r\nline") + '\0' + "two\t\x1b[31mred\x7f \xc2\x85" + "end",
         "the identity provider ended the sign-in (access\\x01denied: line "
         "one\\x0d\\x0aline\\x00two"
         "\\x09\\x1b[31mred\\x7f \\u0085end)",
         "the identity provider ended the sign-in (access\\x01denied: line "
         "one\\x0d\\x0aline\\x00two"
         "\\x09\\x1b[31mred\\x7f \\u0085end)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cloud->DeclineAuthorizations(row.error, row.description);
        const std::string address = Auth().GetAuthorizationUrl().ToUtf8();
        const std::string redirect = RedirectOf(address);
        ASSERT_EQ(ParameterOf(redirect, "error"), row.error);
        ASSERT_EQ(ParameterOf(redirect, "code"), "");
        cloud->ClearRequests();
        vhost::ClearRecorded(vhost::channel::Report);

        const BrowserVisit visit = Visit(redirect);
        EXPECT_EQ(visit.exitCode, 0);
        EXPECT_EQ(TokenRequests().size(), 0u);  // nothing to exchange
        EXPECT_TRUE(Tokens().GetAccessToken().IsEmpty());
        EXPECT_EQ(visit.output, mirlec::addon::LoginFailurePage(row.cause));
        EXPECT_NE(visit.output.find("Login failed: " + row.shown + "."), std::string::npos)
            << visit.output;
        EXPECT_EQ(RunQueuedCommands(), 0);
        EXPECT_EQ(vhost::Recorded(vhost::channel::Report),
                  std::vector<std::string>{"Login failed: " + row.cause + "."});

        // That login has ended: the same redirect again is of no login waited for.
        vhost::ClearRecorded(vhost::channel::Report);
        EXPECT_EQ(Visit(redirect).output, NotAwaitedPage());
        EXPECT_EQ(RunQueuedCommands(), 0);
        EXPECT_TRUE(vhost::Recorded(vhost::channel::Report).empty());
    }

    // A redirect with the right state and neither a code nor an error exchanges nothing either.
    cloud->DeclineAuthorizations("");
    const std::string redirect = RedirectOf(Auth().GetAuthorizationUrl().ToUtf8());
    cloud->ClearRequests();
    vhost::ClearRecorded(vhost::channel::Report);
    const std::string cause =
        "the identity provider sent the browser back without an authorization code";
    EXPECT_EQ(Visit(WithParameter(redirect, "code", "")).output,
              mirlec::addon::LoginFailurePage(cause));
    EXPECT_EQ(TokenRequests().size(), 0u);
    EXPECT_EQ(RunQueuedCommands(), 0);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Report),
              std::vector<std::string>{"Login failed: " + cause + "."});
}

TEST_F(LoginTest, ExpiredTokenIsRefreshedOnUse) {
    LogIn();
    const GS::UniString oldAccess = Tokens().GetAccessToken();
    const GS::UniString oldRefresh = Tokens().GetRefreshToken();
    const Int32 validity = *Tokens().GetValidity();
    cloud->ClearRequests();

    SetClockTo(validity - 30);  // still valid: no request
    EXPECT_EQ(Tokens().GetAccessToken(), oldAccess);
    EXPECT_EQ(cloud->RequestCount(), 0u);

    SetClockTo(validity);  // used only while the time is below its validity
    const GS::UniString newAccess = Tokens().GetAccessToken();
    EXPECT_NE(newAccess, oldAccess);
    EXPECT_TRUE(cloud->IsAccessTokenValid(newAccess.ToUtf8()));
    EXPECT_NE(Tokens().GetRefreshToken(), oldRefresh);  // the provider rotates it
    EXPECT_GE(*Tokens().GetValidity(), validity + 3600);
    EXPECT_LE(*Tokens().GetValidity(), validity + 3602);  // the clock may tick meanwhile

    const auto refreshes = TokenRequests();
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(FormNames(refreshes[0]),
              (std::vector<std::string>{"refresh_token", "client_id", "grant_type"}));
    EXPECT_EQ(FormValue(refreshes[0], "refresh_token"), oldRefresh.ToUtf8());
    EXPECT_EQ(FormValue(refreshes[0], "grant_type"), "refresh_token");
    EXPECT_EQ(RunQueuedCommands(), 1);  // the login's, none for the refresh
}

TEST_F(LoginTest, RefusedRefreshLogsOut) {
    LogIn();
    const Int32 validity = *Tokens().GetValidity();
    cloud->RevokeTokens();
    cloud->ClearRequests();
    SetClockTo(validity + 10);

    EXPECT_TRUE(Tokens().GetAccessToken().IsEmpty());
    EXPECT_FALSE(IsLoggedIn());
    EXPECT_FALSE(Tokens().GetValidity().has_value());
    EXPECT_TRUE(Tokens().GetRefreshToken().IsEmpty());
    EXPECT_EQ(TokenRequests().size(), 1u);  // dropped after one refusal, not asked again
}

TEST_F(LoginTest, LogoutEndsTheSessionWithoutTokenInTheAddress) {
    LogIn();
    const GS::UniString access = Tokens().GetAccessToken();
    SetClockTo(*Tokens().GetValidity() + 1);  // expired: still no refresh just to log out
    cloud->ClearRequests();

    EXPECT_TRUE(Tokens().Logout());
    const auto requests = cloud->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/connect/endsession");
    EXPECT_FALSE(requests[0].Header("Authorization").has_value());
    EXPECT_EQ(requests[0].target.find(access.ToUtf8()), std::string::npos);
    EXPECT_FALSE(IsLoggedIn());

    // Without a token the request still goes out.
    EXPECT_TRUE(Tokens().Logout());
    EXPECT_EQ(cloud->RequestCount(), 2u);
}

TEST_F(LoginTest, LogoutDropsTheTokenWhateverTheProviderAnswers) {
    struct Row {
        const char* name;
        std::function<void()> provider;
    };
    const Row rows[] = {
        {"500",
         [&] {
             cloud->Misbehave({"GET", "/connect/endsession", {}}, Misbehaviour::WithStatus(500));
         }},
        {"dropped",
         [&] {
             cloud->Misbehave({"GET", "/connect/endsession", {}}, Misbehaviour::Drop());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tokens().SetAccessTokenForTesting("held");
        row.provider();
        EXPECT_FALSE(Tokens().Logout());
        EXPECT_TRUE(Tokens().GetAccessToken().IsEmpty());
    }
}

TEST_F(LoginTest, HostRefusingTheLoginCommandKeepsTheToken) {
    for (const char* operation :
         {"ACAPI_ModuleCommand_CreateParamList", "ACAPI_ModuleCommand_CallFromEventLoop"}) {
        SCOPED_TRACE(operation);
        Auth().DropToken();
        vhost::InjectFailure(operation, APIERR_GENERAL);
        const Int64 handles = BMGetLiveHandleCount();
        LogIn();
        EXPECT_FALSE(Tokens().GetAccessToken().IsEmpty());
        EXPECT_EQ(RunQueuedCommands(), 0);
        EXPECT_EQ(BMGetLiveHandleCount(), handles);  // the parameter list was freed
    }
    // Accepted, the list is freed once the command has run.
    Auth().DropToken();
    const Int64 handles = BMGetLiveHandleCount();
    LogIn();
    EXPECT_EQ(RunQueuedCommands(), 1);
    EXPECT_EQ(BMGetLiveHandleCount(), handles);
}

TEST_F(LoginTest, RouteCallbackRaisesNothing) {
    // A request whose every accessor throws: the route swallows it on the server thread.
    struct Throwing : mirlec::ztEngine::IRoutedHttpRequest {
        std::string GetMethod() const override { throw std::runtime_error("method"); }
        std::string GetBody() const override { throw std::runtime_error("body"); }
        std::map<std::string, std::string> GetQuery() const override {
            throw std::runtime_error("query");
        }
        void SetMethod(std::string) override {}
        void SetQuery(std::map<std::string, std::string>) override {}
        void SetBody(const char*, unsigned int) override {}
        std::string GetPath() const override { throw std::runtime_error("path"); }
        void SetPath(std::string) override {}
        std::string GetAnswerPage() const override { throw std::runtime_error("page"); }
        void SetAnswerPage(std::string) override { throw std::runtime_error("page"); }
    };
    Throwing request;
    EXPECT_NO_THROW(mirlec::addon::LoginRedirectRoute(request));
}

TEST_F(LoginTest, RouteTakesTheQueryTheServerDecoded) {
    // The route reads the parameters the server parsed, not the path: a request with an empty
    // path and the redirect's parameters completes the login.
    const std::string redirect = RedirectOf(Auth().GetAuthorizationUrl().ToUtf8());
    mirlec::ztEngine::RoutedHttpRequest request;
    request.SetMethod("GET");
    request.SetPath("");
    request.SetQuery(
        {{"code", ParameterOf(redirect, "code")}, {"state", ParameterOf(redirect, "state")}});
    mirlec::addon::LoginRedirectRoute(request);
    EXPECT_FALSE(Tokens().GetAccessToken().IsEmpty());
    EXPECT_EQ(RunQueuedCommands(), 1);
}

TEST_F(LoginTest, RedirectQueryIsDecodedOnce) {
    // "%2541" arrives at the server; the server's decoding gives "%41", which must reach the
    // provider as it is (a second decoding would send "A").
    const std::string state = ParameterOf(Auth().GetAuthorizationUrl().ToUtf8(), "state");
    const BrowserVisit visit = Visit(redirectAddress + "/?code=x%2541&state=" + state);
    EXPECT_EQ(visit.exitCode, 0);
    const auto exchanges = TokenRequests();
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(FormValue(exchanges[0], "code"), "x%41");
    EXPECT_TRUE(Tokens().GetAccessToken().IsEmpty());  // the provider knows no such code
    EXPECT_EQ(RunQueuedCommands(), 0);
}

TEST_F(LoginTest, ConfigurationNeedsUsableMetadata) {
    const std::string discovery = "/.well-known/openid-configuration";
    struct Row {
        const char* name;
        std::function<void()> provider;
        std::string endpoint;
    };
    const Row rows[] = {
        {"500",
         [&] {
             cloud->Misbehave({"GET", discovery, {}}, Misbehaviour::WithStatus(500, "{}"));
         },
         ""},
        {"not JSON",
         [&] {
             cloud->Misbehave({"GET", discovery, {}}, Misbehaviour::WithStatus(200, "<html>"));
         },
         ""},
        {"no token endpoint",
         [&] {
             cloud->Misbehave(
                 {"GET", discovery, {}},
                 Misbehaviour::WithStatus(200, R"({"authorization_endpoint":"https://x/a"})"));
         },
         ""},
        {"no authorization endpoint",
         [&] {
             cloud->Misbehave({"GET", discovery, {}},
                              Misbehaviour::WithStatus(200, R"({"token_endpoint":"https://x/t"})"));
         },
         ""},
        {"dropped connection",
         [&] {
             cloud->Misbehave({"GET", discovery, {}}, Misbehaviour::Drop());
         },
         ""},
        {"unreachable", [] {}, "https://127.0.0.1:1" + discovery},
        {"not an address", [] {}, "identity provider"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.provider();
        mirlec::authentication::oauthConfig settings = Settings();
        if (!row.endpoint.empty()) settings.oAuthEndpoint.Set(GS::UniString(row.endpoint, CC_UTF8));
        try {
            Auth().Configure(settings);
            ADD_FAILURE() << "configured";
        } catch (const GS::GSException& e) {
            EXPECT_EQ(e.GetErrorCode(), -7003);
            EXPECT_EQ(e.GetMessage(),
                      "Failed to retrieve authentication information, oauth2 well known.. ");
        }
        // The metadata loaded before stays in use.
        const std::string address = Auth().GetAuthorizationUrl().ToUtf8();
        EXPECT_EQ(address.rfind(cloud->BaseUrl() + "/connect/authorize?", 0), 0u);
        cloud->ClearMisbehaviours();
    }
}

TEST_F(LoginTest, TokenAnswersThatGiveNoTokenSayWhy) {
    struct Row {
        const char* name;
        int status;
        const char* body;
        const char* failure;
    };
    const char* const noToken = "the identity provider's answer holds no access token";
    const Row rows[] = {
        {"no access token", 200, R"({"refresh_token":"r","expires_in":60})", noToken},
        {"empty access token", 200, R"({"access_token":"","expires_in":60})", noToken},
        {"not JSON", 200, "access_token=a", noToken},
        {"refused", 400, R"({"access_token":"a","expires_in":60})",
         "the identity provider answered with HTTP status 400"},
        {"refused with a reason", 400,
         R"({"error":"invalid_grant","error_description":"the code has expired"})",
         "the identity provider refused the sign-in (invalid_grant: the code has expired)"},
        {"refused with a code only", 401, R"({"error":"invalid_client"})",
         "the identity provider refused the sign-in (invalid_client)"},
        {"refused with control characters", 400,
         R"({"error":"invalid_grant","error_description":"bad\u0000code\n\u001b[0m\u0085"})",
         R"(the identity provider refused the sign-in (invalid_grant: bad\x00code\x0a\x1b[0m\u0085))"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cloud->Misbehave({"POST", "/connect/token", {}},
                         Misbehaviour::WithStatus(row.status, row.body));
        std::string failure;
        EXPECT_FALSE(Auth().ExchangeCode("code", "verifier", "", &failure).has_value());
        EXPECT_EQ(failure, row.failure);
    }
    // The provider cannot be reached at all.
    cloud->ClearMisbehaviours();
    const std::string address = cloud->HostPort();
    cloud->Stop();
    std::string failure;
    EXPECT_FALSE(Auth().ExchangeCode("code", "verifier", "", &failure).has_value());
    EXPECT_EQ(failure, "the identity provider at " + address + " refused the connection");
}

TEST_F(LoginTest, TokenLifetimeIsAddedOnTheThirtyTwoBitClock) {
    struct Row {
        const char* body;
        UInt32 lifetime;  // the validity is now plus this, as the 32-bit clock counts
    };
    const Row rows[] = {
        {R"({"access_token":"a"})", 0},
        {R"({"access_token":"a","expires_in":300.5})", 0},
        {R"({"access_token":"a","expires_in":60})", 60},
        {R"({"access_token":"a","expires_in":2147483647})", 2147483647},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        cloud->Misbehave({"POST", "/connect/token", {}}, Misbehaviour::WithStatus(200, row.body));
        const UInt32 before = TIGetTime();
        const auto token = Auth().ExchangeCode("code", "verifier", "");
        const UInt32 after = TIGetTime();
        ASSERT_TRUE(token.has_value());
        EXPECT_EQ(token->bearerToken.Get(), "a");
        EXPECT_FALSE(token->refreshToken.HasValue());
        const UInt32 fromBefore = static_cast<UInt32>(token->validity.Get()) - before;
        EXPECT_GE(fromBefore, row.lifetime);
        EXPECT_LE(fromBefore, row.lifetime + (after - before));
    }
}

// The host clock is 32 bits wide. A token is used until its validity and refreshed then, also
// when its hour spans the clock's second 2^31 (in 2038, where a signed reading turns negative)
// or its last second (in 2106, after which it counts from 0).
TEST_F(LoginTest, TokensExpireOnTimeWhereTheClockWraps) {
    for (const UInt32 wrap : {UInt32{1} << 31, UInt32{0}}) {
        SCOPED_TRACE(wrap);
        SetClockTo(static_cast<UInt32>(wrap - 1800u));
        LogIn();
        RunQueuedCommands();  // the login's, which opens the main window
        const UInt32 validity = static_cast<UInt32>(*Tokens().GetValidity());
        const GS::UniString oldAccess = Tokens().GetAccessToken();
        cloud->ClearRequests();

        // Valid on both sides of the wrap: no request.
        for (const UInt32 now :
             {static_cast<UInt32>(wrap - 1000u), static_cast<UInt32>(wrap + 1000u),
              static_cast<UInt32>(validity - 30u)}) {
            SetClockTo(now);
            EXPECT_TRUE(IsLoggedIn()) << now;
            EXPECT_EQ(Tokens().GetAccessToken().ToUtf8(), oldAccess.ToUtf8()) << now;
        }
        EXPECT_EQ(cloud->RequestCount(), 0u);

        SetClockTo(validity);
        EXPECT_NE(Tokens().GetAccessToken(), oldAccess);
        EXPECT_EQ(TokenRequests().size(), 1u);
        const UInt32 renewed = static_cast<UInt32>(*Tokens().GetValidity()) - validity;
        EXPECT_GE(renewed, 3600u);
        EXPECT_LE(renewed, 3602u);  // the clock may tick meanwhile
    }
}

TEST_F(LoginTest, ExchangeWithoutClientSecretSendsFiveParameters) {
    mirlec::authentication::oauthConfig settings = Settings();
    settings.clientSecret.Reset();
    Auth().Configure(settings);
    cloud->ClearRequests();
    Auth().ExchangeCode("code", "verifier", "");
    const auto requests = TokenRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(FormNames(requests[0]), (std::vector<std::string>{"code", "client_id", "redirect_uri",
                                                                "grant_type", "code_verifier"}));
}

// ---- Threads: the server thread, workers and the main thread share the token store.

// Asks for the access token on a thread of its own, as a service request does.
class TokenReader {
public:
    TokenReader()
        : thread([this] {
              token = Tokens().GetAccessToken();
              finished = true;
          }) {}
    ~TokenReader() { Join(); }
    TokenReader(const TokenReader&) = delete;
    TokenReader& operator=(const TokenReader&) = delete;

    // Polls until `reached` holds; false when the bound passed first, or at once when the call
    // returned meanwhile (then what it waited for can no longer come).
    bool WaitUntil(const std::function<bool()>& reached) const {
        const auto deadline = std::chrono::steady_clock::now() + bounded;
        while (!reached()) {
            if (finished || std::chrono::steady_clock::now() >= deadline) return reached();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    const GS::UniString& Join() {
        if (thread.joinable()) thread.join();
        return token;
    }

private:
    static mirlec::services::authentication::PellaroAuthenticator& Tokens() {
        return *mirlec::services::authentication::PellaroAuthenticator::GetInstance();
    }

    GS::UniString token;
    std::atomic<bool> finished{false};
    std::thread thread;
};

TEST_F(LoginTest, OneRefreshAtATimeAndOthersWaitForIt) {
    LogIn();
    const GS::UniString oldAccess = Tokens().GetAccessToken();
    cloud->ClearRequests();
    cloud->Misbehave({"POST", "/connect/token", {}}, Misbehaviour::Stall());
    SetClockTo(*Tokens().GetValidity());

    // Expired at its validity second: the refresh starts and is held by the provider. A token
    // taken as still valid comes back at once, and the test fails then, not at its bound.
    TokenReader refresher;
    EXPECT_TRUE(refresher.WaitUntil([&] { return cloud->StalledCount() >= 1; }))
        << "no refresh at the token's validity second";

    // The lock is not held during the exchange: a new login can start meanwhile.
    EXPECT_FALSE(Auth().GetAuthorizationUrl().IsEmpty());
    EXPECT_EQ(cloud->StalledCount(), 1u);

    TokenReader waiter;
    EXPECT_TRUE(waiter.WaitUntil([] { return Auth().RefreshWaitersForTesting() >= 1; }));
    EXPECT_EQ(Auth().RefreshWaitersForTesting(), 1u);

    cloud->ReleaseStalls();
    const GS::UniString first = refresher.Join();
    const GS::UniString second = waiter.Join();
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_NE(first, oldAccess);
    EXPECT_EQ(second, first);
    EXPECT_EQ(TokenRequests().size(), 1u);
}

TEST_F(LoginTest, LogoutDuringRefreshStaysLoggedOut) {
    LogIn();
    cloud->Misbehave({"POST", "/connect/token", {}}, Misbehaviour::Stall());
    SetClockTo(*Tokens().GetValidity());

    TokenReader refresher;
    EXPECT_TRUE(refresher.WaitUntil([&] { return cloud->StalledCount() >= 1; }))
        << "no refresh at the token's validity second";
    EXPECT_TRUE(Tokens().Logout());
    cloud->ReleaseStalls();
    const GS::UniString refreshed = refresher.Join();

    EXPECT_TRUE(refreshed.IsEmpty());
    EXPECT_FALSE(IsLoggedIn());
}

TEST_F(LoginTest, ServiceThreadsReadTheTokenWhileALoginCompletes) {
    const std::string address = Auth().GetAuthorizationUrl().ToUtf8();
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!done) {
                Tokens().GetAccessToken();
                std::this_thread::yield();
            }
        });
    }
    const BrowserVisit visit = Browse(address);
    done = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(visit.exitCode, 0);
    EXPECT_FALSE(Tokens().GetAccessToken().IsEmpty());
    EXPECT_EQ(RunQueuedCommands(), 1);
}

}  // namespace
}  // namespace vessik::logintest
