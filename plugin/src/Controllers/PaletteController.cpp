#include "Controllers/PaletteController.hpp"

#include "Shared/Singleton.hpp"

namespace mirlec::controllers {

using Instance = shared::Singleton<PaletteController>;

std::shared_ptr<PaletteController> PaletteController::GetInstance() {
    return Instance::Get([] {
        auto controller = std::make_shared<PaletteController>();
        IWindowManager::Install(controller);
        return controller;
    });
}

std::shared_ptr<PaletteController> PaletteController::PeekInstance() {
    return Instance::Peek();
}

void PaletteController::ReleaseAll() {
    if (const auto controller = PeekInstance()) controller->DropOpenWindows();
}

void PaletteController::ResetForTesting() {
    const std::shared_ptr<PaletteController> dropped = Instance::Peek();
    Instance::Reset();
    IWindowManager::Install(nullptr);
    if (dropped) dropped->DropOpenWindows();
}

void PaletteController::RegisterFactory(Id id, WindowFactory factory) {
    factories.Put(id, std::move(factory));
}

void PaletteController::RegisterUrlProvider(Id id, UrlProvider provider) {
    urlProviders.Put(id, std::move(provider));
}

void PaletteController::RegisterTitle(Id id, const GS::UniString& title) {
    titles.Put(id, title);
}

void PaletteController::RegisterSize(Id id, short width, short height) {
    sizes.Put(id, GS::Pair<short, short>(width, height));
}

void PaletteController::Show(Id id) {
    // The main palette stays beside whatever else is shown.
    for (const auto& [otherId, window] : OpenWindows()) {
        if (otherId != id && otherId != Id::MainPalette && window->IsVisible()) window->Hide();
    }

    if (const auto open = GetOpenWindow(id)) {
        // Its page stays as it is; a caller that wants it fresh reloads first.
        if (!open->IsVisible()) open->Show();
        return;
    }

    const WindowFactory* factory = factories.GetPtr(id);
    if (factory == nullptr || !*factory) return;
    // Held here as well: a dialog runs its modal loop inside Show, and what runs in that loop
    // (ReleaseAll included) must not destroy the dialog under it.
    const std::shared_ptr<ztWebEngine::IBrowserWindow> window = (*factory)();
    if (!window) return;
    {
        std::lock_guard lock(openWindowsMutex);
        openWindows.Put(id, window);
    }

    try {
        const UrlProvider* provider = urlProviders.GetPtr(id);
        const GS::UniString address =
            provider != nullptr && *provider ? (*provider)() : GS::UniString();
        const GS::UniString* title = titles.GetPtr(id);
        const GS::Pair<short, short>* size = sizes.GetPtr(id);
        window->InitBrowserControl(address, size != nullptr ? size->first : short(0),
                                   size != nullptr ? size->second : short(0),
                                   title != nullptr ? *title : GS::UniString());
        window->Show();
    } catch (...) {
        // A window that failed to start is not open: the next Show makes it anew. The caller's
        // guard reports the failure.
        Forget(id, window);
        throw;
    }
    if (!window->keep) Forget(id, window);
}

void PaletteController::Forget(Id id, const std::shared_ptr<ztWebEngine::IBrowserWindow>& window) {
    std::lock_guard lock(openWindowsMutex);
    // Only this window: its loop may have seen the identifier opened anew meanwhile.
    const auto* current = openWindows.GetPtr(id);
    if (current != nullptr && *current == window) openWindows.Delete(id);
}

void PaletteController::Close(Id id) {
    const auto window = GetOpenWindow(id);
    if (window && window->IsVisible()) window->Hide();
}

void PaletteController::Reload(Id id, const GS::UniString* suffix) {
    const auto window = GetOpenWindow(id);
    if (!window) return;
    const UrlProvider* provider = urlProviders.GetPtr(id);
    const GS::UniString address =
        provider != nullptr && *provider ? (*provider)() : GS::UniString();
    window->LoadUrl(address, suffix);
}

void PaletteController::DeleteCookies(Id id) {
    if (const auto window = GetOpenWindow(id)) window->DeleteAllCookies();
}

std::shared_ptr<ztWebEngine::IBrowserWindow> PaletteController::GetOpenWindow(Id id) const {
    std::lock_guard lock(openWindowsMutex);
    const auto* window = openWindows.GetPtr(id);
    return window != nullptr ? *window : nullptr;
}

GS::HashTable<PaletteController::Id, std::shared_ptr<ztWebEngine::IBrowserWindow>>
PaletteController::OpenWindows() const {
    std::lock_guard lock(openWindowsMutex);
    return openWindows;
}

void PaletteController::DropOpenWindows() {
    GS::HashTable<Id, std::shared_ptr<ztWebEngine::IBrowserWindow>> dropped;
    {
        std::lock_guard lock(openWindowsMutex);
        std::swap(dropped, openWindows);
    }
    // The windows go here, outside the lock: a dialog's destruction may reach back into the
    // session state.
}

}  // namespace mirlec::controllers
