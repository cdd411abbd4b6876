// The add-on end to end in the browser engine: devhost loads the module (dlopen, the four entry
// points) and, after a real login through the stand-in identity provider, plays scripts/run's
// day through the stand-in cloud's real pages in headless Chromium, then the module commands.
// One run serves every test here; each test reads its part of the transcript (the pages' __log,
// read with "js" lines, and the host's records of the page calls), the screenshots, or the
// cloud's request log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Browser/detail/Engine.hpp"
#include "ChildProcess.hpp"
#include "CloudServer.hpp"
#include "PageFunctionNames.hpp"
#include "TestPorts.hpp"
#include "Testing/detail/TimeScale.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::vector<std::string>& kPageFunctions = vessik::testing::PageFunctionNames();

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The JSON a "js" line printed for the first line at or after `from` that starts with `line`.
std::string JsAnswer(const std::string& transcript, const std::string& line, std::size_t from = 0) {
    const std::size_t at = transcript.find("> " + line + "\n", from);
    if (at == std::string::npos) return "<no line " + line + ">";
    const std::size_t answer = transcript.find("  js: ", at);
    if (answer == std::string::npos) return "<no answer>";
    const std::size_t end = transcript.find('\n', answer);
    return transcript.substr(answer + 6, end - answer - 6);
}

// The texts of the arrays that "js" lines ending in `ending` answered.
std::vector<std::string> TextArrays(const std::string& transcript, const std::string& ending) {
    std::vector<std::string> texts;
    for (std::size_t at = transcript.find("\n> js "); at != std::string::npos;
         at = transcript.find("\n> js ", at + 1)) {
        const std::size_t lineEnd = transcript.find('\n', at + 1);
        const std::string line = transcript.substr(at + 3, lineEnd - at - 3);
        if (line.size() < ending.size() ||
            line.compare(line.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        rapidjson::Document json;
        json.Parse(JsAnswer(transcript, line, at).c_str());
        if (!json.IsArray()) continue;
        for (const auto& item : json.GetArray())
            if (item.IsString()) texts.push_back(item.GetString());
    }
    return texts;
}

// What the host's browser controls recorded of the calls pages made to the add-on (the "calls"
// lines at the end of the session), the function without its object's name: "function
// answered", "function -> answer" (for the functions a "calls" line named) or "function threw
// ...". The host keeps these also for windows that a call closed, so the answer of such a call is
// there whatever became of its page.
std::vector<std::string> HostCallRecords(const std::string& transcript) {
    std::vector<std::string> calls;
    const std::string object = "\" ACAPI.";
    for (std::size_t at = transcript.find("\n  call: \""); at != std::string::npos;
         at = transcript.find("\n  call: \"", at + 1)) {
        const std::size_t end = transcript.find('\n', at + 1);
        const std::string line = transcript.substr(at + 1, end - at - 1);
        const std::size_t name = line.find(object);
        if (name != std::string::npos) calls.push_back(line.substr(name + object.size()));
    }
    return calls;
}

// The picture's size when libpng reads the file as a PNG, else 0 x 0.
std::pair<png_uint_32, png_uint_32> PngSize(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {0, 0};
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read ? std::make_pair(image.width, image.height) : std::make_pair(0u, 0u);
}

class PagesEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path chromium = vhost::browser::EngineOptions::FromEnvironment().program;
        if (!fs::exists(chromium)) {
            skipReason_ = "end-to-end tests skipped: no browser engine at " + chromium.string() +
                          " (scripts/setup installs chromium)";
            return;
        }
        root_ =
            new fs::path(fs::temp_directory_path() / ("vessik-e2e-" + std::to_string(getpid())));
        fs::remove_all(*root_);
        fs::create_directories(*root_ / "host");
        fs::create_directories(*root_ / "output");
        cloud_ = new vessik::cloud::CloudServer();
        cloud_->Start();
        cloud_->WriteCaPem(*root_ / "ca.pem");
        const vessik::plugintest::ReservedLoopbackPort reserved;
        const std::uint16_t port = reserved.Get();
        const std::string redirect = "http://127.0.0.1:" + std::to_string(port);
        const vessik::cloud::OAuthClient client = cloud_->GetOAuthClient();
        cloud_->SetOAuthClient({client.clientId, client.clientSecret, redirect});

        // The day of scripts/run after its sample project, then the module commands.
        const fs::path output = *root_ / "output";
        std::string session = ReadFile(fs::path(VESSIK_SESSIONS_DIR) / "sample-project.devhost") +
                              ReadFile(fs::path(VESSIK_SESSIONS_DIR) / "day.devhost.in") +
                              ReadFile(fs::path(VESSIK_E2E_DIR) / "commands.devhost");
        for (const auto& [key, value] : std::map<std::string, std::string>{
                 {"@OUTPUT@", output.string()}, {"@LOOPBACK_PORT@", std::to_string(port)}}) {
            for (std::size_t at = session.find(key); at != std::string::npos;
                 at = session.find(key, at))
                session.replace(at, key.size(), value);
        }
        std::ofstream(*root_ / "day.devhost") << session;

        const std::map<std::string, std::string> environment = {
            {"VESSIK_API_HOST", cloud_->HostPort()},
            {"VESSIK_IDENTITY_HOST", cloud_->HostPort()},
            {"VESSIK_WEB_HOST", cloud_->HostPort()},
            {"VESSIK_CA_FILE", (*root_ / "ca.pem").string()},
            {"VESSIK_CLIENT_ID", client.clientId},
            {"VESSIK_CLIENT_SECRET", client.clientSecret},
            {"VESSIK_LOOPBACK_PORT", std::to_string(port)},
            {"VESSIK_HOST_ROOT", (*root_ / "host").string()},
            {"VESSIK_HOST_BROWSER", "chromium"},
            {"VESSIK_HOST_STALL_MS", vhost::testing::ScaledMs(std::chrono::seconds(120))},
            {"VESSIK_IMAGE_EDITOR", VESSIK_EDITOR},
            {"VESSIK_EDITOR_IMAGE", (output / "day-00-sample-3d.png").string()},
            // The module's process-lifetime blocks lose their last pointer when devhost
            // unmaps it.
            {"ASAN_OPTIONS", "detect_leaks=0"}};
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        run_ = new vhost::testing::ChildResult(vhost::testing::RunChild(
            {VESSIK_DEVHOST, VESSIK_ADDON_MODULE, (*root_ / "day.devhost").string()},
            std::chrono::seconds(600), vhost::testing::ChildOutput::StdoutOnly));
        for (const auto& [name, value] : environment) unsetenv(name.c_str());
        cloud_->Stop();
        // Chromium is there but would not start (a sandbox, a broken install): the controls
        // stayed on the recording backend, and the first engine line said so.
        if (run_->out.find("error: the browser engine is off") != std::string::npos) {
            std::cerr << "devhost's transcript:\n" << run_->out;
            skipReason_ = "end-to-end tests skipped: the browser engine at " + chromium.string() +
                          " did not start (devhost's transcript above)";
        }
    }

    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
        delete cloud_;
        cloud_ = nullptr;
        if (root_ != nullptr && !HasFailure()) fs::remove_all(*root_);
        delete root_;
        root_ = nullptr;
    }

    void SetUp() override {
        if (!skipReason_.empty()) {
            const char* ci = std::getenv("CI");
            if (ci != nullptr && std::string(ci) == "true")
                FAIL() << "CI needs the browser engine: " << skipReason_;
            GTEST_SKIP() << skipReason_;
        }
        ASSERT_NE(run_, nullptr);
        ASSERT_FALSE(run_->timedOut) << "devhost did not end in time:\n" << run_->out;
    }

    const std::string& Transcript() const { return run_->out; }

    static inline std::string skipReason_;
    static inline fs::path* root_ = nullptr;
    static inline vessik::cloud::CloudServer* cloud_ = nullptr;
    static inline vhost::testing::ChildResult* run_ = nullptr;
};

TEST_F(PagesEndToEndTest, TheWholeDayRunsThroughThePagesWithoutAFailedLine) {
    EXPECT_EQ(run_->exitCode, 0) << Transcript();
    EXPECT_EQ(Transcript().find("  error: "), std::string::npos) << Transcript();
    // The login was real: the system browser's way through the provider to the loopback server.
    EXPECT_THAT(Transcript(), HasSubstr("/connect/authorize -> 302 Found, to http://127.0.0.1:"));
    EXPECT_THAT(Transcript(), HasSubstr("  command: KX10 v1 from the event loop -> 0\n"));
}

TEST_F(PagesEndToEndTest, ThePageObjectHasEveryFunctionInItsOrder) {
    const std::string keys = JsAnswer(Transcript(), "js \"Quenlar Vessik\" Object.keys(ACAPI)");
    rapidjson::Document json;
    json.Parse(keys.c_str());
    ASSERT_TRUE(json.IsArray()) << keys;
    std::vector<std::string> names;
    for (const auto& name : json.GetArray()) names.push_back(name.GetString());
    EXPECT_EQ(names, kPageFunctions);
}

// Every function was called from page JavaScript and answered: the pages' own logs name the
// functions answered there (errors as "name!error"), and the host's records of the page calls
// hold every call's answer, also of the calls that closed their own window.
TEST_F(PagesEndToEndTest, EveryPageFunctionWasCalledFromAPageAndAnswered) {
    std::set<std::string> answered;
    std::vector<std::string> entries = TextArrays(Transcript(), "__answered()");
    ASSERT_FALSE(entries.empty());
    const std::vector<std::string> calls = HostCallRecords(Transcript());
    ASSERT_FALSE(calls.empty());
    for (const std::string& call : calls) {
        const std::size_t answered = call.find(" answered");
        if (call.find(" threw ") != std::string::npos)
            ADD_FAILURE() << "a page call failed: " << call;
        else if (answered != std::string::npos)
            entries.push_back(call.substr(0, answered));
    }
    for (const std::string& entry : entries) {
        const std::size_t arrow = entry.find(" -> ");
        if (entry.find('!') != std::string::npos && arrow == std::string::npos)
            ADD_FAILURE() << "a page call failed: " << entry;
        answered.insert(arrow == std::string::npos ? entry : entry.substr(0, arrow));
    }
    std::vector<std::string> missing;
    for (const std::string& name : kPageFunctions)
        if (answered.count(name) == 0) missing.push_back(name);
    EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_F(PagesEndToEndTest, ThePagesShowWhatTheAddOnAnswered) {
    const std::string& t = Transcript();
    struct Case {
        const char* line;    // the "js" line, without "> "
        const char* answer;  // a part of its answer
    };
    const Case cases[] = {
        {"js \"Quenlar Vessik\" document.getElementById('page-info').textContent",
         "\"Page 1 of 1 · 4 issues\""},
        {"js \"Create Issue\" __log.map(e => e.fn)", "\"extractViewpoint\""},
        {"js \"Edit issue #5\" document.getElementById('tab-comments').textContent",
         "\"Comments (1)\""},
        {"js \"Edit issue #5\" document.getElementById('tab-attachments').textContent",
         "\"Attachments (1)\""},
        {"js \"Quenlar Vessik\" document.getElementById('connection-info').textContent",
         "HTTP 200"},
        {"js \"Edit issue #5\" [document.getElementById('tab-comments').textContent, "
         "document.getElementById('tab-attachments').textContent]",
         "[\"Comments (0)\",\"Attachments (0)\"]"},
        // The bulk edit's dialog shows both issues as they stand and a change for each of them.
        {"js \"Edit Multiple Issues\" Array.from(document.querySelectorAll('#multi-issues li'))",
         "[\"#2 Missing fire door in stair core In progress Normal\",\"#4 Crane position blocks "
         "the loading bay Open Normal\"]"},
        {"js \"Edit Multiple Issues\" [['multi-status', 'Closed'], ['multi-priority', 'High']]",
         "[\"Closed\",\"High\"]"},
        {"js \"Quenlar Vessik\" Array.from(document.querySelectorAll('#issue-list li')).map(li => "
         "li.innerText.split",
         "\"#2 Missing fire door in stair core Closed High\""},
        {"js \"Quenlar Vessik\" Array.from(document.querySelectorAll('#issue-list li')).map(li => "
         "li.innerText.split",
         "#4 Crane position blocks the loading bay Closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::size_t at = t.find(std::string("> ") + c.line);
        ASSERT_NE(at, std::string::npos);
        const std::size_t lineEnd = t.find('\n', at);
        EXPECT_THAT(JsAnswer(t, t.substr(at + 2, lineEnd - at - 2), at), HasSubstr(c.answer));
    }
    // The calls that closed their own windows, as the host saw them answered: their pages may be
    // gone before they could keep the answer.
    const std::vector<std::string> calls = HostCallRecords(t);
    for (const char* expected :
         {"confirmCreateIssueDialog -> true", "cancelCreateIssueDialog -> true",
          "editDialogPublish -> true", "editDialogCancel -> true", "viewpointDialogCancel -> true",
          "exp_CancelDialog -> true", "crt_views_cancelDialog -> true", "crt_views_Publish -> true",
          "exp_Publish -> true"})
        EXPECT_THAT(calls, ::testing::Contains(std::string(expected)));
    // It answers nothing.
    EXPECT_THAT(calls, ::testing::Contains(::testing::StartsWith("exp_CloseExportStatus -> ")));
    // The image editor's picture reached the edit page.
    EXPECT_THAT(t, HasSubstr("  script: Edit issue #5: updateImage({\"base64\":\"data:image/png"));
}

// The pages' journal, read from the main page at the end of the day, keeps the answer of every
// call that closed its own window, in the order of the day: pages answering at the same time
// lose none of each other's entries.
TEST_F(PagesEndToEndTest, TheJournalKeepsTheAnswerOfEveryPage) {
    EXPECT_EQ(
        TextArrays(Transcript(), ".map(e => e.fn + ' -> ' + JSON.stringify(e.answer)))]"),
        (std::vector<std::string>{
            "confirmCreateIssueDialog -> true", "editDialogPublish -> true",
            "viewpointDialogCancel -> true", "exp_Publish -> true", "exp_CloseExportStatus -> null",
            "cancelCreateIssueDialog -> true", "crt_views_cancelDialog -> true",
            "crt_views_Publish -> true", "editDialogCancel -> true", "exp_CancelDialog -> true"}));
}

TEST_F(PagesEndToEndTest, EveryModuleCommandAnswersAfterTheDay) {
    const std::string& t = Transcript();
    const std::size_t start = t.find("> echo == Module commands");
    ASSERT_NE(start, std::string::npos);
    struct Case {
        const char* command;
        const char* outcome;  // what follows its line
    };
    const Case cases[] = {
        {"command KX01", "  command: KX01 v1 -> 0\n  result: ok \"\""},
        {"command KX02", "  result: ok \"[{\"id\":"},
        {"command KX03", "  view: zoom to selection: 1 elements\n  result: ok \"\""},
        {"command KX04", "  view: zoom to selection: 2 elements\n  result: ok \"\""},
        {"command KX05", "  result: ok \"\""},
        {"command KX06", "  view: zoom to selection: 3 elements\n  result: ok \"\""},
        {"command KX07",
         "  command: KX07 v1 -> APIERR_MODULCMDNOHANDLER (0x81060015)\n  result: no answer"},
        {"command KX08",
         "  command: KX08 v1 -> APIERR_MODULCMDNOHANDLER (0x81060015)\n  result: no answer"},
        {"command KX09", "  result: ok \"true\""},
        {"command KX10", "  command: KX10 v1 -> 0\n  result: no answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::size_t at = t.find(std::string("> ") + c.command, start);
        ASSERT_NE(at, std::string::npos);
        const std::size_t next = t.find("\n> ", at + 1);
        EXPECT_THAT(t.substr(at, next - at), HasSubstr(c.outcome));
    }
}

TEST_F(PagesEndToEndTest, EveryWindowTheDayOpenedHasItsScreenshot) {
    const char* const pictures[] = {"day-01-projects.png",        "day-02-issues.png",
                                    "day-03-create-issue.png",    "day-04-issue.png",
                                    "day-05-edit-issue.png",      "day-06-viewpoints.png",
                                    "day-07-multi-edit.png",      "day-08-export.png",
                                    "day-09-export-overview.png", "day-10-create-from-views.png",
                                    "day-11-signed-out.png"};
    for (const char* picture : pictures) {
        SCOPED_TRACE(picture);
        const auto [width, height] = PngSize(*root_ / "output" / picture);
        EXPECT_GT(width, 100u);
        EXPECT_GT(height, 100u);
    }
    // The main palette's page at its registered size, the edit dialog's at its own.
    EXPECT_EQ(PngSize(*root_ / "output" / "day-01-projects.png"), std::make_pair(396u, 396u));
    EXPECT_EQ(PngSize(*root_ / "output" / "day-05-edit-issue.png"), std::make_pair(996u, 626u));
}

TEST_F(PagesEndToEndTest, TheCloudSawTheDaysWork) {
    std::map<std::string, int> seen;
    std::string all;
    for (const vessik::cloud::LoggedRequest& request : cloud_->Requests()) {
        std::string path = request.path;
        // Identifiers apart, so a row names the route.
        for (char& c : path)
            if (c >= '0' && c <= '9') c = '#';
        ++seen[request.method + " " + path];
        all += request.method + " " + request.path + "\n";
    }
    // One row per kind of work the day did; "#" stands for the digits of identifiers.
    const char* const routes[] = {
        "GET /.well-known/openid-configuration",  // start-up
        "POST /connect/token",                    // the login's code for tokens
        "GET /index.html",                        // the pages, from the page host's root
        "GET /createIssue.html",
        "GET /editIssue.html",
        "GET /multiEditIssue.html",
        "GET /viewpoint.html",
        "GET /exportWindow.html",
        "GET /exportStatus.html",
        "GET /createIssueView.html",
        "GET /about.json",  // "fetch" from the main page
        "GET /v#/hubs/hub-north/projects/###/Issues",
        "POST /v#/hubs/hub-north/projects/###/Issues",  // created from the location and the view
        "POST /v#/hubs/hub-north/projects/###/Issues/####/Viewpoints",
        "POST /v#/hubs/hub-north/projects/###/Issues/####/Comments",
        "POST /v#/hubs/hub-north/projects/###/Issues/####/Attachments",
        "DELETE /v#/hubs/hub-north/projects/###/Issues/####/Comments/####",
        "DELETE /v#/hubs/hub-north/projects/###/Issues/####/Attachments/####",
        "PUT /v#/hubs/hub-north/projects/###/Issues/####",                  // edit and quick update
        "PUT /v#/hubs/hub-north/projects/###/Issues/####/Viewpoints/####",  // the edited image
        "PATCH /v#/hubs/hub-north/projects/###/Issues",                     // the bulk edit
        "PATCH /v#/hubs/hub-north/projects/###/Issues/####",                // archived
        "POST /v#/hubs/hub-north/projects/###/Issues/####/Viewpoints/####/Comments",
        "DELETE /v#/hubs/hub-north/projects/###/Issues/####/Viewpoints/####/Comments/####",
        "POST /v#/hubs/hub-north/projects/###/Models",     // the IFC upload
        "PUT /v#/hubs/hub-north/projects/###/models/###",  // moved into a folder
        "GET /connect/endsession",                         // logout
    };
    for (const char* route : routes) EXPECT_GT(seen[route], 0) << route << "\n" << all;
    // Issues came from the picked location and from the views.
    EXPECT_GE(seen["POST /v#/hubs/hub-north/projects/###/Issues"], 2) << all;
    // Both layouts went up as sheets.
    EXPECT_EQ(seen["POST /v#/hubs/hub-north/projects/###/sheets"], 2) << all;
    // The bulk edit changed exactly the two checked issues.
    const std::vector<vessik::cloud::LoggedRequest> requests = cloud_->Requests();
    for (const vessik::cloud::LoggedRequest& request : requests) {
        if (request.method != "PATCH" || !request.path.ends_with("/Issues")) continue;
        EXPECT_THAT(std::string(request.body), HasSubstr("1002")) << request.body;
        EXPECT_THAT(std::string(request.body), HasSubstr("1004")) << request.body;
    }
}

}  // namespace
