// devhost as the host and as the system browser: the add-on module loaded with dlopen logs in
// through the stand-in identity provider and its loopback server, KX10 opens the main palette,
// and the session plays the page.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.hpp"
#include "CloudServer.hpp"
#include "TestPorts.hpp"
#include "Testing/detail/TempRoot.hpp"

extern char** environ;

namespace {

struct DevhostRun {
    int exitCode = -1;
    std::string out;
};

// Runs devhost (no shell) with `environment` added to this process's, and collects its standard
// output and error; kills it after the time-out.
DevhostRun RunDevhost(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      std::chrono::seconds timeout = std::chrono::seconds(120)) {
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (entry.rfind("VESSIK_", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0)
            envText.push_back(entry);
    }
    envText.insert(envText.end(), environment.begin(), environment.end());
    DevhostRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    // Ends with this program, so a killed test leaves no devhost behind.
    const pid_t pid = vhost::testing::StartChild(arguments, &envText, {out[1], out[1]});
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << "devhost did not end in time";
            break;
        }
        pollfd fd{out[0], POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class DevhostLoginTest : public vhost::testing::TempRootTest {
protected:
    // The stand-in cloud, with its OAuth client redirecting to a loopback port of this test.
    void SetUp() override {
        TempRootTest::SetUp();
        cloud.Start();
        caFile = (Root() / "ca.pem").string();
        cloud.WriteCaPem(caFile);
        port = reservedPort.Get();
        ASSERT_NE(port, 0);
        redirect = "http://127.0.0.1:" + std::to_string(port);
        client = cloud.GetOAuthClient();
        cloud.SetOAuthClient({client.clientId, client.clientSecret, redirect});
    }
    void TearDown() override {
        cloud.Stop();
        TempRootTest::TearDown();
    }

    // devhost's environment: the add-on pointed at the stand-in cloud.
    std::vector<std::string> Environment(const std::string& asanOptions) const {
        return {"VESSIK_API_HOST=" + cloud.HostPort(),
                "VESSIK_IDENTITY_HOST=" + cloud.HostPort(),
                "VESSIK_WEB_HOST=" + cloud.HostPort(),
                "VESSIK_CA_FILE=" + caFile,
                "VESSIK_CLIENT_ID=" + client.clientId,
                "VESSIK_CLIENT_SECRET=" + client.clientSecret,
                "VESSIK_LOOPBACK_PORT=" + std::to_string(port),
                "VESSIK_HOST_ROOT=" + Root().string(),
                "ASAN_OPTIONS=" + asanOptions};
    }

    vessik::cloud::CloudServer cloud;
    std::string caFile;
    vessik::plugintest::ReservedLoopbackPort reservedPort;
    std::uint16_t port = 0;
    std::string redirect;
    vessik::cloud::OAuthClient client;
};

TEST_F(DevhostLoginTest, TheBrowserPlayLogsInAndThePageReachesTheMainPalette) {
    const std::string script = Root() / "session.devhost";
    std::ofstream(script) << R"(browser play
menu Login
wait command KX10 10000
windows
page "Quenlar Vessik" getVersionInfo
page "Quenlar Vessik" setWindowTitle "Issues"
page Issues getSpherePlaced
page Issues editIssues [3, 5]
page Issues noSuchFunction [3, 5]
page Issues hideAllClashPinPoints
windows
page "No Such Window" getVersionInfo
)";
    const DevhostRun run =
        RunDevhost({VESSIK_DEVHOST, VESSIK_ADDON_MODULE, script}, Environment("detect_leaks=1"));
    const std::string base = cloud.BaseUrl();

    EXPECT_EQ(run.exitCode, 2) << run.out;  // the last line names no window
    const std::string expected =
        "> menu Login\n"
        "  addon: keep in memory on\n"
        "  menu: \"Login\" -> 0\n"
        "  browser: GET " +
        base + "/connect/authorize -> 302 Found, to " + redirect +
        "\n"
        "  browser: GET " +
        redirect + " -> 200 OK, ";
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    const std::string rest =
        "  command: KX10 v1 from the event loop -> 0\n"
        "> wait command KX10 10000\n"
        "  seen\n"
        "> windows\n"
        "  window: palette \"Quenlar Vessik\" visible 400x400 " +
        base +
        "/index.html\n"
        "> page \"Quenlar Vessik\" getVersionInfo\n"
        "  page: getVersionInfo -> \"2.1.3\"\n"
        "> page \"Quenlar Vessik\" setWindowTitle \"Issues\"\n"
        "  page: setWindowTitle -> true\n"
        "> page Issues getSpherePlaced\n"
        "  page: getSpherePlaced -> 0\n"
        "> page Issues editIssues [3, 5]\n"
        "  page: editIssues -> true\n"
        "> page Issues noSuchFunction [3, 5]\n"
        "  page: noSuchFunction threw TypeError: noSuchFunction is not a function\n"
        // The transcript shows the scripts the add-on runs in its pages, by window title.
        "> page Issues hideAllClashPinPoints\n"
        "  page: hideAllClashPinPoints -> true\n"
        "  script: Issues: ApplyFilter();\n"
        "> windows\n"
        "  window: palette \"Issues\" visible 400x400 " +
        base +
        "/index.html\n"
        "> page \"No Such Window\" getVersionInfo\n"
        "  error: no window \"No Such Window\" with a browser\n";
    EXPECT_NE(run.out.find(rest), std::string::npos) << run.out;
    // No login code or token in the transcript.
    EXPECT_EQ(run.out.find("code="), std::string::npos) << run.out;
}

// A host that loads and unloads the add-on again and again: each time a real login and a
// project chosen in the main palette. Unloading leaves nothing of the add-on behind, as the leak
// checker sees at devhost's exit.
TEST_F(DevhostLoginTest, TenLoadsEachWithALoginAndAProjectLeaveNothingBehind) {
    constexpr int Loads = 10;
    std::string session = "browser play\n";
    for (int load = 1; load <= Loads; ++load) {
        if (load > 1) session += "load\n";
        // The command channel is emptied after each login, so each wait sees its own.
        session += R"(menu Login
wait command KX10 60000
log command
page "Quenlar Vessik" setActiveProject "{\"Hub\": \"hub-north\", \"ProjectId\": 101}"
page "Quenlar Vessik" getIssues "{\"Page\": 1}"
unload
)";
    }
    const std::string script = Root() / "loads.devhost";
    std::ofstream(script) << session;
    const DevhostRun run = RunDevhost({VESSIK_DEVHOST, VESSIK_ADDON_MODULE, script},
                                      Environment("detect_leaks=1"), std::chrono::seconds(600));

    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find("LeakSanitizer"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("  error: "), std::string::npos) << run.out;
    // Every load logged in and chose the project.
    const auto count = [&run](const std::string& text) {
        std::size_t found = 0;
        for (std::size_t at = run.out.find(text); at != std::string::npos;
             at = run.out.find(text, at + 1))
            ++found;
        return found;
    };
    const std::size_t logins = count("> wait command KX10 60000\n  seen\n");
    const std::size_t chosen = count("  page: setActiveProject -> true\n");
    EXPECT_EQ(logins, static_cast<std::size_t>(Loads)) << run.out;
    EXPECT_EQ(chosen, static_cast<std::size_t>(Loads)) << run.out;
}

}  // namespace
