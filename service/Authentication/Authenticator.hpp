#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "Authentication/AuthToken.hpp"
#include "Authentication/OAuthConfig.hpp"
#include "Authentication/TokenResponse.hpp"
#include "Authentication/WellKnow.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/HashTable.hpp"
#include "GSRoot/UniString.hpp"
#include "InputOutput/URI.hpp"

namespace mirlec::authentication {

// Form parameters of a token request, in the order added.
using FormParameters = GS::HashTable<GS::UniString, GS::Array<GS::UniString>>;

// The answer of a token request: the HTTP status (-1 when the exchange failed) and the parsed
// answer body, present whatever the status.
struct TokenRequestResult {
    Int32 status = -1;
    std::optional<models::requests::tokenResponse> answer;
    // Why the request brought no answer of status 200, as the user can read it (the provider's
    // error code and description when it gave them); empty on status 200.
    std::string failure;
};

// The answer of a metadata request, likewise.
struct WellKnownResult {
    Int32 status = -1;
    std::optional<models::requests::wellKnow> metadata;
    std::string failure;  // what went wrong when the exchange failed (status -1)
};

// The parameters the browser's redirect brought back (empty when absent). A provider that gives
// no code says why in `error` and, optionally, `errorDescription` (RFC 6749, 4.1.2.1).
struct RedirectParameters {
    GS::UniString code;
    GS::UniString state;
    GS::UniString sessionState;
    GS::UniString error;
    GS::UniString errorDescription;
};

// What a redirect came to.
enum class RedirectOutcome {
    LoggedIn,    // it completed the pending login: a new token is held
    Failed,      // it was the pending login's and brought no token; that login has ended
    NotAwaited,  // it carries a state or a code, but of no login the add-on waits for
    // Likewise, while no login waits and a token is held: the add-on is signed in already and
    // nothing needs doing.
    AlreadySignedIn,
    NoParameters,  // it carries neither (a browser asking for its page icon, say)
};

// The login with the authorization code grant and PKCE (S256) against the identity provider,
// and the token store.
//
// The main thread (start-up, menu, service requests), the loopback server thread (the code
// exchange after the redirect) and the image-editor worker (service requests) all use the one
// instance. One lock guards the metadata, the settings, the held token and the pending login;
// it is never held during a network exchange. Only one refresh runs at a time: a caller that
// finds the token expired while another refreshes it waits for that refresh's result.
class Authenticator {
public:
    static std::shared_ptr<Authenticator> GetInstance();

    // Keeps the settings and loads the provider metadata. Raises GS::GSException -7003 when the
    // metadata cannot be loaded (also when the request cannot even be made, for instance for
    // an extra certificate authority file that cannot be read) or lacks the authorization or
    // token endpoint; the metadata held before stays then.
    void Configure(const oauthConfig& settings);

    // Why the last Configure could not load the metadata, as the user can read it (for
    // instance "the identity provider's certificate is not trusted (self-signed certificate)");
    // empty when it loaded or none was tried.
    std::string MetadataFailure() const;

    // One GET of the discovery document (with a bearer token when one is given).
    WellKnownResult GetWellKnown(const IO::URI::URI& address,
                                 const GS::UniString* bearerToken) const;

    // Starts a new login: a new state and code verifier replace the pending ones. Answers the
    // authorization address to open in the browser, or an empty text when not configured.
    GS::UniString GetAuthorizationUrl();

    // The browser's redirect, its parameters decoded by whoever received it. A state that
    // matches the pending login (letter case counts) uses that login up, whatever comes of it;
    // its code is exchanged, and nothing is when it brings no code (the provider's error, say).
    // Any other redirect changes nothing. `failure`, when given, is set to why the pending
    // login's redirect brought no token (Failed), and is empty otherwise; the provider's texts
    // in it have their control characters shown as escapes ("\x00"), so it holds none.
    RedirectOutcome HandleRedirect(const RedirectParameters& redirect,
                                   std::string* failure = nullptr);

    // The token for an authorization code, or nothing when the provider does not give one;
    // then `failure`, when given, says why (never with the code, verifier, secret or a token;
    // control characters escaped as for HandleRedirect).
    std::optional<AuthToken> ExchangeCode(const GS::UniString& code,
                                          const GS::UniString& codeVerifier,
                                          const GS::UniString& sessionState,
                                          std::string* failure = nullptr);

    // One form POST to the token endpoint.
    TokenRequestResult PostTokenRequest(const IO::URI::URI& endpoint, const FormParameters& form,
                                        const GS::UniString* bearerToken) const;

    // A copy of the held token, refreshed first when it has expired (a refused refresh drops
    // it); nothing when no token is held.
    std::optional<AuthToken> GetToken();

    // A new token for the current one's refresh token, or nothing when the provider refuses.
    std::optional<AuthToken> RefreshToken(const AuthToken& current);

    // Forgets the held token; a refresh still in flight does not bring it back.
    void DropToken();

    // ---- Tests
    // Holds `token` (or none) as if a login had brought it.
    void SetTokenForTesting(std::optional<AuthToken> token);
    // How many callers wait for a refresh in flight.
    std::size_t RefreshWaitersForTesting() const;
    // Back to the state of a new instance.
    void ResetForTesting();

private:
    // The parts of the settings and metadata one exchange needs, copied under the lock.
    struct Snapshot {
        GS::UniString authorizationEndpoint;
        GS::UniString tokenEndpoint;
        GS::UniString clientId;
        std::optional<GS::UniString> clientSecret;
        GS::UniString redirectAddress;
        GS::UniString scopeText;
    };
    Snapshot TakeSnapshot() const;                       // the caller holds `mutex`
    void StoreToken(std::optional<AuthToken> newToken);  // the caller holds `mutex`

    mutable std::mutex mutex;
    std::condition_variable refreshFinished;

    std::optional<models::requests::wellKnow> metadata;
    std::string metadataFailure;
    std::optional<AuthToken> token;
    oauthConfig settings;
    std::optional<GS::UniString> codeVerifier;
    std::optional<GS::UniString> pendingState;

    // Counts the changes of `token`, so a refresh can tell whether the token it started from
    // is still the held one when it ends.
    UInt64 tokenGeneration = 0;
    bool refreshing = false;
    std::size_t refreshWaiters = 0;
};

}  // namespace mirlec::authentication

// Whether a token is held (an expired one is refreshed first).
bool IsLoggedIn();
