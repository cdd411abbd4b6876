#pragma once

// The page object against the stand-in cloud over TLS on 127.0.0.1: a fresh host and session per
// test, the deployment pointed at the cloud, a valid access token, and window managers that
// record what the handlers ask of them.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../BridgeTestSupport.hpp"
#include "ACAPI/APIErrors.hpp"
#include "Authentication/Authenticator.hpp"
#include "Authentication/PellaroAuthenticator.hpp"
#include "CloudServer.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "JS/Value.hpp"
#include "Spheres/SphereTracker.hpp"
#include "Testing/detail/TimeScale.hpp"

namespace vessik::bridgetest {

// A window that records the scripts run in it and the deletion of its cookies.
class ScriptWindow : public RecordingWindow {
public:
    void ExecuteJS(const GS::UniString& script) override { scripts.push_back(script.ToUtf8()); }
    void DeleteAllCookies() override { ++cookieDeletions; }

    std::vector<std::string> scripts;
    int cookieDeletions = 0;
};

// Records the bridge's window calls as RecordingManager does, and has the main palette open.
class ManagerWithMainPalette : public RecordingManager {
public:
    std::shared_ptr<mirlec::ztWebEngine::IBrowserWindow> GetOpenWindow(
        PaletteIdentifiers id) const override {
        return id == PaletteIdentifiers::MainPalette ? mainPalette : nullptr;
    }
    void DeleteCookies(PaletteIdentifiers id) override {
        RecordingManager::DeleteCookies(id);
        if (const auto window = GetOpenWindow(id)) window->DeleteAllCookies();
    }

    std::shared_ptr<ScriptWindow> mainPalette = std::make_shared<ScriptWindow>();
};

class PageCloudTest : public BridgeTest {
protected:
    static constexpr const char* WebHost = "pellaro.example.test";

    void SetUp() override {
        BridgeTest::SetUp();
        cloud = std::make_unique<cloud::CloudServer>(Options());
        cloud->Start();
        caFile = Root() / "test-ca.pem";
        cloud->WriteCaPem(caFile);
        setenv("VESSIK_CA_FILE", caFile.c_str(), 1);
        setenv("VESSIK_API_HOST", cloud->HostPort().c_str(), 1);
        setenv("VESSIK_IDENTITY_HOST", cloud->HostPort().c_str(), 1);
        setenv("VESSIK_WEB_HOST", WebHost, 1);
        for (const char* name :
             {"VESSIK_CONNECT_TIMEOUT_MS", "VESSIK_HANDSHAKE_TIMEOUT_MS", "VESSIK_READ_TIMEOUT_MS"})
            setenv(name, vhost::testing::ScaledMs(std::chrono::seconds(30)).c_str(), 1);
        mirlec::services::configuration::DeploymentSettings::Reload();
        mirlec::services::SphereTracker::ResetForTesting();
        token = cloud->MintAccessToken();
        Tokens().SetAccessTokenForTesting(GS::UniString(token, CC_UTF8));
    }

    void TearDown() override {
        Tokens().SetAccessTokenForTesting(GS::UniString());
        cloud->Stop();
        cloud.reset();
        for (const char* name :
             {"VESSIK_CA_FILE", "VESSIK_API_HOST", "VESSIK_IDENTITY_HOST", "VESSIK_WEB_HOST",
              "VESSIK_CONNECT_TIMEOUT_MS", "VESSIK_HANDSHAKE_TIMEOUT_MS", "VESSIK_READ_TIMEOUT_MS"})
            unsetenv(name);
        mirlec::services::configuration::DeploymentSettings::Reload();
        mirlec::services::SphereTracker::ResetForTesting();
        BridgeTest::TearDown();
    }

    virtual cloud::CloudServerOptions Options() const { return {}; }

    static mirlec::services::authentication::PellaroAuthenticator& Tokens() {
        return *mirlec::services::authentication::PellaroAuthenticator::GetInstance();
    }
    static std::shared_ptr<mirlec::services::AppState> State() {
        return mirlec::services::AppState::GetInstance();
    }

    // Makes every network step give up after `ms` (scaled).
    static void UseReadTimeout(int ms) {
        const std::string scaled = vhost::testing::ScaledMs(std::chrono::milliseconds(ms));
        for (const char* name : {"VESSIK_READ_TIMEOUT_MS", "VESSIK_HANDSHAKE_TIMEOUT_MS"})
            setenv(name, scaled.c_str(), 1);
        mirlec::services::configuration::DeploymentSettings::Reload();
    }

    // Calls "setActiveProject" as the main page does; its answer.
    std::string Choose(const std::string& hub, Int32 project) {
        const std::string request =
            R"({"Hub":")" + hub + R"(","ProjectId":)" + std::to_string(project) + "}";
        return Call("setActiveProject", Text(request.c_str()));
    }

    // The answer's text when it is one (a JSON answer), else "".
    std::string AnswerText(const char* function, GS::Ref<JS::Base> argument = {}) {
        const GS::Ref<JS::Function> found = object->FindFunction(function);
        if (found.IsNull()) return "(no function)";
        const GS::Ref<JS::Base> answer = found->Invoke(std::move(argument));
        const auto* value = dynamic_cast<const JS::Value*>(answer.Get());
        if (value == nullptr || value->GetType() != JS::Value::STRING) return "(not a text)";
        return value->GetString().ToUtf8();
    }

    // The JSON answer of the function, parsed.
    rapidjson::Document Json(const char* function, GS::Ref<JS::Base> argument = {}) {
        rapidjson::Document document;
        document.Parse(AnswerText(function, std::move(argument)).c_str());
        return document;
    }

    std::vector<cloud::LoggedRequest> Sent() const { return cloud->Requests(); }
    std::vector<std::string> SentTargets() const {
        std::vector<std::string> targets;
        for (const auto& request : cloud->Requests())
            targets.push_back(request.method + " " + request.target);
        return targets;
    }

    std::unique_ptr<cloud::CloudServer> cloud;
    std::filesystem::path caFile;
    std::string token;
};

}  // namespace vessik::bridgetest
