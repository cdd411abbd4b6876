#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Callbacks/BrowserCallbacksJS.hpp"
#include "Configuration/ConfigService.hpp"
#include "GSRoot/Ref.hpp"
#include "Host/detail/HostLog.hpp"
#include "JS/Function.hpp"
#include "JS/Object.hpp"
#include "JS/Value.hpp"
#include "JS/detail/Describe.hpp"
#include "PageObject/PageFunctionTable.hpp"
#include "Session/AppState.hpp"
#include "Snapshot/SnapshotExport.hpp"
#include "Spheres/SphereLib.hpp"
#include "Testing/detail/HostTest.hpp"
#include "Windows/IBrowserWindow.hpp"
#include "Windows/IWindowManager.hpp"

namespace vessik::bridgetest {

using mirlec::ztWebEngine::PaletteIdentifiers;

// A window that records the titles it is given; `onSetTitle` may throw to play a failing window.
class RecordingWindow : public mirlec::ztWebEngine::IBrowserWindow {
public:
    RecordingWindow() : IBrowserWindow(true) {}

    void RunRefreshFunction() override {}
    void InitBrowserControl(const GS::UniString&, short, short, const GS::UniString&) override {}
    void LoadUrl(const GS::UniString&, const GS::UniString*) override {}
    void SetTitle(const GS::UniString& title) override {
        if (onSetTitle) onSetTitle();
        titles.push_back(title.ToUtf8());
    }
    void DeleteAllCookies() override {}
    void ExecuteJS(const GS::UniString&) override {}
    bool IsVisible() override { return true; }
    bool Show() override { return true; }
    bool Hide() override { return true; }

    std::vector<std::string> titles;
    std::function<void()> onSetTitle;
};

// A window manager that records what the bridge asks of it, as "close 7" and the like.
class RecordingManager : public mirlec::controllers::IWindowManager {
public:
    void Show(PaletteIdentifiers id) override { Note("show", id); }
    void Close(PaletteIdentifiers id) override { Note("close", id); }
    void Reload(PaletteIdentifiers id, const GS::UniString*) override { Note("reload", id); }
    void DeleteCookies(PaletteIdentifiers id) override { Note("cookies", id); }
    std::shared_ptr<mirlec::ztWebEngine::IBrowserWindow> GetOpenWindow(
        PaletteIdentifiers) const override {
        return nullptr;
    }

    std::vector<std::string> calls;

private:
    void Note(const char* what, PaletteIdentifiers id) {
        calls.push_back(std::string(what) + " " + std::to_string(static_cast<int>(id)));
    }
};

// A fresh host, session state, marker library and temporary image folder per test, and the page
// object of a recording window, whose functions the test calls as the page would.
class BridgeTest : public vhost::testing::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ResetServices();
        object = mirlec::controllers::BrowserCallbacksJS::GenerateCBObject("2.1.3", &window);
    }

    void TearDown() override {
        mirlec::controllers::IWindowManager::Install(nullptr);
        ResetServices();
        HostTest::TearDown();
    }

    static void ResetServices() {
        mirlec::services::AppState::ResetForTesting();
        mirlec::services::ConfigService::ResetForTesting();
        mirlec::services::SphereLib::ResetForTesting();
        mirlec::controllers::PageFunctionTable::ResetForTesting();
        SnapshotExport::ReleaseTempImageFolder();
    }

    // Calls the page function as a page would and answers JS::Describe of its answer.
    std::string Call(const char* name, GS::Ref<JS::Base> argument = {}) {
        const GS::Ref<JS::Function> function = object->FindFunction(name);
        if (function.IsNull()) return "(no function " + std::string(name) + ")";
        return JS::Describe(function->Invoke(std::move(argument)));
    }

    static GS::Ref<JS::Base> Text(const char* text) {
        return GS::Ref<JS::Base>(new JS::Value(GS::UniString(text, CC_UTF8)));
    }
    static GS::Ref<JS::Base> Number(Int32 n) { return GS::Ref<JS::Base>(new JS::Value(n)); }

    std::shared_ptr<RecordingManager> InstallManager() {
        auto manager = std::make_shared<RecordingManager>();
        mirlec::controllers::IWindowManager::Install(manager);
        return manager;
    }

    static std::vector<std::string> Reports() { return vhost::Recorded("report"); }
    static std::vector<std::string> Debug() { return vhost::Recorded("debug"); }

    RecordingWindow window;
    GS::Ref<JS::Object> object;
};

}  // namespace vessik::bridgetest
