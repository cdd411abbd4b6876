/*
 * Drives CloudServer's sign-in routes through Call without sockets: discovery, the
 * authorization-code flow with PKCE, refresh rotation, bearer checks on service routes and the
 * signed-in page. The fixture registers client-1 with a secret and a loopback redirect.
 * AuthorizeTarget and Exchange build the add-on's usual requests, and each table row changes or
 * drops one field to show which status and error that field alone yields. Code() runs a fresh
 * authorization on every call, so each row works on an unspent code of its own.
 */
#include "CloudTestSupport.hpp"
#include "TextCoding.hpp"

namespace vessik::cloud {
namespace {

// The exchange must send this same string, because the authorization carried its S256 challenge.
const std::string kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
const std::string kRedirect = "http://127.0.0.1:6465";

// Unlike ServiceTest, this fixture mints no token up front, so each test chooses the tokens it
// uses.
class Identity : public ::testing::Test {
protected:
    Identity() { cloud_.SetOAuthClient({"client-1", "secret-1", kRedirect}); }

    // The add-on's authorization query with one parameter replaced or dropped (value nullptr).
    std::string AuthorizeTarget(const std::string& name = {}, const char* value = nullptr) {
        // Parameters keep this order. Values are percent-encoded and a trailing & follows the last
        // one, e.g. ...&code_challenge_method=S256&.
        std::vector<std::pair<std::string, std::string>> params = {
            {"response_type", "code"},        {"scope", "Api offline_access openid"},
            {"redirect_uri", kRedirect},      {"client_id", "client-1"},
            {"state", "4d1c-state"},          {"code_challenge", S256Challenge(kVerifier)},
            {"code_challenge_method", "S256"}};
        std::string target = "/connect/authorize?";
        for (auto& [key, v] : params) {
            // A key is dropped only when it matches name and value is nullptr; a name that matches
            // no key leaves the query as built.
            if (key == name && value == nullptr) continue;
            target += key + "=" + PercentEncode(key == name ? value : v) + "&";
        }
        return target;
    }

    // A code from a successful authorization.
    std::string Code() {
        // Success is a 302 whose Location carries the code as a query parameter. Location is
        // parsed as a request target so that QueryParam decodes it. The "?" and "" fallbacks keep
        // a failed authorization from throwing; the EXPECT above reports it.
        const CloudResponse answer = cloud_.Call("GET", AuthorizeTarget());
        EXPECT_EQ(answer.status, 302) << answer.body;
        const LoggedRequest redirect =
            MakeLoggedRequest("GET", answer.Header("Location").value_or("?"), {}, {});
        return redirect.QueryParam("code").value_or("");
    }

    CloudResponse Token(const std::vector<std::pair<std::string, std::string>>& form) {
        std::string body;
        for (auto& [key, value] : form)
            body += (body.empty() ? "" : "&") + key + "=" + PercentEncode(value);
        return cloud_.Call(
            "POST", "/connect/token",
            {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "*/*"}}, body);
    }

    // code_verifier stays last, because the spent-code check in
    // CodeExchangeChecksEverythingAndWorksOnce replaces it through back().
    std::vector<std::pair<std::string, std::string>> Exchange(const std::string& code) {
        return {{"code", code},
                {"client_id", "client-1"},
                {"client_secret", "secret-1"},
                {"redirect_uri", kRedirect},
                {"grant_type", "authorization_code"},
                {"code_verifier", kVerifier}};
    }

    int HubsStatus(const std::string& token) {
        return cloud_.Call("GET", "/v3/hubs", {{"Authorization", "Bearer " + token}}).status;
    }

    CloudServer cloud_;
};

TEST_F(Identity, DiscoveryNamesTheEndpointsUnderTheServerAddress) {
    const CloudResponse answer = cloud_.Call("GET", "/.well-known/openid-configuration");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(At(answer.body, "/issuer"), R"("https://127.0.0.1:0")");
    EXPECT_EQ(At(answer.body, "/authorization_endpoint"),
              R"("https://127.0.0.1:0/connect/authorize")");
    EXPECT_EQ(At(answer.body, "/token_endpoint"), R"("https://127.0.0.1:0/connect/token")");
    EXPECT_EQ(At(answer.body, "/end_session_endpoint"),
              R"("https://127.0.0.1:0/connect/endsession")");
    // Only S256 is advertised, in line with the refusals of plain and of a missing method below.
    EXPECT_EQ(At(answer.body, "/code_challenge_methods_supported"), R"(["S256"])");
}

TEST_F(Identity, AuthorizationRedirectsWithCodeAndStateOrRefuses) {
    const CloudResponse good = cloud_.Call("GET", AuthorizeTarget());
    ASSERT_EQ(good.status, 302);
    const LoggedRequest redirect = MakeLoggedRequest("GET", *good.Header("Location"), {}, {});
    EXPECT_TRUE(good.Header("Location")->starts_with(kRedirect + "?code="));
    EXPECT_EQ(redirect.QueryParam("state"), "4d1c-state");
    EXPECT_EQ(redirect.QueryParam("code")->size(), 43u);
    EXPECT_TRUE(redirect.QueryParam("session_state").has_value());

    struct Row {
        const char* param;
        const char* value;  // nullptr: left out
    };
    // Each row alters one parameter of an otherwise good query. The server must answer 400 itself,
    // with no Location. The trailing-slash row shows that the redirect address is compared
    // exactly.
    const Row refused[] = {
        {"client_id", "other"},
        {"client_id", nullptr},
        {"redirect_uri", "http://127.0.0.1:6466"},
        {"redirect_uri", "http://127.0.0.1:6465/"},
        {"response_type", "token"},
        {"code_challenge_method", "plain"},
        {"code_challenge_method", nullptr},
        {"code_challenge", nullptr},
        {"code_challenge", "short"},
    };
    for (const Row& row : refused) {
        const CloudResponse answer = cloud_.Call("GET", AuthorizeTarget(row.param, row.value));
        EXPECT_EQ(answer.status, 400) << row.param << "=" << (row.value ? row.value : "(none)");
        EXPECT_FALSE(answer.Header("Location").has_value());
    }
}

TEST_F(Identity, CodeExchangeChecksEverythingAndWorksOnce) {
    struct Row {
        const char* what;
        const char* name;
        const char* value;  // nullptr: left out
        int status;
        const char* error;
    };
    // Client faults (id, secret) give invalid_client and code, redirect or verifier faults give
    // invalid_grant. An unknown grant type gives unsupported_grant_type, while a missing one is an
    // invalid_request.
    const Row rows[] = {
        {"wrong client", "client_id", "other", 400, "invalid_client"},
        {"wrong secret", "client_secret", "guess", 400, "invalid_client"},
        {"no secret", "client_secret", nullptr, 400, "invalid_client"},
        {"other redirect", "redirect_uri", "http://127.0.0.1:1/", 400, "invalid_grant"},
        {"wrong verifier", "code_verifier", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 400,
         "invalid_grant"},
        {"no verifier", "code_verifier", nullptr, 400, "invalid_grant"},
        {"unknown code", "code", "made-up", 400, "invalid_grant"},
        {"unknown grant", "grant_type", "password", 400, "unsupported_grant_type"},
        {"no grant", "grant_type", nullptr, 400, "invalid_request"},
    };
    for (const Row& row : rows) {
        // A fresh code per row keeps one row's refusal from spending the code that another row
        // needs.
        auto form = Exchange(Code());
        // Rows with a nullptr value erase the field. Others overwrite it in place, so the form
        // keeps Exchange's field order.
        std::erase_if(form, [&](auto& p) { return p.first == row.name && row.value == nullptr; });
        for (auto& [key, value] : form)
            if (key == row.name) value = row.value;
        const CloudResponse answer = Token(form);
        EXPECT_EQ(answer.status, row.status) << row.what;
        EXPECT_EQ(At(answer.body, "/error"), "\"" + std::string(row.error) + "\"") << row.what;
    }
    // A JSON body is refused, because the token endpoint reads form encoding.
    EXPECT_EQ(
        cloud_.Call("POST", "/connect/token", {{"Content-Type", "application/json"}}, "{}").status,
        400);

    const std::string code = Code();
    const CloudResponse tokens = Token(Exchange(code));
    ASSERT_EQ(tokens.status, 200) << tokens.body;
    EXPECT_EQ(At(tokens.body, "/token_type"), R"("Bearer")");
    EXPECT_EQ(At(tokens.body, "/expires_in"), "3600");
    EXPECT_NE(At(tokens.body, "/id_token"), "<absent>");
    EXPECT_EQ(tokens.Header("Cache-Control"), "no-store");
    const std::string access = At(tokens.body, "/access_token");
    // At returns the token with its quotes, which substr strips before the token is used as a
    // bearer token.
    EXPECT_EQ(HubsStatus(access.substr(1, access.size() - 2)), 200);

    // The code is spent, and a code refused for a wrong verifier is spent too.
    EXPECT_EQ(At(Token(Exchange(code)).body, "/error"), R"("invalid_grant")");
    const std::string another = Code();
    // back() is code_verifier in Exchange's order. After this refusal, the right verifier fails
    // too, so a wrong guess spends the code.
    auto wrong = Exchange(another);
    wrong.back().second = std::string(43, 'b');
    EXPECT_EQ(Token(wrong).status, 400);
    EXPECT_EQ(Token(Exchange(another)).status, 400);
}

TEST_F(Identity, RefreshRotatesTheRefreshToken) {
    const CloudResponse first = Token(Exchange(Code()));
    ASSERT_EQ(first.status, 200);
    // Assumes the value is a JSON string; strips its two quote characters.
    auto unquote = [](std::string s) { return s.substr(1, s.size() - 2); };
    const std::string refresh1 = unquote(At(first.body, "/refresh_token"));

    // The add-on refreshes without secret or redirect address.
    auto refreshForm = [&](const std::string& token) {
        return std::vector<std::pair<std::string, std::string>>{
            {"refresh_token", token}, {"client_id", "client-1"}, {"grant_type", "refresh_token"}};
    };
    const CloudResponse second = Token(refreshForm(refresh1));
    ASSERT_EQ(second.status, 200) << second.body;
    const std::string refresh2 = unquote(At(second.body, "/refresh_token"));
    EXPECT_NE(refresh2, refresh1);
    EXPECT_FALSE(cloud_.IsRefreshTokenValid(refresh1));
    EXPECT_TRUE(cloud_.IsRefreshTokenValid(refresh2));
    EXPECT_EQ(HubsStatus(unquote(At(second.body, "/access_token"))), 200);

    EXPECT_EQ(At(Token(refreshForm(refresh1)).body, "/error"), R"("invalid_grant")");
    auto wrongClient = refreshForm(refresh2);
    // Index 1 is client_id in refreshForm's order.
    wrongClient[1].second = "other";
    EXPECT_EQ(Token(wrongClient).status, 400);
    auto wrongSecret = refreshForm(refresh2);
    wrongSecret.push_back({"client_secret", "guess"});
    EXPECT_EQ(Token(wrongSecret).status, 400);
    EXPECT_TRUE(cloud_.IsRefreshTokenValid(refresh2));  // refused attempts spend nothing

    // A refresh token from MintTokens is accepted like one from a code exchange.
    const TokenPair minted = cloud_.MintTokens();
    EXPECT_EQ(Token(refreshForm(minted.refreshToken)).status, 200);
}

TEST_F(Identity, ServiceRoutesWantAValidBearerToken) {
    const std::string valid = cloud_.MintAccessToken();
    // With a zero lifetime, the token minted next is already expired. valid was minted before the
    // change and stays usable.
    cloud_.SetAccessTokenLifetime(std::chrono::seconds(0));
    const std::string expired = cloud_.MintAccessToken();
    struct Row {
        std::vector<HeaderField> headers;
        int status;
    };
    // Only the Bearer scheme with a known, unexpired token passes. The field name and the scheme
    // word are matched without regard to case, and an empty or Basic credential is refused.
    const Row rows[] = {
        {{}, 401},
        {{{"Authorization", "Bearer "}}, 401},
        {{{"Authorization", "Bearer not-a-token"}}, 401},
        {{{"Authorization", "Basic " + valid}}, 401},
        {{{"Authorization", "Bearer " + expired}}, 401},
        {{{"Authorization", "Bearer " + valid}}, 200},
        {{{"authorization", "bearer " + valid}}, 200},
    };
    for (const Row& row : rows) {
        const CloudResponse answer = cloud_.Call("GET", "/v3/hubs/hub-north/users", row.headers);
        EXPECT_EQ(answer.status, row.status)
            << (row.headers.empty() ? "(none)" : row.headers[0].value);
        // Every 401 in this table must carry a WWW-Authenticate field.
        if (answer.status == 401) {
            EXPECT_TRUE(answer.Header("WWW-Authenticate").has_value());
        }
    }
    // Revocation also reaches a token minted before it, so valid now gets 401.
    cloud_.RevokeTokens();
    EXPECT_EQ(HubsStatus(valid), 401);

    // End-session answers 200 even though the hint, an access token, was revoked just above.
    const CloudResponse endSession =
        cloud_.Call("GET", "/connect/endsession?id_token_hint=" + valid);
    EXPECT_EQ(endSession.status, 200);
}

TEST_F(Identity, ServesThePageThatConfirmsASignIn) {
    // Where the add-on's loopback page sends the browser once a sign-in is done.
    const CloudResponse page = cloud_.Call("GET", "/Account/LoggedIn?ui_locales=en");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("Content-Type").value_or(""), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<title>Signed in</title>"), std::string::npos) << page.body;
    // /Account/LoggedIn takes only GET, and other /Account paths are unknown.
    EXPECT_EQ(cloud_.Call("POST", "/Account/LoggedIn").status, 405);
    EXPECT_EQ(cloud_.Call("GET", "/Account/Other").status, 404);
}

}  // namespace
}  // namespace vessik::cloud
