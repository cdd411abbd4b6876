#pragma once

// The login's world for a test: a fresh host (this thread is its main thread) with a recording
// handler for the login command (KX10), the stand-in cloud with its identity provider, the loopback
// server on a port the system chooses with the login's route callback, the deployment pointed
// at the cloud, and the authenticator configured. `curl` plays the system browser.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ACAPI/AddOn.hpp"
#include "ACAPI/ModuleCommand.hpp"
#include "Authentication/Authenticator.hpp"
#include "Authentication/PellaroAuthenticator.hpp"
#include "CloudServer.hpp"
#include "Configuration/ConfigService.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "GSRoot/TimeFunctions.hpp"
#include "GSRoot/detail/ResourceModules.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Login/LoginRedirectRoute.hpp"
#include "Main.hpp"
#include "Testing/detail/HostTest.hpp"
#include "Testing/detail/TimeScale.hpp"
#include "TextCoding.hpp"
#include "ztEngine/zTserverImpl.hpp"

extern char** environ;

namespace vessik::logintest {

using namespace std::chrono_literals;

inline const auto bounded = vhost::testing::Scaled(30s);

// What the browser got: curl's exit code and what it wrote to its standard output.
struct BrowserVisit {
    int exitCode = -1;
    std::string output;
};

// Runs curl with the arguments (no shell), its standard output read through a pipe and its
// diagnostics written to `errorsFile`. curl's own time limit bounds the wait.
inline BrowserVisit RunCurl(std::vector<std::string> arguments,
                            const std::filesystem::path& errorsFile) {
    arguments.insert(arguments.begin(), {"curl", "--silent", "--show-error", "--noproxy", "*",
                                         "--connect-timeout", "5", "--max-time", "20"});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    BrowserVisit visit;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return visit;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return visit;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            visit.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    visit.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (visit.exitCode != 0) {
        // curl's own message names the failing step (and at most a host and port).
        std::ifstream errors(errorsFile);
        std::string line;
        while (std::getline(errors, line)) ADD_FAILURE() << "browser: " << line;
    }
    return visit;
}

// Counts the runs of the KX10 handler (on the host's main thread).
inline std::atomic<int> loginCommandRuns{0};

inline GSErrCode RecordLoginCommand(GSHandle, GSPtr, bool) {
    ++loginCommandRuns;
    return NoError;
}

class LoginTest : public vhost::testing::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        loginCommandRuns = 0;
        vhost::RegisterResourceModule(
            RSModuleData{"vessik-login-test", {{32000, 0x51E7, 0x0A01}}, {}, {}});
        ASSERT_EQ(ACAPI_ModuleCommand_Register(mirlec::addon::LoginCommand, 1), NoError);
        ASSERT_EQ(
            ACAPI_ModuleCommand_InstallHandler(mirlec::addon::LoginCommand, 1, RecordLoginCommand),
            NoError);

        cloud = std::make_unique<cloud::CloudServer>();
        cloud->Start();
        caFile = Root() / "test-ca.pem";
        cloud->WriteCaPem(caFile);
        const cloud::OAuthClient client = cloud->GetOAuthClient();
        setenv("VESSIK_CA_FILE", caFile.c_str(), 1);
        setenv("VESSIK_IDENTITY_HOST", cloud->HostPort().c_str(), 1);
        setenv("VESSIK_CLIENT_ID", client.clientId.c_str(), 1);
        setenv("VESSIK_CLIENT_SECRET", client.clientSecret.c_str(), 1);
        for (const char* name :
             {"VESSIK_CONNECT_TIMEOUT_MS", "VESSIK_HANDSHAKE_TIMEOUT_MS", "VESSIK_READ_TIMEOUT_MS"})
            setenv(name, vhost::testing::ScaledMs(30s).c_str(), 1);
        mirlec::services::configuration::DeploymentSettings::Reload();

        // The loopback server on a port of the system's choosing; the redirect address the
        // provider expects carries that port.
        server = std::make_unique<mirlec::ztEngine::zTserverImpl>(cloud->HostPort());
        server->serverSettings = std::make_unique<mirlec::ztEngine::ServerSettings>(
            mirlec::ztEngine::ServerSettings{1, 0, 524288});
        ASSERT_TRUE(server->StartServer(
            std::make_shared<mirlec::ztEngine::ErrorCallback>([](const std::string&) {}),
            std::make_shared<mirlec::ztEngine::RouteCallback>(mirlec::addon::LoginRedirectRoute)));
        const auto listening = server->WaitUntilListening(bounded);
        ASSERT_TRUE(listening.has_value());
        loopbackPort = listening->port;
        redirectAddress = "http://127.0.0.1:" + std::to_string(loopbackPort);
        cloud->SetOAuthClient({client.clientId, client.clientSecret, redirectAddress});

        Auth().ResetForTesting();
        Auth().Configure(Settings());
        cloud->ClearRequests();
    }

    void TearDown() override {
        if (server) server->StopServer();
        server.reset();
        // A login command still queued runs, so its parameter list is freed.
        Loop().RunUntilIdle();
        if (cloud) cloud->Stop();
        cloud.reset();
        Auth().ResetForTesting();
        TISetClockOffsetForTesting(0);
        mirlec::services::ConfigService::ResetForTesting();
        for (const char* name :
             {"VESSIK_CA_FILE", "VESSIK_IDENTITY_HOST", "VESSIK_CLIENT_ID", "VESSIK_CLIENT_SECRET",
              "VESSIK_CONNECT_TIMEOUT_MS", "VESSIK_HANDSHAKE_TIMEOUT_MS", "VESSIK_READ_TIMEOUT_MS"})
            unsetenv(name);
        mirlec::services::configuration::DeploymentSettings::Reload();
        HostTest::TearDown();
    }

    static mirlec::authentication::Authenticator& Auth() {
        return *mirlec::authentication::Authenticator::GetInstance();
    }
    static mirlec::services::authentication::PellaroAuthenticator& Tokens() {
        return *mirlec::services::authentication::PellaroAuthenticator::GetInstance();
    }

    // The service's settings, with the loopback port the server got.
    mirlec::authentication::oauthConfig Settings() const {
        mirlec::authentication::oauthConfig settings = MakePellaroOAuthConfig();
        settings.loopbackPort.Set(loopbackPort);
        return settings;
    }

    // The browser opens the address and follows every redirect, as far as the loopback server.
    BrowserVisit Browse(const std::string& address) const {
        return RunCurl({"--location", "--max-redirs", "5", "--proto", "=http,https", "--cacert",
                        caFile.string(), "--output", "-", address},
                       Root() / "curl-errors.txt");
    }

    // The browser opens the address without following its redirect; the redirect's address.
    std::string RedirectOf(const std::string& address) const {
        const BrowserVisit visit = RunCurl({"--cacert", caFile.string(), "--output", "/dev/null",
                                            "--write-out", "%{redirect_url}", address},
                                           Root() / "curl-errors.txt");
        EXPECT_EQ(visit.exitCode, 0);
        return visit.output;
    }

    // The browser opens a plain address of the loopback server (the redirect).
    BrowserVisit Visit(const std::string& address) const {
        return RunCurl({"--proto", "=http", "--output", "-", address}, Root() / "curl-errors.txt");
    }

    // Lets the host's main thread run what was queued to it; the KX10 runs so far.
    int RunQueuedCommands() {
        Loop().RunUntilIdle();
        return loginCommandRuns.load();
    }

    // A complete login through the browser; the page the browser ended on.
    std::string LogIn() {
        const BrowserVisit visit = Browse(Auth().GetAuthorizationUrl().ToUtf8());
        EXPECT_EQ(visit.exitCode, 0);
        EXPECT_FALSE(Tokens().GetAccessToken().IsEmpty());
        return visit.output;
    }

    // Makes the host clock show `time`.
    static void SetClockTo(Int64 time) {
        TISetClockOffsetForTesting(0);
        TISetClockOffsetForTesting(time - TIGetTime());
    }

    std::vector<cloud::LoggedRequest> TokenRequests() const {
        return cloud->RequestsMatching({"POST", "/connect/token", {}});
    }

    static std::vector<std::string> FormNames(const cloud::LoggedRequest& request) {
        std::vector<std::string> names;
        for (const auto& [name, value] : cloud::ParseFormEncoded(request.body))
            names.push_back(name);
        return names;
    }
    static std::string FormValue(const cloud::LoggedRequest& request, const std::string& name) {
        for (const auto& [key, value] : cloud::ParseFormEncoded(request.body))
            if (key == name) return value;
        return {};
    }

    std::unique_ptr<cloud::CloudServer> cloud;
    std::unique_ptr<mirlec::ztEngine::zTserverImpl> server;
    std::filesystem::path caFile;
    std::uint16_t loopbackPort = 0;
    std::string redirectAddress;
};

}  // namespace vessik::logintest
