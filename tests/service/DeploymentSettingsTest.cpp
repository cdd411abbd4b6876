/*
 * Checks how DeploymentSettings turns the process environment into settings: FromEnvironment reads
 * the variables on each call, while Reload followed by Current goes through a stored copy. The
 * fixture unsets every variable in allVariables before and after each test and reloads afterwards,
 * so no test leaves a value in the stored settings another test reads. Numeric variables that do
 * not parse or fall outside their range keep their defaults, and empty text variables fall back to
 * theirs; each case leaves one line on the host's debug channel, and the tests compare those
 * recorded lines word for word. A last test covers the user agent that PluginVersionService
 * stores.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Configuration/DeploymentSettings.hpp"
#include "Configuration/PluginVersionService.hpp"
#include "Host/detail/HostLog.hpp"
#include "Testing/detail/Environment.hpp"

namespace {

using mirlec::services::configuration::DeploymentSettings;
using vhost::testing::SetEnvironment;
using vhost::testing::UnsetEnvironment;

// Every variable the settings read; ClearAll walks this list, so a test that sets a variable
// missing from it would leave that value for the tests that follow.
const char* const allVariables[] = {"VESSIK_API_HOST",
                                    "VESSIK_IDENTITY_HOST",
                                    "VESSIK_WEB_HOST",
                                    "VESSIK_CLIENT_ID",
                                    "VESSIK_CLIENT_SECRET",
                                    "VESSIK_LOOPBACK_PORT",
                                    "VESSIK_CA_FILE",
                                    "VESSIK_IMAGE_EDITOR",
                                    "VESSIK_CONNECT_TIMEOUT_MS",
                                    "VESSIK_HANDSHAKE_TIMEOUT_MS",
                                    "VESSIK_READ_TIMEOUT_MS",
                                    "VESSIK_LOOPBACK_HEAD_TIMEOUT_MS",
                                    "VESSIK_DOWNLOAD_LIMIT_BYTES",
                                    "VESSIK_ANSWER_LIMIT_BYTES"};

class DeploymentSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearAll(); }
    // Clearing alone is not enough, because Current returns what the last Reload stored; reloading
    // with nothing set puts the defaults back after EnvironmentOverridesEachValue has reloaded
    // with its overrides.
    void TearDown() override {
        ClearAll();
        DeploymentSettings::Reload();
    }
    static void ClearAll() {
        for (const char* name : allVariables) UnsetEnvironment(name);
    }
};

// FromEnvironment with nothing set: hosts have a value, the secret and the extra CA file are
// empty, the three network timeouts count 30000 and the loopback head timeout 10000 (the variables
// are in milliseconds), and the limits are 64 MiB and 256 MiB.
TEST_F(DeploymentSettingsTest, DefaultsHoldNoSecretAndBoundedTimeouts) {
    const auto s = DeploymentSettings::FromEnvironment();
    EXPECT_FALSE(s.apiHost.IsEmpty());
    EXPECT_FALSE(s.identityHost.IsEmpty());
    EXPECT_FALSE(s.webPageHost.IsEmpty());
    EXPECT_TRUE(s.clientSecret.IsEmpty());
    EXPECT_EQ(s.loopbackPort, 6465);
    EXPECT_TRUE(s.extraCaFile.IsEmpty());
    EXPECT_EQ(s.connectTimeout.count(), 30000);
    EXPECT_EQ(s.handshakeTimeout.count(), 30000);
    EXPECT_EQ(s.readTimeout.count(), 30000);
    EXPECT_EQ(s.loopbackHeadTimeout.count(), 10000);
    EXPECT_EQ(s.downloadLimit, 64u * 1024 * 1024);
    EXPECT_EQ(s.answerLimit, 256u * 1024 * 1024);
}

// Values reach the test through Reload and Current rather than FromEnvironment, so this also
// checks that Reload reads the environment again; 4294967296 is 2^32, one above what 32 bits hold,
// and the next test gives it as the limits' upper bound.
TEST_F(DeploymentSettingsTest, EnvironmentOverridesEachValue) {
    SetEnvironment("VESSIK_API_HOST", "127.0.0.1:4431");
    SetEnvironment("VESSIK_IDENTITY_HOST", "localhost:4432");
    SetEnvironment("VESSIK_WEB_HOST", "pages:1");
    SetEnvironment("VESSIK_CLIENT_ID", "id");
    SetEnvironment("VESSIK_CLIENT_SECRET", "s3cret");
    SetEnvironment("VESSIK_LOOPBACK_PORT", "7000");
    SetEnvironment("VESSIK_CA_FILE", "/tmp/ca.pem");
    SetEnvironment("VESSIK_IMAGE_EDITOR", "/usr/bin/true");
    SetEnvironment("VESSIK_CONNECT_TIMEOUT_MS", "100");
    SetEnvironment("VESSIK_HANDSHAKE_TIMEOUT_MS", "200");
    SetEnvironment("VESSIK_READ_TIMEOUT_MS", "300");
    SetEnvironment("VESSIK_LOOPBACK_HEAD_TIMEOUT_MS", "400");
    SetEnvironment("VESSIK_DOWNLOAD_LIMIT_BYTES", "1048576");
    SetEnvironment("VESSIK_ANSWER_LIMIT_BYTES", "4294967296");
    DeploymentSettings::Reload();
    const auto s = DeploymentSettings::Current();
    EXPECT_EQ(s.apiHost, "127.0.0.1:4431");
    EXPECT_EQ(s.identityHost, "localhost:4432");
    EXPECT_EQ(s.webPageHost, "pages:1");
    EXPECT_EQ(s.clientId, "id");
    EXPECT_EQ(s.clientSecret, "s3cret");
    EXPECT_EQ(s.loopbackPort, 7000);
    EXPECT_EQ(s.extraCaFile, "/tmp/ca.pem");
    EXPECT_EQ(s.imageEditor, "/usr/bin/true");
    EXPECT_EQ(s.connectTimeout.count(), 100);
    EXPECT_EQ(s.handshakeTimeout.count(), 200);
    EXPECT_EQ(s.readTimeout.count(), 300);
    EXPECT_EQ(s.loopbackHeadTimeout.count(), 400);
    EXPECT_EQ(s.downloadLimit, 1048576u);
    EXPECT_EQ(s.answerLimit, 4294967296u);
}

TEST_F(DeploymentSettingsTest, BadNumbersKeepTheirDefaultsAndSaySo) {
    // Each text goes into all four numeric variables at once; all of them reject the empty text,
    // letters, trailing junk, zero, a negative number and an overflowing one, while 70000 is above
    // the port's 65535 but inside the other three ranges, so for it only the port's line is
    // expected.
    const char* bad[] = {"", "abc", "12x", "0", "-5", "70000", "99999999999999999999"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        SetEnvironment("VESSIK_LOOPBACK_PORT", text);
        SetEnvironment("VESSIK_READ_TIMEOUT_MS", text);
        SetEnvironment("VESSIK_DOWNLOAD_LIMIT_BYTES", text);
        SetEnvironment("VESSIK_ANSWER_LIMIT_BYTES", text);
        vhost::ClearRecorded(vhost::channel::Debug);
        const auto s = DeploymentSettings::FromEnvironment();
        EXPECT_EQ(s.loopbackPort, 6465);
        // The shared middle of each line; for "abc" the port's line reads: deployment setting
        // VESSIK_LOOPBACK_PORT="abc" is not a whole number from 1 to 65535; the default 6465 is
        // used.
        const std::string quoted = std::string("=\"") + text + "\" is not a whole number from ";
        std::vector<std::string> expected = {"deployment setting VESSIK_LOOPBACK_PORT" + quoted +
                                             "1 to 65535; the default 6465 is used\n"};
        if (std::string(text) != "70000") {
            EXPECT_EQ(s.readTimeout.count(), 30000);
            EXPECT_EQ(s.downloadLimit, 64u * 1024 * 1024);
            EXPECT_EQ(s.answerLimit, 256u * 1024 * 1024);
            expected.push_back("deployment setting VESSIK_READ_TIMEOUT_MS" + quoted +
                               "1 to 3600000; the default 30000 is used\n");
            expected.push_back("deployment setting VESSIK_DOWNLOAD_LIMIT_BYTES" + quoted +
                               "1 to 4294967296; the default 67108864 is used\n");
            expected.push_back("deployment setting VESSIK_ANSWER_LIMIT_BYTES" + quoted +
                               "1 to 4294967296; the default 268435456 is used\n");
        }
        // The vector comparison also fixes the order of the lines: port, read timeout, download
        // limit, answer limit.
        EXPECT_EQ(vhost::Recorded(vhost::channel::Debug), expected);
    }
    // Readable values and unset variables leave no word.
    ClearAll();
    SetEnvironment("VESSIK_LOOPBACK_PORT", "7000");
    vhost::ClearRecorded(vhost::channel::Debug);
    EXPECT_EQ(DeploymentSettings::FromEnvironment().loopbackPort, 7000);
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Debug).empty());
}

TEST_F(DeploymentSettingsTest, AnEmptyTextCountsAsUnsetAndSaysSo) {
    // `VESSIK_API_HOST=` must not leave the add-on without a host; the host's own settings take
    // the empty text as unset too.
    const char* texts[] = {"VESSIK_API_HOST",    "VESSIK_IDENTITY_HOST", "VESSIK_WEB_HOST",
                           "VESSIK_CLIENT_ID",   "VESSIK_CLIENT_SECRET", "VESSIK_CA_FILE",
                           "VESSIK_IMAGE_EDITOR"};
    for (const char* name : texts) SetEnvironment(name, "");
    vhost::ClearRecorded(vhost::channel::Debug);
    // Each empty text must come out equal to the matching field of Defaults(), not as an empty
    // value.
    const auto s = DeploymentSettings::FromEnvironment();
    const auto defaults = DeploymentSettings::Defaults();
    EXPECT_EQ(s.apiHost, defaults.apiHost);
    EXPECT_EQ(s.identityHost, defaults.identityHost);
    EXPECT_EQ(s.webPageHost, defaults.webPageHost);
    EXPECT_EQ(s.clientId, defaults.clientId);
    EXPECT_EQ(s.clientSecret, defaults.clientSecret);
    EXPECT_EQ(s.extraCaFile, defaults.extraCaFile);
    EXPECT_EQ(s.imageEditor, defaults.imageEditor);
    // `used` carries the quoted default with its trailing space, or nothing at all for the secret,
    // whose line then ends "the default is used".
    const auto line = [](const char* name, const std::string& used) {
        return std::string("deployment setting ") + name + "=\"\" is empty; the default " + used +
               "is used\n";
    };
    // One line for each empty variable, in reading order; the CA file's default is itself an empty
    // text and shows as "".
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              (std::vector<std::string>{
                  line("VESSIK_API_HOST", "\"api.pellaro.com\" "),
                  line("VESSIK_IDENTITY_HOST", "\"identity.pellaro.com\" "),
                  line("VESSIK_WEB_HOST", "\"addin.pellaro.com\" "),
                  line("VESSIK_CLIENT_ID", "\"quenlar-vessik-archicad\" "),
                  line("VESSIK_CLIENT_SECRET", ""),  // a secret's value is never written
                  line("VESSIK_CA_FILE", "\"\" "),
                  line("VESSIK_IMAGE_EDITOR", "\"mspaint\" "),
              }));

    // A text that is not empty is taken as it is, without a word.
    ClearAll();
    // Text of only whitespace is not empty, so it is taken as the host and leaves no debug line.
    SetEnvironment("VESSIK_API_HOST", " ");
    vhost::ClearRecorded(vhost::channel::Debug);
    EXPECT_EQ(DeploymentSettings::FromEnvironment().apiHost, " ");
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Debug).empty());
}

// GetUserAgent stores what it builds, and a later call with another version replaces the stored
// value; ResetForTesting at both ends clears it, so the first check sees none and no later test
// finds one left behind.
TEST(UserAgent, BuiltFromTheVersionAndReplacedOnRebuild) {
    PluginVersionService::ResetForTesting();
    EXPECT_FALSE(PluginVersionService::StoredUserAgent().has_value());
    PluginVersionService::GetUserAgent("2.1.3");
    EXPECT_EQ(PluginVersionService::StoredUserAgent().value(), "Quenlar 2.1.3 Archicad 29");
    PluginVersionService::GetUserAgent("3.0");
    EXPECT_EQ(PluginVersionService::StoredUserAgent().value(), "Quenlar 3.0 Archicad 29");
    PluginVersionService::ResetForTesting();
}

}  // namespace
