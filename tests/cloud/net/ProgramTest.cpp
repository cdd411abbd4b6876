// The vessik-cloud program of the demo session.

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChildProcess.hpp"
#include "NetFixture.hpp"

namespace vessik::cloud::testing {
namespace {

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Program, ServesUntilStdinClosesOrSigterm) {
    enum class End { StdinClosed, Sigterm };
    for (const End end : {End::StdinClosed, End::Sigterm}) {
        SCOPED_TRACE(end == End::StdinClosed ? "stdin closed" : "SIGTERM");
        // The process id and the end's number (0 or 1) give each pass, and each concurrent test
        // process, its own directory. remove_all clears whatever a run that was cut short left
        // behind.
        const auto dir = std::filesystem::temp_directory_path() /
                         ("vessik-cloud-state-" + std::to_string(::getpid()) + "-" +
                          std::to_string(static_cast<int>(end)));
        std::filesystem::remove_all(dir);
        ::setenv("VESSIK_TEST_CLOUD_SECRET", "demo-secret", 1);
        ChildProcess program({VK_CLOUD_EXE, dir.string(), "--client-id", "demo-client",
                              "--client-secret-env", "VESSIK_TEST_CLOUD_SECRET"},
                             true);
        const auto ready = program.ReadLine(30s);
        ASSERT_TRUE(ready.has_value());
        // The program prints this line only once it is listening, so everything below may connect
        // right away.
        ASSERT_TRUE(ready->starts_with("vessik-cloud ready https://127.0.0.1:")) << *ready;

        const std::string state = ReadText(dir / "cloud.json");
        EXPECT_EQ(At(state, "/clientId"), "demo-client");
        EXPECT_EQ(state.find("demo-secret"), std::string::npos);
        EXPECT_EQ(*ready, "vessik-cloud ready " + At(state, "/baseUrl"));

        TlsTestClient::Options options;
        options.caPem = ReadText(dir / "ca.pem");
        WireResponse response;
        // At returns the JSON number as text, which stoi turns back into the port.
        const auto port = static_cast<std::uint16_t>(std::stoi(At(state, "/port")));
        ASSERT_FALSE(
            Fetch(port, options, "GET", "/.well-known/openid-configuration", {}, {}, response));
        EXPECT_EQ(At(response.body, "/token_endpoint"), At(state, "/baseUrl") + "/connect/token");

        if (end == End::StdinClosed)
            program.CloseStdin();
        else
            program.Signal(SIGTERM);
        // A child killed by the signal would report 128 plus its number, so 0 after SIGTERM means
        // the program handled the signal and exited normally.
        EXPECT_EQ(program.Wait(30s), 0);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
}  // namespace vessik::cloud::testing
