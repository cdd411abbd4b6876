/*
 * Registers the add-on's browser windows with the palette controller from one table, where each
 * entry gives a window factory, a title, the configuration field holding the page address and a
 * client size. Palettes come from one resource dialog and differ only by the kind number given to
 * palette(). All dialogs share one factory that makes a new dialog on each call. Page addresses
 * are not read here: each window gets a provider that reads the configuration whenever the
 * controller asks for it.
 */
#include "Controllers/BrowserWindows.hpp"

#include <memory>

#include "Configuration/ConfigService.hpp"
#include "Json/Property.hpp"
#include "Resources/AddOnResources.hpp"
#include "Ui/BrowserDialog.hpp"
#include "Ui/BrowserPalette.hpp"

namespace mirlec::controllers {

namespace {

using services::configuration::Configuration;
using Id = ztWebEngine::PaletteIdentifiers;
using PageKey = Mirlec::Json::Property<GS::UniString> Configuration::*;

// The page address the configuration holds under `key`, or the empty text.
PaletteController::UrlProvider PageOf(PageKey key) {
    // The service is fetched once, at registration, but the configuration is read on each call, so
    // a changed address is seen at the next show or reload. A missing configuration or an unset
    // field gives the empty text.
    return [config = services::ConfigService::GetInstance(), key]() -> GS::UniString {
        const auto& configuration = config->GetConfiguration();
        if (!configuration || !((*configuration).*key).HasValue()) return {};
        return ((*configuration).*key).Get();
    };
}

GS::UniString AddOnName(GSResModule resourceModule) {
    GS::UniString name;
    // The main palette's title is the first string of the add-on's information string list in
    // resourceModule.
    RSGetIndString(&name, resources::AddOnInfoStrings, 1, resourceModule);
    return name;
}

}  // namespace

void RegisterBrowserWindows(PaletteController& controller, GSResModule resourceModule) {
    // palette(kind) returns a factory, and each call of that factory creates a new palette from
    // the same resource dialog: kind 1 for the main palette, 4 for the viewpoints palette.
    const auto palette = [resourceModule](int kind) {
        return [resourceModule, kind]() -> std::shared_ptr<ztWebEngine::IBrowserWindow> {
            return std::make_shared<ztWebEngine::BrowserPalette>(
                resourceModule, resources::BrowserPaletteDialog, kind, false);
        };
    };
    const PaletteController::WindowFactory dialog =
        [resourceModule]() -> std::shared_ptr<ztWebEngine::IBrowserWindow> {
        return std::make_shared<ui::BrowserDialog>(resourceModule, resources::BrowserDialog);
    };

    struct Window {
        Id id;
        PaletteController::WindowFactory factory;
        GS::UniString title;
        PageKey page;
        short width;
        short height;
    };
    // Sizes are width then height, in the order RegisterSize takes them. Only the main palette's
    // title comes from resources; the other titles are fixed English texts.
    const Window windows[] = {
        {Id::MainPalette, palette(1), AddOnName(resourceModule), &Configuration::IssuePage, 400,
         400},
        {Id::CreateIssue, dialog, "Create Issue", &Configuration::CreateIssuePage, 515, 630},
        {Id::EditIssue, dialog, "Edit Issue", &Configuration::EditIssuePage, 1000, 630},
        {Id::EditMultipleIssues, dialog, "Edit Multiple Issues", &Configuration::MultiEditIssuePage,
         535, 430},
        {Id::Viewpoints, palette(4), "Viewpoints", &Configuration::ViewpointPage, 800, 600},
        {Id::CreateIssueFromViews, dialog, "Create from views",
         &Configuration::CreateIssueFromViewsPage, 515, 590},
        {Id::Export, dialog, "Export", &Configuration::ExportPage, 500, 900},
        {Id::ExportOverview, dialog, "Export Overview", &Configuration::ExportOverviewPage, 500,
         500},
    };
    for (const Window& window : windows) {
        controller.RegisterFactory(window.id, window.factory);
        controller.RegisterTitle(window.id, window.title);
        controller.RegisterUrlProvider(window.id, PageOf(window.page));
        controller.RegisterSize(window.id, window.width, window.height);
    }
}

}  // namespace mirlec::controllers
