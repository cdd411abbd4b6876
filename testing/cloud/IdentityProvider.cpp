/*
 * Acts as a small OAuth 2.0 and OpenID Connect authorization server for tests. It runs the
 * authorization-code flow with S256 PKCE, rotates refresh tokens, and serves a discovery document
 * plus the signed-out and signed-in pages. Authorize checks the registered client and redirect
 * address, then stores a one-use code bound to the code challenge. Token redeems that code or a
 * refresh token, and IssueTokens records new access and refresh tokens, which UserOfAccessToken
 * and IsRefreshTokenValid later look up. The client, codes, tokens, lifetime, signed-in user and
 * decline settings are all shared state guarded by mutex_.
 */
#include "IdentityProvider.hpp"

#include <ctime>

#include <rapidjson/document.h>

#include "JsonHelpers.hpp"
#include "TextCoding.hpp"

namespace vessik::cloud {

namespace {

// A code expires five minutes after Authorize issues it; Token erases the code before it checks
// expiry, so redeeming an expired code still uses it up.
constexpr auto kCodeLifetime = std::chrono::minutes(5);

// `error` goes in through StringRef, which does not copy it, so it must outlive the document;
// every caller here passes a string literal.
CloudResponse OAuthError(int status, const char* error, std::string_view description) {
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& a = doc.GetAllocator();
    doc.AddMember("error", rapidjson::StringRef(error), a);
    doc.AddMember("error_description", json::Text(description, a), a);
    CloudResponse response = CloudResponse::Json(status, json::ToText(doc));
    response.headers.push_back({"Cache-Control", "no-store"});
    return response;
}

// The parameters of a request, one value each; nothing when a name is repeated (which
// OAuth forbids).
std::optional<std::map<std::string, std::string, std::less<>>> SingleValued(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
    // The transparent std::less<> lets find take a string_view without building a string, as
    // ValueOf does. For "a=1&a=2" the second emplace fails, so the result is nullopt.
    std::map<std::string, std::string, std::less<>> map;
    for (const auto& [name, value] : pairs)
        if (!map.emplace(name, value).second) return std::nullopt;
    return map;
}

// A missing name yields an empty string, so an absent parameter compares equal to an empty one; a
// missing client_id therefore matches only when the registered clientId is empty.
std::string ValueOf(const std::map<std::string, std::string, std::less<>>& map,
                    std::string_view name) {
    const auto it = map.find(name);
    return it == map.end() ? std::string{} : it->second;
}

// Accepts the unpadded base64url alphabet only; empty text passes, so callers must check the
// length themselves.
bool IsBase64Url(std::string_view text) {
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_'))
            return false;
    return true;
}

// A code verifier as RFC 7636 allows it: 43 to 128 unreserved characters.
bool IsVerifier(std::string_view text) {
    // Beyond the base64url alphabet, '.' and '~' are also allowed here.
    if (text.size() < 43 || text.size() > 128) return false;
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.' || c == '_' || c == '~'))
            return false;
    return true;
}

}  // namespace

// Each setter and getter takes mutex_, so it can run while requests are handled on another thread.
void IdentityProvider::SetClient(OAuthClient client) {
    std::lock_guard lock(mutex_);
    client_ = std::move(client);
}

OAuthClient IdentityProvider::Client() const {
    std::lock_guard lock(mutex_);
    return client_;
}

void IdentityProvider::SetAccessTokenLifetime(std::chrono::seconds lifetime) {
    std::lock_guard lock(mutex_);
    lifetime_ = lifetime;
}

void IdentityProvider::SetSignedInUser(std::int32_t userId) {
    std::lock_guard lock(mutex_);
    signedInUser_ = userId;
}

// Issues tokens for the current signed-in user without the code flow, with a fixed scope; the
// refresh token works with Token's refresh grant like any other.
TokenPair IdentityProvider::Mint() {
    std::lock_guard lock(mutex_);
    TokenPair pair{RandomToken(32), RandomToken(32)};
    access_[pair.accessToken] = {signedInUser_, Clock::now() + lifetime_};
    refresh_[pair.refreshToken] = {"openid offline_access", signedInUser_};
    return pair;
}

std::optional<std::int32_t> IdentityProvider::UserOfAccessToken(std::string_view token) const {
    std::lock_guard lock(mutex_);
    const auto it = access_.find(token);
    // A token is dead from the instant `expires` is reached, so a zero lifetime makes every new
    // access token invalid at once.
    if (it == access_.end() || Clock::now() >= it->second.expires) return std::nullopt;
    return it->second.userId;
}

// Refresh tokens carry no expiry; each stays valid until it is used once or RevokeTokens runs.
bool IdentityProvider::IsRefreshTokenValid(std::string_view token) const {
    std::lock_guard lock(mutex_);
    return refresh_.find(token) != refresh_.end();
}

// Only tokens are cleared; outstanding authorization codes in codes_ can still be redeemed
// afterwards.
void IdentityProvider::RevokeTokens() {
    std::lock_guard lock(mutex_);
    access_.clear();
    refresh_.clear();
}

// A non-empty error makes Authorize redirect with that error instead of a code; setting an empty
// error restores normal answers.
void IdentityProvider::DeclineAuthorizations(std::string error, std::string description) {
    std::lock_guard lock(mutex_);
    declineError_ = std::move(error);
    declineDescription_ = std::move(description);
}

// No lock is needed because only baseUrl and constants are read. The advertised S256 method and
// "none" signing algorithm match what Authorize and IssueTokens do.
CloudResponse IdentityProvider::Discovery(const std::string& baseUrl) const {
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& a = doc.GetAllocator();
    auto text = [&](const char* key, const std::string& value) {
        doc.AddMember(rapidjson::StringRef(key), json::Text(value, a), a);
    };
    auto list = [&](const char* key, std::initializer_list<const char*> values) {
        rapidjson::Value array(rapidjson::kArrayType);
        for (const char* v : values) array.PushBack(rapidjson::StringRef(v), a);
        doc.AddMember(rapidjson::StringRef(key), array, a);
    };
    text("issuer", baseUrl);
    text("authorization_endpoint", baseUrl + std::string(kAuthorizePath));
    text("token_endpoint", baseUrl + std::string(kTokenPath));
    text("end_session_endpoint", baseUrl + std::string(kEndSessionPath));
    list("grant_types_supported", {"authorization_code", "refresh_token"});
    list("response_types_supported", {"code"});
    list("subject_types_supported", {"public"});
    list("id_token_signing_alg_values_supported", {"none"});
    list("response_modes_supported", {"query"});
    list("token_endpoint_auth_methods_supported", {"client_secret_post"});
    list("scopes_supported", {"openid", "offline_access"});
    list("code_challenge_methods_supported", {"S256"});
    doc.AddMember("claims_parameter_supported", false, a);
    doc.AddMember("request_parameter_supported", false, a);
    doc.AddMember("request_uri_parameter_supported", false, a);
    doc.AddMember("tls_client_certificate_bound_access_tokens", false, a);
    return CloudResponse::Json(200, json::ToText(doc));
}

// Every failure is answered directly with an error status and is never redirected. client_id and
// redirect_uri are checked first, so no request ever reaches the redirect step with an
// unregistered address.
CloudResponse IdentityProvider::Authorize(const LoggedRequest& request) {
    if (request.method != "GET") return OAuthError(405, "invalid_request", "use GET");
    const auto params = SingleValued(request.QueryParams());
    if (!params) return OAuthError(400, "invalid_request", "a parameter is repeated");
    std::lock_guard lock(mutex_);
    // Never redirect to an address the client did not register.
    if (ValueOf(*params, "client_id") != client_.clientId)
        return OAuthError(400, "unauthorized_client", "unknown client_id");
    const std::string redirectUri = ValueOf(*params, "redirect_uri");
    if (redirectUri != client_.redirectUri)
        return OAuthError(400, "invalid_request", "redirect_uri is not registered");
    if (ValueOf(*params, "response_type") != "code")
        return OAuthError(400, "unsupported_response_type", "response_type must be code");
    if (ValueOf(*params, "code_challenge_method") != "S256")
        return OAuthError(400, "invalid_request", "code_challenge_method must be S256");
    const std::string challenge = ValueOf(*params, "code_challenge");
    // 43 characters is the unpadded base64url length of a 32-byte SHA-256 digest.
    if (challenge.size() != 43 || !IsBase64Url(challenge))
        return OAuthError(400, "invalid_request", "code_challenge must be an S256 challenge");

    std::string location = redirectUri;
    location += redirectUri.find('?') == std::string::npos ? '?' : '&';
    if (!declineError_.empty()) {
        // The user declined: an error for the client and no code (RFC 6749, 4.1.2.1).
        location += "error=" + PercentEncode(declineError_);
        if (!declineDescription_.empty())
            location += "&error_description=" + PercentEncode(declineDescription_);
    } else {
        const std::string code = RandomToken(32);
        // The requested scope is stored exactly as given (empty if absent) and comes back from
        // Token unchanged.
        codes_[code] = {redirectUri, challenge, ValueOf(*params, "scope"), signedInUser_,
                        Clock::now() + kCodeLifetime};
        location += "code=" + PercentEncode(code);
    }
    // state is echoed whenever present, even when empty, so "state=" yields "&state=".
    if (const auto it = params->find("state"); it != params->end())
        location += "&state=" + PercentEncode(it->second);
    // session_state is added only to a success redirect, never alongside an error.
    if (declineError_.empty()) location += "&session_state=" + PercentEncode(RandomToken(16));

    // The body is empty; the Location header carries the whole answer.
    CloudResponse response = CloudResponse::Text(302, "", "text/plain");
    response.headers.push_back({"Location", location});
    response.headers.push_back({"Cache-Control", "no-store"});
    return response;
}

CloudResponse IdentityProvider::Token(const LoggedRequest& request, const std::string& baseUrl) {
    if (request.method != "POST") return OAuthError(405, "invalid_request", "use POST");
    const std::string contentType = ToLower(request.Header("Content-Type").value_or(""));
    if (!contentType.starts_with("application/x-www-form-urlencoded"))
        return OAuthError(400, "invalid_request", "the body must be form-encoded");
    // Parameters are checked in this order: method, content type, repeated names, client_id, then
    // a client_secret if one was sent.
    const auto form = SingleValued(ParseFormEncoded(request.body));
    if (!form) return OAuthError(400, "invalid_request", "a parameter is repeated");
    const std::string grant = ValueOf(*form, "grant_type");

    std::lock_guard lock(mutex_);
    if (ValueOf(*form, "client_id") != client_.clientId)
        return OAuthError(400, "invalid_client", "unknown client");
    const auto secret = form->find("client_secret");
    if (secret != form->end() && secret->second != client_.clientSecret)
        return OAuthError(400, "invalid_client", "wrong client secret");

    if (grant == "authorization_code") {
        // The secret is optional for the refresh grant but required here unless the registered
        // secret is empty; a wrong secret already failed above.
        if (secret == form->end() && !client_.clientSecret.empty())
            return OAuthError(400, "invalid_client", "client_secret is required");
        const auto it = codes_.find(ValueOf(*form, "code"));
        if (it == codes_.end()) return OAuthError(400, "invalid_grant", "unknown or used code");
        const Code code = it->second;
        // The code is erased before the expiry, redirect and verifier checks, so a failed attempt
        // also uses it up.
        codes_.erase(it);  // one use, whatever comes of it
        if (Clock::now() >= code.expires)
            return OAuthError(400, "invalid_grant", "the code has expired");
        if (ValueOf(*form, "redirect_uri") != code.redirectUri)
            return OAuthError(400, "invalid_grant", "redirect_uri differs from the authorization");
        const std::string verifier = ValueOf(*form, "code_verifier");
        // The verifier's shape is checked first, and then its S256 challenge is compared with the
        // one stored at Authorize.
        if (!IsVerifier(verifier) || S256Challenge(verifier) != code.challenge)
            return OAuthError(400, "invalid_grant", "code_verifier does not match");
        return IssueTokens(code.userId, code.scope, baseUrl);
    }
    if (grant == "refresh_token") {
        const auto it = refresh_.find(ValueOf(*form, "refresh_token"));
        if (it == refresh_.end())
            return OAuthError(400, "invalid_grant", "unknown or used refresh token");
        const Refresh refresh = it->second;
        // Access tokens issued earlier stay valid until they expire; only the old refresh token
        // stops working.
        refresh_.erase(it);  // rotation: a refresh token works once
        return IssueTokens(refresh.userId, refresh.scope, baseUrl);
    }
    // A missing grant_type is reported as invalid_request, while any other unknown grant is
    // reported as unsupported_grant_type.
    if (grant.empty()) return OAuthError(400, "invalid_request", "grant_type is missing");
    return OAuthError(400, "unsupported_grant_type", "unsupported grant_type");
}

// Token calls this with mutex_ already held; it reads client_ and lifetime_ and writes access_ and
// refresh_ without locking again.
CloudResponse IdentityProvider::IssueTokens(std::int32_t userId, const std::string& scope,
                                            const std::string& baseUrl) {
    const std::string accessToken = RandomToken(32);
    const std::string refreshToken = RandomToken(32);
    access_[accessToken] = {userId, Clock::now() + lifetime_};
    refresh_[refreshToken] = {scope, userId};

    // iat and exp use wall-clock seconds, whereas access-token expiry uses Clock; with a 3600 s
    // lifetime, exp = iat + 3600, matching expires_in.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    rapidjson::Document claims(rapidjson::kObjectType);
    auto& ca = claims.GetAllocator();
    claims.AddMember("iss", json::Text(baseUrl, ca), ca);
    claims.AddMember("sub", json::Text(std::to_string(userId), ca), ca);
    claims.AddMember("aud", json::Text(client_.clientId, ca), ca);
    claims.AddMember("iat", now, ca);
    claims.AddMember("exp", now + lifetime_.count(), ca);
    // An unsigned token in the JWT form; nothing in the system checks its signature.
    const std::string idToken = Base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." +
                                Base64UrlEncode(json::ToText(claims)) + ".";

    rapidjson::Document doc(rapidjson::kObjectType);
    auto& a = doc.GetAllocator();
    doc.AddMember("access_token", json::Text(accessToken, a), a);
    doc.AddMember("expires_in", static_cast<std::int64_t>(lifetime_.count()), a);
    doc.AddMember("token_type", "Bearer", a);
    doc.AddMember("refresh_token", json::Text(refreshToken, a), a);
    doc.AddMember("scope", json::Text(scope, a), a);
    doc.AddMember("id_token", json::Text(idToken, a), a);
    CloudResponse response = CloudResponse::Json(200, json::ToText(doc));
    response.headers.push_back({"Cache-Control", "no-store"});
    response.headers.push_back({"Pragma", "no-cache"});
    return response;
}

CloudResponse IdentityProvider::EndSession(const LoggedRequest& request) {
    // Sign-out changes no state here: tokens and codes stay valid, and query parameters are
    // ignored.
    if (request.method != "GET") return OAuthError(405, "invalid_request", "use GET");
    return CloudResponse::Text(200,
                               "<!DOCTYPE html><html><head><title>Signed "
                               "out</title></head><body>Signed out.</body></html>",
                               "text/html; charset=utf-8");
}

// A plain page; its query ("ui_locales") changes nothing here.
CloudResponse IdentityProvider::LoggedIn(const LoggedRequest& request) const {
    // Only GET is answered; any other method gets the same 405 OAuth error as the other endpoints.
    if (request.method != "GET") return OAuthError(405, "invalid_request", "use GET");
    return CloudResponse::Text(200,
                               "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                               "<title>Signed in</title></head><body><h1>Signed in</h1><p>You "
                               "are signed in. You can close this page.</p></body></html>",
                               "text/html; charset=utf-8");
}

}  // namespace vessik::cloud
