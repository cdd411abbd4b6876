// The login with a real browser as the system browser: "Login" opens the authorization address,
// and headless Chromium follows it as a person's browser does, with its own requests, kept
// connections and the loopback page's refresh to the provider's page that confirms the sign-in.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Browser/detail/Engine.hpp"
#include "Browser/detail/ValueWire.hpp"
#include "GSRoot/GSException.hpp"
#include "LoginFixture.hpp"
#include "Menu/MenuCommandHandler.hpp"
#include "Windows/ShellApi.hpp"

namespace vessik::logintest {
namespace {

using vhost::browser::DevToolsReply;
using vhost::browser::Engine;
using vhost::browser::EngineOptions;
using vhost::browser::JsonStringLiteral;

// Outside CI a machine without Chromium skips this test; in CI it must run.
#define REQUIRE_CHROMIUM()                                                              \
    do {                                                                                \
        const std::filesystem::path program = EngineOptions::FromEnvironment().program; \
        if (!std::filesystem::exists(program)) {                                        \
            const char* ci = std::getenv("CI");                                         \
            if (ci != nullptr && std::string(ci) == "true")                             \
                FAIL() << "CI needs the browser engine, but " << program                \
                       << " is not installed (scripts/setup installs chromium)";        \
            GTEST_SKIP() << "browser engine tests skipped: " << program                 \
                         << " is not installed (scripts/setup installs chromium)";      \
        }                                                                               \
    } while (false)

std::string TextOf(const DevToolsReply& reply, const char* member) {
    if (!reply.ok || !reply.result) return {};
    const auto found = reply.result->FindMember(member);
    return found != reply.result->MemberEnd() && found->value.IsString()
               ? std::string(found->value.GetString(), found->value.GetStringLength())
               : std::string();
}

// What a tab shows: its address, whether its document has loaded, whether that document asks
// to be refreshed (go on elsewhere), and its text.
struct TabState {
    std::string address;
    bool loaded = false;
    bool refreshes = false;
    std::string text;
};

class BrowserLoginTest : public LoginTest {
protected:
    void TearDown() override {
        vhost::SetShellOpenHandler({});
        if (engine && !tab.empty())
            engine->Call("Target.closeTarget", "{\"targetId\":" + JsonStringLiteral(tab) + "}");
        engine.reset();
        LoginTest::TearDown();
    }

    // The system browser opens `address` in a new tab.
    void OpenTab(const std::string& address) {
        const DevToolsReply created =
            engine->Call("Target.createTarget", "{\"url\":" + JsonStringLiteral(address) + "}");
        ASSERT_TRUE(created.ok) << created.error;
        tab = TextOf(created, "targetId");
        const DevToolsReply attached =
            engine->Call("Target.attachToTarget",
                         "{\"targetId\":" + JsonStringLiteral(tab) + ",\"flatten\":true}");
        ASSERT_TRUE(attached.ok) << attached.error;
        session = TextOf(attached, "sessionId");
    }

    // One look at the tab; nothing while it is between documents.
    std::optional<TabState> Look() {
        const std::string expression =
            "JSON.stringify([location.href, document.readyState === 'complete', "
            "document.querySelector('meta[http-equiv=refresh i]') !== null, "
            "document.body ? document.body.innerText : ''])";
        const DevToolsReply reply = engine->Call(
            "Runtime.evaluate",
            "{\"returnByValue\":true,\"expression\":" + JsonStringLiteral(expression) + "}",
            session);
        if (!reply.ok || !reply.result) return std::nullopt;
        const auto result = reply.result->FindMember("result");
        if (result == reply.result->MemberEnd() || !result->value.IsObject()) return std::nullopt;
        const auto value = result->value.FindMember("value");
        if (value == result->value.MemberEnd() || !value->value.IsString()) return std::nullopt;
        rapidjson::Document parts;
        parts.Parse(value->value.GetString(), value->value.GetStringLength());
        if (!parts.IsArray() || parts.Size() != 4 || !parts[0].IsString() || !parts[1].IsBool() ||
            !parts[2].IsBool() || !parts[3].IsString())
            return std::nullopt;
        return TabState{parts[0].GetString(), parts[1].GetBool(), parts[2].GetBool(),
                        parts[3].GetString()};
    }

    // The page the tab settles on: loaded and not going on elsewhere (bounded).
    TabState SettledPage() {
        const auto deadline = std::chrono::steady_clock::now() + bounded;
        TabState last;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const std::optional<TabState> state = Look()) {
                last = *state;
                if (last.loaded && !last.refreshes && last.address.rfind("http", 0) == 0)
                    return last;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the tab did not settle; last seen at " << last.address;
        return last;
    }

    std::shared_ptr<Engine> engine;
    std::string tab;
    std::string session;
};

TEST_F(BrowserLoginTest, TheEngineSignsInAndEndsOnTheProvidersSignedInPage) {
    REQUIRE_CHROMIUM();
    EngineOptions options = EngineOptions::FromEnvironment();
    options.trustedCaPem = cloud->Ca().CaCertificatePem();
    try {
        engine = Engine::Start(options);
    } catch (const GS::GSException& e) {
        FAIL() << "the browser engine did not start: " << e.GetMessage().ToUtf8();
    }

    // "Login" while signed out opens the authorization address with the shell.
    std::mutex mutex;
    std::vector<std::string> opened;
    vhost::SetShellOpenHandler([&](const std::string& operation, const std::string& file) {
        std::lock_guard lock(mutex);
        if (operation == "open") opened.push_back(file);
    });
    ToggleMainWindowOrLogin();
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].rfind(cloud->BaseUrl() + "/connect/authorize?", 0), 0u) << opened[0];
    }
    vhost::ClearRecorded(vhost::channel::Report);

    OpenTab(opened[0]);
    const TabState page = SettledPage();

    // The sign-in completed: a token, one login command, nothing reported.
    EXPECT_TRUE(cloud->IsAccessTokenValid(Tokens().GetAccessToken().ToUtf8()));
    EXPECT_EQ(RunQueuedCommands(), 1);
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Report).empty());
    EXPECT_EQ(TokenRequests().size(), 1u);

    // The tab followed the loopback page on to the provider's page that confirms it.
    EXPECT_EQ(page.address, cloud->BaseUrl() + "/Account/LoggedIn?ui_locales=en");
    EXPECT_NE(page.text.find("Signed in"), std::string::npos) << page.text;
    EXPECT_EQ(page.text.find("no such resource"), std::string::npos) << page.text;
    EXPECT_EQ(cloud->RequestsMatching({"GET", "/Account/LoggedIn", {}}).size(), 1u);
}

}  // namespace
}  // namespace vessik::logintest
