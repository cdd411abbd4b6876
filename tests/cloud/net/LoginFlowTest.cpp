// The authorization-code flow with PKCE and refresh rotation, over real TLS, as a client
// following the discovery document would run it.

#include <openssl/rand.h>

#include "NetFixture.hpp"
#include "TextCoding.hpp"

namespace vessik::cloud::testing {
namespace {

using LoginFlow = NetTest;

// Joins pairs as key=value with "&" between them, percent-encoding only the values;
// {{"a","1"},{"b","2"}} gives "a=1&b=2".
std::string FormOf(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string body;
    for (const auto& [key, value] : pairs)
        body += (body.empty() ? "" : "&") + key + "=" + PercentEncode(value);
    return body;
}

TEST_F(LoginFlow, CodeExchangeRefreshAndEndSession) {
    const std::string redirect = "http://127.0.0.1:6465";
    // The client id, secret and redirect URI registered here must match those sent in the
    // authorize and token requests below.
    server_.SetOAuthClient({"addin-client", "addin-secret", redirect});
    const std::vector<HeaderField> form = {{"Content-Type", "application/x-www-form-urlencoded"},
                                           {"Accept", "*/*"}};

    // The endpoints are taken from the discovery document rather than written into the test, as a
    // discovering client would do.
    const WireResponse discovery = Send("GET", "/.well-known/openid-configuration");
    ASSERT_EQ(discovery.status, 200);
    EXPECT_EQ(At(discovery.body, "/issuer"), server_.BaseUrl());
    const std::string tokenTarget = TargetOf(At(discovery.body, "/token_endpoint"));

    // Only the S256 challenge of the verifier goes to the authorize endpoint; the verifier itself
    // is sent later with the code exchange.
    const std::string verifier = RandomToken(32);
    const std::string authorize = TargetOf(At(discovery.body, "/authorization_endpoint")) + "?" +
                                  FormOf({{"response_type", "code"},
                                          {"scope", "Api offline_access openid"},
                                          {"redirect_uri", redirect},
                                          {"client_id", "addin-client"},
                                          {"state", "state-1"},
                                          {"code_challenge", S256Challenge(verifier)},
                                          {"code_challenge_method", "S256"}});
    // The server approves at once with a 302 to the redirect URI, carrying the code and the state
    // in the query.
    const WireResponse approved = Send("GET", authorize);
    ASSERT_EQ(approved.status, 302) << approved.body;
    // The Location value is parsed as a request so that its path and query parameters can be read.
    const LoggedRequest back = MakeLoggedRequest("GET", *approved.Header("Location"), {}, {});
    EXPECT_EQ(back.path, redirect);
    EXPECT_EQ(back.QueryParam("state"), "state-1");
    // A missing code becomes an empty string, so the exchange below fails its check instead of the
    // test crashing here.
    const std::string code = back.QueryParam("code").value_or("");

    auto exchange = [&](const std::string& withVerifier) {
        return Send("POST", tokenTarget, form,
                    FormOf({{"code", code},
                            {"client_id", "addin-client"},
                            {"client_secret", "addin-secret"},
                            {"redirect_uri", redirect},
                            {"grant_type", "authorization_code"},
                            {"code_verifier", withVerifier}}));
    };
    const WireResponse tokens = exchange(verifier);
    ASSERT_EQ(tokens.status, 200) << tokens.body;
    // The same code sent a second time is refused with 400.
    EXPECT_EQ(exchange(verifier).status, 400);  // one use only
    const std::string access = At(tokens.body, "/access_token");
    const std::string refresh = At(tokens.body, "/refresh_token");
    EXPECT_EQ(Send("GET", "/v3/hubs", {{"Authorization", "Bearer " + access}}).status, 200);
    // Without a bearer token the API answers 401.
    EXPECT_EQ(Send("GET", "/v3/hubs").status, 401);

    auto refreshWith = [&](const std::string& token) {
        return Send("POST", tokenTarget, form,
                    FormOf({{"refresh_token", token},
                            {"client_id", "addin-client"},
                            {"grant_type", "refresh_token"}}));
    };
    // A refresh returns a new refresh token and invalidates the old one: reusing it gives
    // invalid_grant, while the new one works.
    const WireResponse rotated = refreshWith(refresh);
    ASSERT_EQ(rotated.status, 200) << rotated.body;
    EXPECT_NE(At(rotated.body, "/refresh_token"), refresh);
    EXPECT_EQ(At(refreshWith(refresh).body, "/error"), "invalid_grant");
    EXPECT_EQ(refreshWith(At(rotated.body, "/refresh_token")).status, 200);

    // A refusal the test asks for, on the token route only.
    server_.Misbehave({"POST", "/connect/token"},
                      Misbehaviour::WithStatus(400, R"({"error":"invalid_grant"})"));
    EXPECT_EQ(refreshWith("anything").status, 400);

    // The access token is sent as the hint, and the request log must show exactly one end-session
    // call carrying it.
    const WireResponse ended = Send("GET", "/connect/endsession?id_token_hint=" + access);
    EXPECT_EQ(ended.status, 200);
    const auto endSessions = server_.RequestsMatching({"GET", "/connect/endsession"});
    ASSERT_EQ(endSessions.size(), 1u);
    EXPECT_EQ(endSessions[0].QueryParam("id_token_hint"), access);
}

}  // namespace
}  // namespace vessik::cloud::testing
