// The login from the menu to the main palette: "Login" opens the authorization address in the
// system browser (curl plays it), the identity provider redirects to the loopback server, whose
// thread completes the login and queues KX10, and KX10 opens the main palette on the main
// thread.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ACAPI/AddOn.hpp"
#include "CloudServer.hpp"
#include "Configuration/PluginVersionService.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Rotation/RotationProvider.hpp"
#include "Spheres/SphereTracker.hpp"
#include "TestPorts.hpp"
#include "Testing/detail/TimeScale.hpp"
#include "Ui/BrowserPalette.hpp"
#include "WindowTestSupport.hpp"

// The process's environment, handed unchanged to curl by Browse.
extern char** environ;

namespace vessik::windowtest {
namespace {

using namespace std::chrono_literals;

// Every setting SetUp exports; TearDown unsets each one, so no test starts with the cloud address,
// port or secret of the one before.
const char* const SettingNames[] = {
    "VESSIK_CA_FILE",       "VESSIK_IDENTITY_HOST", "VESSIK_API_HOST",     "VESSIK_WEB_HOST",
    "VESSIK_LOOPBACK_PORT", "VESSIK_CLIENT_ID",     "VESSIK_CLIENT_SECRET"};

// Runs curl as the user's browser: follows the address and its redirects, trusting `caFile`.
// Answers curl's exit code; curl's own time limit bounds the wait.
int Browse(const std::string& address, const std::string& caFile) {
    // curl plays the user's browser: --noproxy "*" sends it straight to the loopback server and
    // the cloud, --location with --max-redirs 3 follows the authorize address on to the loopback
    // redirect, and the page bodies are thrown away since only the exit code is checked.
    std::vector<std::string> arguments = {
        "curl",       "--silent",  "--show-error", "--noproxy",    "*", "--connect-timeout", "5",
        "--max-time", "20",        "--location",   "--max-redirs", "3", "--cacert",          caFile,
        "--output",   "/dev/null", address};
    // argv points into the strings of `arguments`, so `arguments` must live until the spawn has
    // copied them; the list ends with the null pointer that exec-style calls require.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks curl up on PATH; a spawn failure answers -1, which no test accepts as
    // success.
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A curl ended by a signal also answers -1, so only a normal exit with status 0 passes the
    // tests' checks.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Each test gets its own cloud, CA file and loopback port. The add-on is reset once more after the
// settings are exported, so it reads them afresh.
class LoginWindowTest : public WindowTest {
protected:
    // Order matters here: the cloud must be running before its CA is written and its host and port
    // are read. The OAuth client is registered again with this test's loopback address, so the
    // provider redirects the browser to this port.
    void SetUp() override {
        WindowTest::SetUp();
        cloud.Start();
        caFile = (Root() / "test-ca.pem").string();
        cloud.WriteCaPem(caFile);
        const std::uint16_t loopbackPort = reservedPort.Get();
        ASSERT_NE(loopbackPort, 0);
        const vessik::cloud::OAuthClient client = cloud.GetOAuthClient();
        cloud.SetOAuthClient({client.clientId, client.clientSecret,
                              "http://127.0.0.1:" + std::to_string(loopbackPort)});
        // Exported before ResetAddOn, whose DeploymentSettings::Reload reads them; the settings
        // WindowTest::SetUp loaded came before these values existed.
        setenv("VESSIK_CLIENT_ID", client.clientId.c_str(), 1);
        setenv("VESSIK_CLIENT_SECRET", client.clientSecret.c_str(), 1);
        setenv("VESSIK_CA_FILE", caFile.c_str(), 1);
        setenv("VESSIK_IDENTITY_HOST", cloud.HostPort().c_str(), 1);
        setenv("VESSIK_API_HOST", cloud.HostPort().c_str(), 1);
        setenv("VESSIK_WEB_HOST", cloud.HostPort().c_str(), 1);
        setenv("VESSIK_LOOPBACK_PORT", std::to_string(loopbackPort).c_str(), 1);
        ResetAddOn();
    }

    // FreeData ends the add-on first; the loop and the cloud stop after it.
    void TearDown() override {
        FreeData();
        // A KX10 still queued runs now, while its module's state is there.
        Loop().RunUntilIdle();
        cloud.Stop();
        // Unset before ResetAddOn, so the reload no longer sees this test's values.
        for (const char* name : SettingNames) unsetenv(name);
        ResetAddOn();
        WindowTest::TearDown();
    }

    // Besides WindowTest's services, this also resets the version service, the sphere tracker and
    // the rotation provider. A test that changes a setting calls it again before Start so the
    // change is read.
    static void ResetAddOn() {
        ResetServices();
        PluginVersionService::ResetForTesting();
        mirlec::services::SphereTracker::ResetForTesting();
        mirlec::services::RotationProvider::ResetInstance();
    }

    // Calls the add-on's entry points in a host's order: environment check, interface
    // registration, then Initialize. A failed ASSERT only returns from this helper, so the calling
    // test goes on running after it.
    void Start() {
        API_EnvirParams environment;
        ASSERT_EQ(CheckEnvironment(&environment), APIAddon_Normal);
        ASSERT_EQ(RegisterInterface(), NoError);
        ASSERT_EQ(Initialize(), NoError);
    }

    // Finds the menu item titled "Login", chooses it through the host, and answers the host's
    // error code.
    GSErrCode ChooseLogin() {
        API_MenuItemRef login;
        EXPECT_TRUE(TheHost().AddOn().FindMenuItem("Login", &login));
        return TheHost().AddOn().ChooseMenuItem(login);
    }

    // True only when the flags of item {32500, 1} can be read and include the checked flag; a
    // failed query also counts as unchecked.
    static bool LoginChecked() {
        const API_MenuItemRef item{32500, 1};
        GSFlags flags = 0;
        return ACAPI_MenuItem_GetMenuItemFlags(&item, &flags) == NoError &&
               (flags & API_MenuItemChecked) != 0;
    }

    // Null until KX10 has opened the palette, which is why the tests poll it.
    static DG::Palette* MainPalette() {
        return vhost::ui::FindPalette(mirlec::ztWebEngine::BrowserPalette::PaletteGuid(1));
    }

    // Starts the add-on, chooses "Login" and answers the reports it made; nothing may have
    // been opened in the browser.
    std::vector<std::string> LoginReportsAfterStart() {
        // Reports are cleared after Start, so the result holds only what choosing "Login"
        // reported. An empty ShellOpen and no palette show that the failure stopped the login
        // before any browser was opened.
        Start();
        vhost::ClearRecorded(vhost::channel::Report);
        EXPECT_EQ(ChooseLogin(), NoError);
        EXPECT_TRUE(vhost::Recorded(vhost::channel::ShellOpen).empty());
        EXPECT_EQ(MainPalette(), nullptr);
        return vhost::Recorded(vhost::channel::Report);
    }

    vessik::cloud::CloudServer cloud;
    vessik::plugintest::ReservedLoopbackPort reservedPort;
    std::string caFile;
};

// The full path: the menu opens the authorize address, curl follows it to the loopback server, and
// the loop then runs the queued KX10 that opens the palette.
TEST_F(LoginWindowTest, ALoginThroughTheLoopbackRedirectOpensTheMainPalette) {
    Start();
    ASSERT_EQ(ChooseLogin(), NoError);
    EXPECT_EQ(MainPalette(), nullptr);
    // Each entry reads "open <address>", which is why substr(5) hands curl the bare address.
    const auto opened = vhost::Recorded(vhost::channel::ShellOpen);
    ASSERT_EQ(opened.size(), 1u);
    const std::string prefix = "open " + cloud.BaseUrl() + "/connect/authorize?";
    ASSERT_EQ(opened[0].rfind(prefix, 0), 0u) << opened[0];

    // The browser is done once the loopback server answered, after the code exchange.
    ASSERT_EQ(Browse(opened[0].substr(5), caFile), 0);
    // KX10 runs on the main thread, so the test pumps the loop until the palette exists, within a
    // scaled limit of ten seconds.
    ASSERT_TRUE(
        Loop().RunUntil([] { return MainPalette() != nullptr; }, vhost::testing::Scaled(10s)));

    // Exactly one command ran, and it came from the event loop, not from the loopback server's
    // thread.
    EXPECT_EQ(vhost::Recorded(vhost::channel::Command),
              std::vector<std::string>{"KX10 v1 from the event loop -> 0"});
    EXPECT_TRUE(MainPalette()->IsVisible());
    EXPECT_TRUE(LoginChecked());
    const auto browser = BrowserOf("Quenlar Vessik");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->url.ToUtf8(), "https://" + cloud.HostPort() + "/index.html");

    // Logged in now: "Login" hides the palette.
    ASSERT_EQ(ChooseLogin(), NoError);
    EXPECT_FALSE(MainPalette()->IsVisible());
    EXPECT_FALSE(LoginChecked());
    // Still the single entry from the first choice: hiding the palette opens nothing.
    EXPECT_EQ(vhost::Recorded(vhost::channel::ShellOpen).size(), 1u);
}

// The shell takes UTF-8: an address beyond ASCII handed over in the system code page would be
// refused as not UTF-8, and the browser would never open.
TEST_F(LoginWindowTest, ALoginAddressBeyondAsciiReachesTheBrowserIntact) {
    // \xC3\xA9 is é encoded in UTF-8, so the address holds bytes beyond ASCII.
    const std::string authorize = cloud.BaseUrl() + "/connect/autoris\xC3\xA9r";  // "autorisér"
    // The metadata answer names the non-ASCII address as the authorization endpoint; the token
    // endpoint stays the cloud's own.
    cloud.Misbehave(
        {"GET", "/.well-known/openid-configuration", {}},
        vessik::cloud::Misbehaviour::WithStatus(200, R"({"authorization_endpoint":")" + authorize +
                                                         R"(","token_endpoint":")" +
                                                         cloud.BaseUrl() + R"(/connect/token"})"));
    Start();
    ASSERT_EQ(ChooseLogin(), NoError);
    const auto opened = vhost::Recorded(vhost::channel::ShellOpen);
    ASSERT_EQ(opened.size(), 1u) << "the browser was not opened";
    // The prefix check shows the bytes reached the shell unchanged, followed by the query the
    // add-on appends.
    EXPECT_EQ(opened[0].rfind("open " + authorize + "?response_type=code&", 0), 0u) << opened[0];
}

TEST_F(LoginWindowTest, ALoginPortHeldByAnotherProgramIsNamedAndTheBrowserStaysClosed) {
    // Another program listens on the login port: the browser's return, code and all, would go
    // to it.
    const std::uint16_t port = reservedPort.Get();
    // The port is bound and listened on before Start, so the add-on's loopback server cannot take
    // it.
    const int other = vessik::plugintest::BindLoopback(port);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::listen(other, 4), 0);

    const auto reports = LoginReportsAfterStart();
    const std::string portText = std::to_string(port);
    const auto debug = vhost::Recorded(vhost::channel::Debug);
    // The technical cause goes to the debug channel, while the user's report names the port and
    // what to do about it.
    EXPECT_NE(std::find(debug.begin(), debug.end(),
                        "login unavailable, the loopback server cannot listen on 127.0.0.1:" +
                            portText + ": failed to Bind to the server address\n"),
              debug.end());
    EXPECT_EQ(reports,
              std::vector<std::string>{
                  "Login is unavailable: the add-on cannot receive the browser's return on port " +
                  portText +
                  " (another program may be using it). Login cannot work until that port is free "
                  "or VESSIK_LOOPBACK_PORT names a free one; restart the add-on then."});
    ::close(other);
}

// An extra certificate authority file that cannot be loaded: "Login" names it.
class CaFileTest : public LoginWindowTest, public ::testing::WithParamInterface<const char*> {};

// missing.pem is never created, empty.pem is created with no content, and notes.txt holds text
// that is no certificate; `why` gives the reason each one should produce.
TEST_P(CaFileTest, LoginNamesTheCertificateAuthorityFileThatCannotBeLoadedAndWhy) {
    const std::string name = GetParam();
    const std::string file = (Root() / name).string();
    if (name == "notes.txt") std::ofstream(file) << "Not a certificate, only some notes.\n";
    if (name == "empty.pem") std::ofstream{file};
    const std::string why = name == "missing.pem" ? "it does not exist"
                            : name == "empty.pem" ? "it is empty"
                                                  : "it is not a PEM certificate";
    // ResetAddOn after setenv makes the reload take this file in place of the CA file SetUp wrote.
    setenv("VESSIK_CA_FILE", file.c_str(), 1);
    ResetAddOn();
    EXPECT_EQ(
        LoginReportsAfterStart(),
        std::vector<std::string>{"Login is unavailable: cannot load the certificate "
                                 "authority file " +
                                 file + ": " + why + ". Restart the add-on after fixing it."});
}

// The generator cuts the name at its first dot, giving "missing", "empty" and "notes", because
// gtest does not accept dots in test names.
INSTANTIATE_TEST_SUITE_P(Files, CaFileTest,
                         ::testing::Values("missing.pem", "empty.pem", "notes.txt"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// The browser leg succeeds, but the code exchange the loopback server makes is refused; the
// failure must reach the user from the loop, with no palette and no command.
TEST_F(LoginWindowTest, ARefusedCodeExchangeIsReportedWithTheProvidersError) {
    // The add-on is deployed with a client secret the provider does not know.
    const std::string wrongSecret = "WrongSecret0123456789abcdefABCDEF";
    setenv("VESSIK_CLIENT_SECRET", wrongSecret.c_str(), 1);
    ResetAddOn();
    Start();
    ASSERT_EQ(ChooseLogin(), NoError);
    const auto opened = vhost::Recorded(vhost::channel::ShellOpen);
    ASSERT_EQ(opened.size(), 1u);
    // Cleared after the menu choice, so the wait below sees only the report the exchange produces.
    vhost::ClearRecorded(vhost::channel::Report);
    // The browser gets its page once the exchange is over; the report comes from the loop.
    ASSERT_EQ(Browse(opened[0].substr(5), caFile), 0);
    ASSERT_TRUE(Loop().RunUntil([] { return !vhost::Recorded(vhost::channel::Report).empty(); },
                                vhost::testing::Scaled(10s)));
    const auto reports = vhost::Recorded(vhost::channel::Report);
    EXPECT_EQ(reports,
              std::vector<std::string>{"Login failed: the identity provider refused the sign-in "
                                       "(invalid_client: wrong client secret)."});
    EXPECT_EQ(MainPalette(), nullptr);
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Command).empty());
    // The secret is written nowhere the user or a log can read.
    for (const char* channel : {vhost::channel::Report, vhost::channel::Debug})
        for (const std::string& line : vhost::Recorded(channel))
            EXPECT_EQ(line.find(wrongSecret), std::string::npos) << line;
}

// What goes wrong with the identity provider at start-up, and the message "Login" shows then.
struct ProviderFault {
    // The test's name suffix, printed in place of the parameter's bytes.
    const char* name;
    // Puts the cloud into the fault before the add-on starts.
    std::function<void(vessik::cloud::CloudServer&)> spoil;
    // The exact report expected; it may contain @ADDRESS@.
    const char* message;
};

// gtest prints a parameter with PrintTo, so failures name the fault and do not dump the struct.
void PrintTo(const ProviderFault& fault, std::ostream* out) {
    *out << fault.name;
}

class LoginCauseTest : public LoginWindowTest,
                       public ::testing::WithParamInterface<ProviderFault> {};

TEST_P(LoginCauseTest, WithoutTheProvidersMetadataLoginSaysWhyItIsUnavailable) {
    // "@ADDRESS@" in a message stands for the provider's address, which the cause names.
    std::string message = GetParam().message;
    if (const std::size_t at = message.find("@ADDRESS@"); at != std::string::npos)
        message.replace(at, 9, cloud.HostPort());
    // Spoiled before Start, so the fault is already there when the add-on starts up and Login
    // later explains it.
    GetParam().spoil(cloud);
    Start();
    vhost::ClearRecorded("report");
    ASSERT_EQ(ChooseLogin(), NoError);
    EXPECT_EQ(vhost::Recorded("report"), std::vector<std::string>{message});
    EXPECT_TRUE(vhost::Recorded(vhost::channel::ShellOpen).empty());
    EXPECT_EQ(MainPalette(), nullptr);
}

using vessik::cloud::LeafKind;
using vessik::cloud::Misbehaviour;

// Five faults: two certificate problems, an error status, an answer that is no metadata document,
// and a provider that is not running.
INSTANTIATE_TEST_SUITE_P(
    Faults, LoginCauseTest,
    ::testing::Values(
        ProviderFault{"SelfSignedCertificate", [](auto& c) { c.SetLeaf(LeafKind::SelfSigned); },
                      "Login is unavailable: the identity provider's certificate is not trusted "
                      "(self-signed certificate). Restart the add-on after fixing it."},
        ProviderFault{"CertificateForAnotherName", [](auto& c) { c.SetLeaf(LeafKind::WrongName); },
                      "Login is unavailable: the identity provider's certificate is not trusted "
                      "(IP address mismatch). Restart the add-on after fixing it."},
        ProviderFault{"ErrorStatus",
                      [](auto& c) {
                          // Metadata requests are answered with 503 and kAlways, so a retry finds
                          // the same fault.
                          c.Misbehave({"GET", "/.well-known/", {}}, Misbehaviour::WithStatus(503),
                                      vessik::cloud::kAlways);
                      },
                      "Login is unavailable: the identity provider answered with HTTP status "
                      "503. Restart the add-on after fixing it."},
        ProviderFault{"NotAMetadataDocument",
                      [](auto& c) {
                          // A 200 whose HTML body is not the JSON metadata document.
                          c.Misbehave({"GET", "/.well-known/", {}},
                                      Misbehaviour::WithStatus(200, "<html>maintenance</html>",
                                                               "text/html"),
                                      vessik::cloud::kAlways);
                      },
                      "Login is unavailable: the identity provider's answer is not its metadata "
                      "document. Restart the add-on after fixing it."},
        ProviderFault{"RefusedConnection", [](auto& c) { c.Stop(); },
                      "Login is unavailable: the identity provider at @ADDRESS@ refused the "
                      "connection. "
                      "Restart the add-on after fixing it."}),
    [](const ::testing::TestParamInfo<ProviderFault>& info) { return info.param.name; });

}  // namespace
}  // namespace vessik::windowtest
