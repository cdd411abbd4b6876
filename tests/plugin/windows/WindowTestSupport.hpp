#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Authentication/Authenticator.hpp"
#include "Configuration/ConfigService.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "Controllers/BrowserWindows.hpp"
#include "Controllers/PaletteController.hpp"
#include "DG/Browser.hpp"
#include "DG/ModalDialog.hpp"
#include "DG/detail/HostUi.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/ModuleResources.hpp"
#include "JS/Value.hpp"
#include "JS/detail/Describe.hpp"
#include "Resources/AddOnResources.hpp"
#include "Session/AppState.hpp"
#include "Spheres/SphereLib.hpp"
#include "Testing/detail/HostTest.hpp"

namespace vessik::windowtest {

using mirlec::controllers::PaletteController;
using Id = mirlec::ztWebEngine::PaletteIdentifiers;

// The page addresses of the built-in configuration, on the default web-page host.
inline std::string PageAddress(const std::string& page) {
    return "https://addin.pellaro.com/" + page;
}

// A fresh host, fresh add-on services and the add-on's resources per test. The window manager
// is dropped before the host goes, so every window goes with a host present.
class WindowTest : public vhost::testing::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ResetServices();
        resources = vhost::LoadResourceDescriptionFile(VESSIK_ADDON_RESOURCES);
    }

    void TearDown() override {
        ResetServices();
        HostTest::TearDown();
    }

    static void ResetServices() {
        PaletteController::ResetForTesting();
        mirlec::services::AppState::ResetForTesting();
        mirlec::services::ConfigService::ResetForTesting();
        mirlec::services::configuration::DeploymentSettings::Reload();
        mirlec::services::SphereLib::ResetForTesting();
        mirlec::authentication::Authenticator::GetInstance()->ResetForTesting();
    }

    // The window manager with the add-on's eight windows registered, as start-up leaves it.
    std::shared_ptr<PaletteController> Windows() {
        auto controller = PaletteController::GetInstance();
        if (!registered) mirlec::controllers::RegisterBrowserWindows(*controller, resources);
        registered = true;
        return controller;
    }

    // Runs `inside` once, when the next modal dialog has opened (its loop runs right after).
    void WhenModalOpens(std::function<void(DG::ModalDialog&)> inside) {
        // The host runs copies of its hooks: the once-only state is shared.
        auto done = std::make_shared<bool>(false);
        auto hookId = std::make_shared<vhost::ui::HookId>(0);
        *hookId = vhost::ui::OnModalOpened(
            [inside = std::move(inside), done, hookId](DG::ModalDialog& dialog) {
                if (*done) return;
                *done = true;
                vhost::ui::RemoveHook(*hookId);
                inside(dialog);
            });
    }

    static std::shared_ptr<const DG::BrowserRecord> BrowserOf(const char* title) {
        return vhost::ui::LastBrowserRecord(title);
    }

    GSResModule resources = 0;
    bool registered = false;
};

}  // namespace vessik::windowtest
