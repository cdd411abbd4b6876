/*
 * Helpers that both browser window kinds use during setup and refresh: reading the add-on's
 * version text from its resources, fetching the configured refresh script, and subscribing an
 * optional URL-change handler to a control.
 */
#include "Ui/BrowserWindowSupport.hpp"

#include "Configuration/ConfigService.hpp"
#include "Resources/AddOnResources.hpp"

namespace mirlec::ui {

GS::UniString AddOnVersion(GSResModule resourceModule) {
    GS::UniString version;
    RSGetIndString(&version, resources::AddOnInfoStrings, 2, resourceModule);
    return version;
}

std::optional<GS::UniString> ConfiguredRefreshFunction() {
    const auto& configuration = services::ConfigService::GetInstance()->GetConfiguration();
    // A missing configuration, an unset script and an empty script all give nullopt, so the caller
    // runs nothing in each of these cases.
    if (!configuration || !configuration->RefreshFunction.HasValue()) return std::nullopt;
    const GS::UniString& script = configuration->RefreshFunction.Get();
    if (script.IsEmpty()) return std::nullopt;
    return script;
}

void ForwardUrlChanges(DG::BrowserBase& browser,
                       const ztWebEngine::IBrowserWindow::URLChangeHandler& handler) {
    // An empty handler leaves the control's subscriptions as they are.
    if (!handler) return;
    browser.SubscribeURLChange(handler);
}

}  // namespace mirlec::ui
