#include "Authentication/Authenticator.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "Authentication/Pkce.hpp"
#include "Authentication/TokenError.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/TimeFunctions.hpp"
#include "Https/HttpsRequest.hpp"
#include "Json/Serialization.hpp"
#include "Shared/Singleton.hpp"

namespace mirlec::authentication {

namespace {

using models::requests::tokenError;
using models::requests::tokenResponse;
using models::requests::wellKnow;

constexpr GSErrCode metadataErrorCode = -7003;
constexpr const char* metadataErrorMessage =
    "Failed to retrieve authentication information, oauth2 well known.. ";

// The host text an HTTPS request goes to: the address's host, with its port when it names one.
std::string HostText(const IO::URI::URI& address) {
    if (!address.IsValid()) return {};
    std::string host = address.GetHost().ToUtf8();
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    if (address.GetPort() != 0) host += ":" + std::to_string(address.GetPort());
    return host;
}

// The address a request to `address` tries: its host and port (443 when it names none).
std::string AddressTried(const IO::URI::URI& address) {
    const std::string host = HostText(address);
    return address.IsValid() && address.GetPort() == 0 ? host + ":443" : host;
}

// The host clock is 32 bits wide and counts on from 0 past its last second. Times on it are
// compared by their distance, a signed 32-bit difference, so the comparison holds across the wrap
// (as it does for any two times less than 68 years apart).
Int32 ClockDistance(UInt32 from, UInt32 to) {
    return static_cast<Int32>(to - from);
}

// The host time the access token stops being used: now plus its lifetime (a missing lifetime
// counts as 0), as 32-bit clock arithmetic adds them.
Int32 ValidityOf(const tokenResponse& answer) {
    const UInt32 now = static_cast<UInt32>(TIGetTime());
    return static_cast<Int32>(now + static_cast<UInt32>(answer.expires_in.ValueOr(0)));
}

// The token of a 200 answer; an answer without an access token gives none. A refresh answer
// without a new refresh token keeps the one it was made with. `failure`, when given, learns why
// there is none.
std::optional<AuthToken> TokenOf(const TokenRequestResult& result,
                                 const std::optional<GS::UniString>& previousRefreshToken,
                                 std::string* failure = nullptr) {
    const auto none = [&](std::string why) {
        if (failure != nullptr) *failure = std::move(why);
        return std::nullopt;
    };
    if (result.status != 200) return none(result.failure);
    if (!result.answer) return none("the identity provider's answer holds no access token");
    const tokenResponse& answer = *result.answer;
    if (!answer.access_token.HasValue() || answer.access_token.Get().IsEmpty())
        return none("the identity provider's answer holds no access token");
    AuthToken token;
    token.bearerToken.Set(answer.access_token.Get());
    if (answer.refresh_token.HasValue()) {
        token.refreshToken.Set(answer.refresh_token.Get());
    } else if (previousRefreshToken) {
        token.refreshToken.Set(*previousRefreshToken);
    }
    token.validity.Set(ValidityOf(answer));
    return token;
}

// Used only while the clock is before its validity.
bool IsUnexpired(const AuthToken& token) {
    return token.validity.HasValue() &&
           ClockDistance(static_cast<UInt32>(TIGetTime()),
                         static_cast<UInt32>(token.validity.Get())) > 0;
}

// The cause of a failed exchange with the provider at `tried` in the words of its user, from the
// client's error text: the provider's certificate, a refused connection (naming the address
// tried), a time-out, an unknown host.
std::string ExchangeFailure(const std::string& error, const std::string& tried) {
    auto has = [&error](const char* text) { return error.find(text) != std::string::npos; };
    auto reason = [&error] {
        const std::size_t open = error.rfind(" (");
        if (open == std::string::npos || !error.ends_with(")")) return std::string();
        const std::string text = error.substr(open + 1);
        return text == "(SSL routines)" ? std::string() : text;
    };
    if (has("ssl handshake") && has("certificate")) {
        const std::string why = reason();
        return "the identity provider's certificate is not trusted" +
               (why.empty() ? std::string() : " " + why);
    }
    if (has("timed out") || has("Timeout") || has("timeout"))
        return "the identity provider did not answer in time";
    if (has("refused")) return "the identity provider at " + tried + " refused the connection";
    if (has("resolve")) return "the identity provider's address could not be found";
    if (has("ssl handshake")) return "the secure connection to the identity provider failed";
    return "the identity provider at " + tried + " could not be reached";
}

// Why a metadata answer cannot be used.
std::string MetadataFailureOf(const WellKnownResult& result, const IO::URI::URI& address) {
    if (result.status == -1) return ExchangeFailure(result.failure, AddressTried(address));
    if (result.status != 200)
        return "the identity provider answered with HTTP status " + std::to_string(result.status);
    return "the identity provider's answer is not its metadata document";
}

// A text of the provider's (its error code or description) as the user reads it in a report or
// on a page: every control character shown as an escape ("\x00", "\x0a", "\x7f", "\u0085"), so
// none cuts the text short, breaks its line or moves the cursor, and the rest as it came.
std::string Shown(const std::string& text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) {
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0xf];
        } else if (byte == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080 to U+009F, the second control block, in UTF-8.
            const auto low = static_cast<unsigned char>(text[++i]);
            shown += "\\u00";
            shown += digits[low >> 4];
            shown += digits[low & 0xf];
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

// Why the token endpoint refused a request: its error code and description (RFC 6749, 5.2) when
// the answer carries them, else the status.
std::string RefusalOf(Int32 status, const std::string& body) {
    const tokenError refusal = Mirlec::Json::Deserialize<tokenError>(GS::UniString(body, CC_UTF8));
    const std::string code = Shown(refusal.error.ValueOr({}).ToUtf8());
    if (code.empty())
        return "the identity provider answered with HTTP status " + std::to_string(status);
    const std::string description = Shown(refusal.error_description.ValueOr({}).ToUtf8());
    return "the identity provider refused the sign-in (" + code +
           (description.empty() ? std::string() : ": " + description) + ")";
}

// Why the authorization endpoint sent the browser back without a code (the user declined, or
// the provider refused the request): its error code and description.
std::string AuthorizationRefusalOf(const RedirectParameters& redirect) {
    const std::string description = Shown(redirect.errorDescription.ToUtf8());
    return "the identity provider ended the sign-in (" + Shown(redirect.error.ToUtf8()) +
           (description.empty() ? std::string() : ": " + description) + ")";
}

bool HasEndpoints(const wellKnow& metadata) {
    return !metadata.authorization_endpoint.ValueOr({}).IsEmpty() &&
           !metadata.token_endpoint.ValueOr({}).IsEmpty();
}

void AddParameter(FormParameters& form, const char* name, const GS::UniString& value) {
    GS::Array<GS::UniString> values;
    values.Push(value);
    form.Add(GS::UniString(name), values);
}

}  // namespace

std::shared_ptr<Authenticator> Authenticator::GetInstance() {
    return shared::Singleton<Authenticator>::Get();
}

Authenticator::Snapshot Authenticator::TakeSnapshot() const {
    Snapshot snapshot;
    if (metadata) {
        snapshot.authorizationEndpoint = metadata->authorization_endpoint.ValueOr({});
        snapshot.tokenEndpoint = metadata->token_endpoint.ValueOr({});
    }
    snapshot.clientId = settings.clientId.ValueOr({});
    snapshot.clientSecret = settings.clientSecret.AsOptional();
    snapshot.redirectAddress =
        "http://127.0.0.1:" + GS::UniString(std::to_string(settings.loopbackPort.ValueOr(0)));
    for (const GS::UniString& scope : settings.scopes) {
        if (!snapshot.scopeText.IsEmpty()) snapshot.scopeText += " ";
        snapshot.scopeText += scope;
    }
    return snapshot;
}

void Authenticator::StoreToken(std::optional<AuthToken> newToken) {
    token = std::move(newToken);
    ++tokenGeneration;
}

void Authenticator::Configure(const oauthConfig& given) {
    {
        std::lock_guard lock(mutex);
        settings = given;
    }
    const IO::URI::URI address(given.oAuthEndpoint.ValueOr({}));
    WellKnownResult result;
    std::string failure;
    try {
        result = GetWellKnown(address, nullptr);
        if (result.status != 200 || !result.metadata || !HasEndpoints(*result.metadata))
            failure = MetadataFailureOf(result, address);
    } catch (const GS::GSException& e) {
        // The request could not even be made (the extra certificate authority file cannot be
        // loaded, say): the exception's text is the cause the user must fix.
        failure = e.GetMessage().ToUtf8();
        if (failure.empty()) failure = "the identity provider could not be reached";
    }
    if (!failure.empty()) {
        {
            std::lock_guard lock(mutex);
            metadataFailure = failure;
        }
        throw GS::GSException(metadataErrorMessage, metadataErrorCode);
    }
    std::lock_guard lock(mutex);
    metadata = std::move(result.metadata);
    metadataFailure.clear();
}

std::string Authenticator::MetadataFailure() const {
    std::lock_guard lock(mutex);
    return metadataFailure;
}

WellKnownResult Authenticator::GetWellKnown(const IO::URI::URI& address,
                                            const GS::UniString* bearerToken) const {
    HttpsRequest request(HostText(address), address.GetRequestTarget().ToUtf8(), "443", 11);
    if (bearerToken != nullptr)
        request.AddHeader("Authorization", "Bearer " + bearerToken->ToUtf8());
    const HttpsGetResult answer = request.Get();
    if (answer.status == -1) return {answer.status, std::nullopt, answer.body};
    return {answer.status, ParseWellKnow(GS::UniString(answer.body, CC_UTF8)), {}};
}

GS::UniString Authenticator::GetAuthorizationUrl() {
    const GS::UniString state = GS::Guid::Generate().ToUniString();
    const std::string verifier = GenerateCodeVerifier(32);
    const std::string challenge = Base64UrlEncode(ComputeSha256(verifier));

    Snapshot snapshot;
    {
        std::lock_guard lock(mutex);
        if (!metadata) return {};
        pendingState = state;
        codeVerifier = GS::UniString(verifier);
        snapshot = TakeSnapshot();
    }

    IO::URI::URI address(snapshot.authorizationEndpoint);
    address.AddQueryParameterValue("response_type", "code");
    address.AddQueryParameterValue("scope", snapshot.scopeText);
    address.AddQueryParameterValue("redirect_uri", snapshot.redirectAddress);
    address.AddQueryParameterValue("client_id", snapshot.clientId);
    address.AddQueryParameterValue("state", state);
    address.AddQueryParameterValue("code_challenge", GS::UniString(challenge));
    address.AddQueryParameterValue("code_challenge_method", "S256");
    return address.ToString();
}

RedirectOutcome Authenticator::HandleRedirect(const RedirectParameters& redirect,
                                              std::string* failure) {
    if (failure != nullptr) failure->clear();
    GS::UniString verifier;
    {
        std::lock_guard lock(mutex);
        if (!pendingState || redirect.state != *pendingState) {
            if (redirect.state.IsEmpty() && redirect.code.IsEmpty())
                return RedirectOutcome::NoParameters;
            // Nothing waits and a token is held: most likely the tab of the login that brought
            // it, reloaded or gone back to.
            return !pendingState && token ? RedirectOutcome::AlreadySignedIn
                                          : RedirectOutcome::NotAwaited;
        }
        // One redirect per login: a replayed or late one finds nothing pending.
        verifier = codeVerifier.value_or(GS::UniString());
        pendingState.reset();
        codeVerifier.reset();
    }

    const auto failed = [failure](std::string why) {
        if (failure != nullptr) *failure = std::move(why);
        return RedirectOutcome::Failed;
    };
    if (!redirect.error.IsEmpty()) return failed(AuthorizationRefusalOf(redirect));
    // Without a code there is nothing to exchange: the provider would only refuse it.
    if (redirect.code.IsEmpty())
        return failed("the identity provider sent the browser back without an authorization code");

    std::optional<AuthToken> newToken =
        ExchangeCode(redirect.code, verifier, redirect.sessionState, failure);
    if (!newToken) return RedirectOutcome::Failed;
    std::lock_guard lock(mutex);
    StoreToken(std::move(newToken));
    return RedirectOutcome::LoggedIn;
}

std::optional<AuthToken> Authenticator::ExchangeCode(const GS::UniString& code,
                                                     const GS::UniString& verifier,
                                                     const GS::UniString& /*sessionState*/,
                                                     std::string* failure) {
    Snapshot snapshot;
    {
        std::lock_guard lock(mutex);
        snapshot = TakeSnapshot();
    }
    FormParameters form;
    AddParameter(form, "code", code);
    AddParameter(form, "client_id", snapshot.clientId);
    if (snapshot.clientSecret) AddParameter(form, "client_secret", *snapshot.clientSecret);
    AddParameter(form, "redirect_uri", snapshot.redirectAddress);
    AddParameter(form, "grant_type", "authorization_code");
    AddParameter(form, "code_verifier", verifier);
    return TokenOf(PostTokenRequest(IO::URI::URI(snapshot.tokenEndpoint), form, nullptr),
                   std::nullopt, failure);
}

TokenRequestResult Authenticator::PostTokenRequest(const IO::URI::URI& endpoint,
                                                   const FormParameters& form,
                                                   const GS::UniString* bearerToken) const {
    HttpsRequest request(HostText(endpoint), endpoint.GetRequestTarget().ToUtf8(), "443", 11);
    if (bearerToken != nullptr)
        request.AddHeader("Authorization", "Bearer " + bearerToken->ToUtf8());
    IO::URI::URI body;
    for (const auto& [name, values] : form)
        body.AddQueryParameterValue(name, values.IsEmpty() ? GS::UniString() : values[0]);
    request.AddHeader("Content-Type", "application/x-www-form-urlencoded");
    request.AddHeader("Accept", "*/*");
    const HttpsResult answer = request.Post(body.GetQuery().ToUtf8());
    TokenRequestResult result{
        answer.status,
        Mirlec::Json::Deserialize<tokenResponse>(GS::UniString(answer.body, CC_UTF8)),
        {}};
    if (answer.status == -1) {
        result.failure = ExchangeFailure(answer.body, AddressTried(endpoint));
    } else if (answer.status != 200) {
        result.failure = RefusalOf(answer.status, answer.body);
    }
    return result;
}

std::optional<AuthToken> Authenticator::GetToken() {
    std::unique_lock lock(mutex);
    if (!token) return std::nullopt;
    if (IsUnexpired(*token)) return token;
    if (refreshing) {
        // Someone refreshes this token already: take what that refresh brings.
        ++refreshWaiters;
        refreshFinished.wait(lock, [this] { return !refreshing; });
        --refreshWaiters;
        return token;
    }

    refreshing = true;
    const AuthToken current = *token;
    const UInt64 generation = tokenGeneration;
    lock.unlock();

    std::optional<AuthToken> renewed;
    try {
        renewed = RefreshToken(current);
    } catch (...) {
        lock.lock();
        refreshing = false;
        refreshFinished.notify_all();
        throw;
    }

    lock.lock();
    // A login or logout meanwhile decided the held token; the refresh does not overrule it.
    if (generation == tokenGeneration) StoreToken(std::move(renewed));
    refreshing = false;
    refreshFinished.notify_all();
    return token;
}

std::optional<AuthToken> Authenticator::RefreshToken(const AuthToken& current) {
    Snapshot snapshot;
    {
        std::lock_guard lock(mutex);
        snapshot = TakeSnapshot();
    }
    // Neither the client secret nor the redirect address goes with a refresh.
    FormParameters form;
    AddParameter(form, "refresh_token", current.refreshToken.ValueOr({}));
    AddParameter(form, "client_id", snapshot.clientId);
    AddParameter(form, "grant_type", "refresh_token");
    return TokenOf(PostTokenRequest(IO::URI::URI(snapshot.tokenEndpoint), form, nullptr),
                   current.refreshToken.AsOptional());
}

void Authenticator::DropToken() {
    std::lock_guard lock(mutex);
    StoreToken(std::nullopt);
}

void Authenticator::SetTokenForTesting(std::optional<AuthToken> newToken) {
    std::lock_guard lock(mutex);
    StoreToken(std::move(newToken));
}

std::size_t Authenticator::RefreshWaitersForTesting() const {
    std::lock_guard lock(mutex);
    return refreshWaiters;
}

void Authenticator::ResetForTesting() {
    std::lock_guard lock(mutex);
    metadata.reset();
    metadataFailure.clear();
    StoreToken(std::nullopt);
    settings = oauthConfig();
    codeVerifier.reset();
    pendingState.reset();
}

}  // namespace mirlec::authentication

bool IsLoggedIn() {
    return mirlec::authentication::Authenticator::GetInstance()->GetToken().has_value();
}
