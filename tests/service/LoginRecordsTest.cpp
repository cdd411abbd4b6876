// The login's records and PKCE pieces, without sockets.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

#include "Authentication/AuthToken.hpp"
#include "Authentication/OAuthConfig.hpp"
#include "Authentication/Pkce.hpp"
#include "Authentication/TokenResponse.hpp"
#include "Authentication/WellKnow.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "Json/Serialization.hpp"

// Declared here so that posix_spawn can hand this test's own environment to the verifier child.
extern char** environ;

namespace {

using mirlec::authentication::oauthConfig;
using mirlec::authentication::models::requests::tokenResponse;
using mirlec::authentication::models::requests::wellKnow;

// Serializes the record into a fresh JSON object and returns its text; writeUnset decides whether
// absent members appear, written as null, as the unset case below shows.
std::string Written(const oauthConfig& config, bool writeUnset) {
    rapidjson::Document document(rapidjson::kObjectType);
    config.Write(document, document.GetAllocator(), writeUnset);
    Mirlec::Json::detail::TextMaker maker;
    document.Accept(maker.Writer());
    return maker.Text().ToUtf8();
}

// Copies each char as unsigned char, so bytes above 0x7F keep their value and embedded NULs are
// kept, since the length comes from the std::string rather than a terminator.
GS::Array<unsigned char> Bytes(const std::string& text) {
    GS::Array<unsigned char> bytes;
    for (const char c : text) bytes.Push(static_cast<unsigned char>(c));
    return bytes;
}

// True when every character is in the base64url alphabet, so '=' padding, '+' or '/' fail it; an
// empty text passes.
bool IsBase64UrlText(const std::string& text) {
    return text.find_first_not_of(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
           std::string::npos;
}

// The secret set in code must survive a Read of JSON that carries one, and must stay out of the
// written text whether or not unset members are written.
TEST(OAuthConfigTest, ClientSecretIsNeverReadNorWritten) {
    oauthConfig config;
    config.clientSecret.Set("kept");
    rapidjson::Document source;
    source.Parse(R"({"clientId":"id","clientSecret":"from-json","loopbackPort":6465,
                     "scopes":["a","b"],"hint":"h"})");
    config.Read(source);
    EXPECT_EQ(config.clientSecret.Get(), "kept");
    EXPECT_EQ(config.clientId.Get(), "id");
    EXPECT_EQ(config.loopbackPort.Get(), 6465u);
    EXPECT_EQ(config.scopes.GetSize(), 2u);

    EXPECT_EQ(Written(config, false),
              R"({"clientId":"id","loopbackPort":6465,"scopes":["a","b"],"hint":"h"})");
    EXPECT_EQ(Written(config, true).find("clientSecret"), std::string::npos);
}

TEST(OAuthConfigTest, LoopbackPortReadAndWritten) {
    struct Row {
        const char* json;
        bool set;
        UInt32 port;
    };
    // The rows bracket the signed 32-bit limit: 2147483647 is kept, while 2147483648 and
    // everything negative, null, textual or under a differently cased key leaves the port unset.
    const Row rows[] = {
        {R"({"loopbackPort":6465})", true, 6465u},
        {R"({"loopbackPort":0})", true, 0u},
        {R"({"loopbackPort":2147483647})", true, 2147483647u},
        // A port fits 32 signed bits, and none is negative.
        {R"({"loopbackPort":2147483648})", false, 0},
        {R"({"loopbackPort":4294967295})", false, 0},
        {R"({"loopbackPort":-1})", false, 0},  // no port: refused, as it would be written back
        {R"({"loopbackPort":-2147483648})", false, 0},
        {R"({"loopbackPort":4294967296})", false, 0},
        {R"({"loopbackPort":null})", false, 0},
        {R"({"loopbackPort":"6465"})", false, 0},
        {R"({"LoopbackPort":6465})", false, 0},  // the key exactly
    };
    // Each row reads into a fresh record, so a value kept from an earlier row cannot hide a
    // refusal.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        rapidjson::Document source;
        source.Parse(row.json);
        oauthConfig config;
        config.Read(source);
        EXPECT_EQ(config.loopbackPort.HasValue(), row.set);
        if (row.set) {
            EXPECT_EQ(config.loopbackPort.Get(), row.port);
        }
    }
    // A refused port leaves the rest of the record as it reads, and the text written for it
    // reads back the same.
    const auto config = Mirlec::Json::Deserialize<oauthConfig>(
        R"({"clientId":"id","loopbackPort":-1,"scopes":["a"],"hint":"h"})");
    // Only the port is dropped: clientId, scopes and hint still read, and the written text simply
    // omits the port rather than writing -1 back.
    EXPECT_FALSE(config.loopbackPort.HasValue());
    EXPECT_EQ(Written(config, false), R"({"clientId":"id","scopes":["a"],"hint":"h"})");

    // With writeUnset, each absent member is written as null, scopes as an empty array, in this
    // fixed key order, and clientSecret still never appears.
    oauthConfig unset;
    EXPECT_EQ(
        Written(unset, true),
        R"({"oAuthEndpoint":null,"clientId":null,"loopbackPort":null,"scopes":[],"hint":null})");
}

// TearDown removes all four deployment variables and then reloads, so that no test's settings leak
// into the next one.
class DeploymentEnvironment : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* name : {"VESSIK_IDENTITY_HOST", "VESSIK_CLIENT_ID", "VESSIK_CLIENT_SECRET",
                                 "VESSIK_LOOPBACK_PORT"})
            unsetenv(name);
        // The settings are taken in at Reload, not at each read, so without this the values set by
        // a test would stay in force after it.
        mirlec::services::configuration::DeploymentSettings::Reload();
    }
};

TEST_F(DeploymentEnvironment, PellaroSettingsComeFromTheDeployment) {
    setenv("VESSIK_IDENTITY_HOST", "id.example.test:8443", 1);
    setenv("VESSIK_CLIENT_ID", "0123456789abcdef0123456789abcdef", 1);
    setenv("VESSIK_CLIENT_SECRET", "s3cr3t", 1);
    setenv("VESSIK_LOOPBACK_PORT", "7001", 1);
    // The variables are set before Reload, because MakePellaroOAuthConfig sees only what the last
    // Reload took in.
    mirlec::services::configuration::DeploymentSettings::Reload();

    const oauthConfig config = MakePellaroOAuthConfig();
    EXPECT_EQ(config.oAuthEndpoint.Get(),
              "https://id.example.test:8443/.well-known/openid-configuration");
    EXPECT_EQ(config.clientId.Get(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(config.clientSecret.Get(), "s3cr3t");
    EXPECT_EQ(config.loopbackPort.Get(), 7001u);
    // The four scopes come in this fixed order, whatever the environment says.
    ASSERT_EQ(config.scopes.GetSize(), 4u);
    EXPECT_EQ(config.scopes[0], "Pellaro_Api");
    EXPECT_EQ(config.scopes[1], "offline_access");
    EXPECT_EQ(config.scopes[2], "openid");
    EXPECT_EQ(config.scopes[3], "FileManagement_Api");
    EXPECT_FALSE(config.hint.HasValue());
}

// This relies on the fixture having cleared the other variables; the port then falls back to 6465
// and the secret stays absent rather than defaulting.
TEST_F(DeploymentEnvironment, NoSecretIsBuiltIn) {
    unsetenv("VESSIK_CLIENT_SECRET");
    mirlec::services::configuration::DeploymentSettings::Reload();
    const oauthConfig config = MakePellaroOAuthConfig();
    EXPECT_FALSE(config.clientSecret.HasValue());
    EXPECT_EQ(config.loopbackPort.Get(), 6465u);
}

// The unknown member is skipped without spoiling the members that are known.
TEST(WellKnowTest, DiscoveryDocumentIsRead) {
    const wellKnow metadata = ParseWellKnow(
        R"({"issuer":"https://id","authorization_endpoint":"https://id/connect/authorize",
            "token_endpoint":"https://id/connect/token","scopes_supported":["openid","x"],
            "claims_parameter_supported":true,"unknown":{"a":1}})");
    EXPECT_EQ(metadata.issuer.Get(), "https://id");
    EXPECT_EQ(metadata.authorization_endpoint.Get(), "https://id/connect/authorize");
    EXPECT_EQ(metadata.token_endpoint.Get(), "https://id/connect/token");
    EXPECT_EQ(metadata.scopes_supported.GetSize(), 2u);
    EXPECT_TRUE(metadata.claims_parameter_supported.Get());
    // No PKCE methods listed: still usable, the login always uses S256.
    EXPECT_TRUE(metadata.code_challenge_methods_supported.IsEmpty());
}

TEST(WellKnowTest, UnusableTextGivesNothing) {
    // Empty text, non-JSON, an array, a bare string, truncated JSON and null each give a record
    // with nothing set instead of failing.
    for (const char* text : {"", "not json", "[1,2]", "\"text\"", "{\"issuer\":", "null"}) {
        SCOPED_TRACE(text);
        const wellKnow metadata = ParseWellKnow(text);
        EXPECT_FALSE(metadata.issuer.HasValue());
        EXPECT_FALSE(metadata.token_endpoint.HasValue());
        EXPECT_FALSE(metadata.authorization_endpoint.HasValue());
    }
}

TEST(TokenResponseTest, MembersReadByTheirRules) {
    struct Row {
        const char* json;
        bool expiresSet;
        Int32 expires;
    };
    // expires_in is kept only as a JSON integer within Int32: 300.0 is refused though integral,
    // "300" as text, and 2147483648 is one past the Int32 maximum.
    const Row rows[] = {
        {R"({"expires_in":300})", true, 300},
        {R"({"expires_in":300.0})", false, 0},
        {R"({"expires_in":"300"})", false, 0},
        {R"({"expires_in":2147483648})", false, 0},
        {R"({})", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        const auto answer = Mirlec::Json::Deserialize<tokenResponse>(row.json);
        EXPECT_EQ(answer.expires_in.HasValue(), row.expiresSet);
        if (row.expiresSet) {
            EXPECT_EQ(answer.expires_in.Get(), row.expires);
        }
    }
    const auto answer = Mirlec::Json::Deserialize<tokenResponse>(
        R"({"access_token":"a","refresh_token":"r","token_type":"Bearer","not-before-policy":7,
            "not_before_policy":9})");
    EXPECT_EQ(answer.access_token.Get(), "a");
    EXPECT_EQ(answer.refresh_token.Get(), "r");
    // Both spellings are given, and the dashed key's 7 wins, showing that the underscore key is
    // not read as an alias.
    EXPECT_EQ(answer.not_before_policy.Get(), 7);  // dashes: the key exactly
}

// A copy must leave absent members absent, not default-filled.
TEST(AuthTokenTest, CopyKeepsAbsentValidity) {
    AuthToken source;
    source.bearerToken.Set("a");
    const AuthToken copy = source;
    EXPECT_EQ(copy.bearerToken.Get(), "a");
    EXPECT_FALSE(copy.refreshToken.HasValue());
    EXPECT_FALSE(copy.validity.HasValue());
}

TEST(PkceTest, Base64UrlEncoding) {
    struct Row {
        std::string bytes;
        const char* encoded;
    };
    // Unpadded base64url: n bytes give ceil(4n/3) characters, so one byte "f" gives "Zg" instead
    // of "Zg==", and two zero bytes give "AAA".
    const Row rows[] = {
        {"", ""},
        {"f", "Zg"},
        {"fo", "Zm8"},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg"},
        {"fooba", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\xbf", 3), "-_-_"},  // "+/+/" in the standard alphabet
        {std::string("\0\0", 2), "AAA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.encoded);
        EXPECT_EQ(Base64UrlEncode(Bytes(row.bytes)), row.encoded);
    }
}

TEST(PkceTest, Sha256Digest) {
    const GS::Array<unsigned char> empty = ComputeSha256("");
    ASSERT_EQ(empty.GetSize(), 32u);
    // Only the first and last bytes of the well-known SHA-256 of empty input are checked, along
    // with its 32-byte length.
    EXPECT_EQ(empty[0], 0xe3);
    EXPECT_EQ(empty[31], 0x55);
    // The S256 example pair of RFC 7636, appendix B.
    EXPECT_EQ(Base64UrlEncode(ComputeSha256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PkceTest, VerifiersAreRandomAndOfTheS256Form) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string verifier = GenerateCodeVerifier(32);
        // 32 random bytes encode to ceil(32*4/3) = 43 characters without padding; a 32-byte
        // SHA-256 digest likewise gives a 43-character challenge.
        EXPECT_EQ(verifier.size(), 43u);
        EXPECT_TRUE(IsBase64UrlText(verifier));
        const std::string challenge = Base64UrlEncode(ComputeSha256(verifier));
        EXPECT_EQ(challenge.size(), 43u);
        EXPECT_TRUE(IsBase64UrlText(challenge));
        seen.insert(verifier);
    }
    // Made within the same second, yet all different: nothing is seeded with the clock.
    EXPECT_EQ(seen.size(), 64u);
    // Zero bytes ask for nothing and give an empty verifier.
    EXPECT_TRUE(GenerateCodeVerifier(0).empty());
}

// What one run of the verifier child wrote, without its newline.
std::string VerifierOfAFreshProcess() {
    // The child's stdout is duplicated onto the pipe's write end and the read end is closed in the
    // child; a failed pipe gives an empty text.
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char program[] = VESSIK_VERIFIER_CHILD;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, or read would never see end of file after the child exits.
    close(out[1]);
    std::string text;
    char buffer[256];
    // Reads until end of file, retries after EINTR, stops on any other error, and skips reading
    // entirely when the spawn failed.
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    // Reaps the child; its exit status is not examined, since the length check in the test catches
    // a child that wrote nothing.
    if (spawned == 0) waitpid(pid, &status, 0);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(PkceTest, NoGeneratorStateIsSharedOrReplayed) {
    // The runtime library's generator seeded the same way before each login.
    std::srand(1);
    const std::string first = GenerateCodeVerifier(32);
    std::srand(1);
    EXPECT_NE(GenerateCodeVerifier(32), first);

    // Two processes started one after the other (a generator seeded once, from the clock or a
    // constant, would draw the same).
    const std::string one = VerifierOfAFreshProcess();
    const std::string two = VerifierOfAFreshProcess();
    // A failed spawn gives an empty text, caught here by the length check rather than going
    // unnoticed.
    EXPECT_EQ(one.size(), 43u);
    EXPECT_EQ(two.size(), 43u);
    EXPECT_NE(one, two);
}

}  // namespace
