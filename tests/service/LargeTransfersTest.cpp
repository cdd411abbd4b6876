// Transfers of tens of MB, as the service and the add-on honestly make them for a large model.
// They test no threads of their own and take minutes under ThreadSanitizer, so this program runs
// in the AddressSanitizer pass only (no "threaded" label).

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Authentication/PellaroAuthenticator.hpp"
#include "Configuration/ConfigService.hpp"
#include "LargeAnswers.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "SignedInCloudTest.hpp"

extern char** environ;

namespace {

using mirlec::services::ConfigService;
using mirlec::services::PellaroClient;
using mirlec::services::authentication::PellaroAuthenticator;
using vessik::cloud::Misbehaviour;
using vessik::cloud::RouteMatch;

const GS::UniString hub("hub-north");
constexpr Int32 project = 101;
const std::string projectPath = "/v3/hubs/hub-north/projects/101";

class LargeTransfersTest : public vessik::servicetest::SignedInCloudTest {};

// What the service honestly sends for a large model is read whole: a viewpoint hiding 300,000
// elements, and a page of issues whose viewpoints are more than 64 MB of JSON.
TEST_F(LargeTransfersTest, LargeViewpointsAndPagesAreReadWhole) {
    namespace large = vessik::largeanswers;
    constexpr std::size_t elements = 300'000;
    const std::string viewpoint = large::ViewpointText(3901, 1999, elements);
    const std::string page =
        large::IssuePageText(1999, viewpoint, large::ViewpointText(3902, 1999, elements));
    ASSERT_GT(page.size(), std::size_t{64} << 20);
    cloud->Misbehave(RouteMatch{"GET", projectPath + "/Issues/1999/Viewpoints/3901"},
                     Misbehaviour::WithStatus(200, viewpoint));
    Misbehaviour paged = Misbehaviour::WithStatus(200, page);
    paged.headers = {{"x-pagination", R"({"TotalCount":1,"TotalProjectIssues":1,"TotalPages":1})"}};
    cloud->Misbehave(RouteMatch{"GET", projectPath + "/Issues"}, paged);

    const auto hidesEach = [](const pellaro::models::Viewpoint& read) {
        if (!read.ViewState.HasValue()) return false;
        const auto& hidden = read.ViewState.Get().HiddenElements;
        if (hidden.GetSize() != elements) return false;
        for (USize i = 0; i < elements; ++i) {
            if (hidden[i].IfcGuid.Get().ToUtf8() != large::ElementGuid(i) ||
                hidden[i].AuthoringToolId.Get().ToUtf8() != large::ElementToolId(i) ||
                hidden[i].OriginatingSystem.Get() != "Archicad")
                return false;
        }
        return true;
    };

    const auto read = client->GetViewpoint(hub, project, 1999, 3901);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Id.ValueOr(0), 3901);
    EXPECT_TRUE(hidesEach(*read));

    const auto listed = client->GetIssues(hub, project, 100, 1, {});
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->pagination.TotalCount.ValueOr(0), 1);
    ASSERT_EQ(listed->issues.GetSize(), 1u);
    const auto& viewpoints = listed->issues[0].Viewpoints;
    ASSERT_EQ(viewpoints.GetSize(), 2u);
    EXPECT_EQ(viewpoints[1].Id.ValueOr(0), 3902);
    EXPECT_TRUE(hidesEach(viewpoints[0]));
    EXPECT_TRUE(hidesEach(viewpoints[1]));
}

TEST_F(LargeTransfersTest, AnUploadNeedsLittleMemoryBeyondTheFile) {
    // A child process holding a file in memory uploads it and reports how far its peak resident
    // size rose during the upload; a body joined in memory would add the file's size once more.
    constexpr std::size_t mebibytes = 48;
    const std::string size = std::to_string(mebibytes);
    std::vector<std::string> arguments{VESSIK_UPLOAD_CHILD, size};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    setenv("VESSIK_TEST_TOKEN", token.c_str(), 1);
    // AddressSanitizer keeps freed blocks aside (its quarantine) so that their reuse is caught:
    // every streamed piece freed would stay resident and look like a body held whole. The child
    // frees at once; a build without the sanitizer ignores the setting.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string sanitizerBefore = sanitizer != nullptr ? sanitizer : "";
    setenv("ASAN_OPTIONS",
           (sanitizerBefore + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(),
           1);
    int pipes[2];
    ASSERT_EQ(pipe(pipes), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipes[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("VESSIK_TEST_TOKEN");
    if (sanitizer != nullptr) {
        setenv("ASAN_OPTIONS", sanitizerBefore.c_str(), 1);
    } else {
        unsetenv("ASAN_OPTIONS");
    }
    close(pipes[1]);
    ASSERT_EQ(spawned, 0);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(pipes[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(pipes[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    const double rise = std::stod(out);  // relative to the file's size
    EXPECT_LT(rise, 0.5) << out;
    ASSERT_EQ(cloud->RequestCount(), 1u);
    EXPECT_GT(OnlyRequest().body.size(), mebibytes << 20);
}

}  // namespace
