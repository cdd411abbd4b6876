/*
 * Holds the host's UI state in a single UiState created on first use. DG classes register panel
 * and browser records, live dialogs and browsers, and the modal stack through the detail
 * functions. The public functions look windows, palettes and browsers up by title or guid, hand
 * out records, and run hook callbacks. Records are shared pointers and can outlive their windows.
 * The live lists hold raw pointers that the objects' constructors and destructors add and remove.
 * Reset clears the per-run settings and drops records whose alive flag is cleared.
 */
#include "DG/detail/HostUi.hpp"

#include <algorithm>
#include <utility>

#include "DG/Browser.hpp"
#include "DG/Dialog.hpp"
#include "DG/MainFrame.hpp"
#include "DG/ModalDialog.hpp"
#include "DG/Palette.hpp"
#include "DG/detail/UiRegistry.hpp"
#include "Host/detail/EventLoop.hpp"

namespace vhost::ui {

namespace {

// Each hook fills exactly one of its three callbacks, and RunHooks skips the empty ones.
struct Hook {
    HookId id = 0;
    PageHook onPageLoad;
    PageHook onScript;
    ModalHook onModalOpened;
};

// Main-thread state; the DG classes check the thread before they change it.
struct UiState {
    // Last panel id handed out; NewPanelId advances it.
    short lastPanelId = 0;
    std::vector<std::shared_ptr<DG::PanelRecord>> panels;
    std::vector<std::shared_ptr<DG::BrowserRecord>> browsers;
    std::vector<DG::Dialog*> liveDialogs;
    std::vector<DG::BrowserBase*> liveBrowsers;
    std::vector<DG::ModalDialog*> modalStack;
    std::vector<Hook> hooks;
    HookId lastHookId = 0;
    std::chrono::milliseconds stallTimeout{0};
    bool hotKeysEnabled = true;
};

UiState& State() {
    static UiState state;
    return state;
}

HookId AddHook(Hook hook) {
    UiState& s = State();
    // Ids start at 1 and keep rising, and Reset does not reset the counter, so a removed id is not
    // handed out again until the counter overflows.
    hook.id = ++s.lastHookId;
    s.hooks.push_back(std::move(hook));
    return s.lastHookId;
}

// Runs the hooks present now; one that is removed meanwhile does not run.
template <typename Member, typename... Args>
void RunHooks(Member member, Args&... args) {
    // Iterating over a copy lets a hook add or remove hooks while the hooks run; a hook added
    // during the run waits for the next run, and a hook removed meanwhile is detected by its id.
    const std::vector<Hook> snapshot = State().hooks;
    for (const Hook& hook : snapshot) {
        const auto& current = State().hooks;
        const bool present = std::any_of(current.begin(), current.end(),
                                         [&](const Hook& h) { return h.id == hook.id; });
        if (present && hook.*member) (hook.*member)(args...);
    }
}

}  // namespace

namespace detail {

short NewPanelId() {
    UiState& s = State();
    // Ids stay in 1..32767: after 32766 comes 32767, then 1, so ids repeat after a wrap.
    s.lastPanelId = s.lastPanelId == 32767 ? 1 : static_cast<short>(s.lastPanelId + 1);
    return s.lastPanelId;
}

void AddPanelRecord(const std::shared_ptr<DG::PanelRecord>& record) {
    State().panels.push_back(record);
}

void AddBrowserRecord(const std::shared_ptr<DG::BrowserRecord>& record) {
    State().browsers.push_back(record);
}

void AddLiveDialog(DG::Dialog* dialog) {
    State().liveDialogs.push_back(dialog);
}

void RemoveLiveDialog(DG::Dialog* dialog) {
    // std::erase removes every entry equal to the pointer.
    std::erase(State().liveDialogs, dialog);
}

void AddLiveBrowser(DG::BrowserBase* browser) {
    State().liveBrowsers.push_back(browser);
}

void RemoveLiveBrowser(DG::BrowserBase* browser) {
    std::erase(State().liveBrowsers, browser);
}

void PushModal(DG::ModalDialog* dialog) {
    State().modalStack.push_back(dialog);
}

void PopModal(DG::ModalDialog* dialog) {
    // Removes the dialog wherever it is in the stack, not only from the top.
    std::erase(State().modalStack, dialog);
}

void RunModalOpenedHooks(DG::ModalDialog& dialog) {
    RunHooks(&Hook::onModalOpened, dialog);
}

void RunPageLoadHooks(DG::BrowserBase& browser, const GS::UniString& url) {
    RunHooks(&Hook::onPageLoad, browser, url);
}

void RunScriptHooks(DG::BrowserBase& browser, const GS::UniString& script) {
    RunHooks(&Hook::onScript, browser, script);
}

}  // namespace detail

// A copy of the list in registration order, oldest first.
std::vector<DG::Dialog*> LiveWindows() {
    return State().liveDialogs;
}

// When several live windows share a title, the newest one wins.
DG::Dialog* FindWindow(const GS::UniString& title) {
    const auto& live = State().liveDialogs;
    const auto it = std::find_if(live.rbegin(), live.rend(),
                                 [&](const DG::Dialog* d) { return d->GetTitle() == title; });
    return it == live.rend() ? nullptr : *it;
}

// Searches oldest first; dynamic_cast skips dialogs that are not palettes.
DG::Palette* FindPalette(const GS::Guid& guid) {
    for (DG::Dialog* dialog : State().liveDialogs) {
        auto* palette = dynamic_cast<DG::Palette*>(dialog);
        if (palette != nullptr && palette->GetGuid() == guid) return palette;
    }
    return nullptr;
}

// The most recently pushed modal dialog that is still on the stack.
DG::ModalDialog* ActiveModal() {
    const auto& stack = State().modalStack;
    return stack.empty() ? nullptr : stack.back();
}

// Returns the panel's first item that is a browser.
DG::BrowserBase* BrowserOf(const DG::Panel& panel) {
    for (DG::Item* item : panel.GetItems()) {
        if (auto* browser = dynamic_cast<DG::BrowserBase*>(item)) return browser;
    }
    return nullptr;
}

DG::BrowserBase* FindBrowser(const GS::UniString& windowTitle) {
    const DG::Dialog* window = FindWindow(windowTitle);
    return window == nullptr ? nullptr : BrowserOf(*window);
}

// Includes the records of closed windows until Reset drops those that are no longer alive.
std::vector<std::shared_ptr<const DG::PanelRecord>> WindowRecords() {
    const auto& panels = State().panels;
    return {panels.begin(), panels.end()};
}

std::shared_ptr<const DG::PanelRecord> LastWindowRecord(const GS::UniString& title) {
    const auto& panels = State().panels;
    const auto it = std::find_if(panels.rbegin(), panels.rend(),
                                 [&](const auto& r) { return r->title == title; });
    // Newest record with the title, live or not.
    return it == panels.rend() ? nullptr : *it;
}

std::vector<std::shared_ptr<const DG::BrowserRecord>> BrowserRecords() {
    const auto& browsers = State().browsers;
    return {browsers.begin(), browsers.end()};
}

std::shared_ptr<const DG::BrowserRecord> LastBrowserRecord(const GS::UniString& windowTitle) {
    const auto& browsers = State().browsers;
    const auto it = std::find_if(browsers.rbegin(), browsers.rend(), [&](const auto& r) {
        // Records without a panel never match.
        return r->panel != nullptr && r->panel->title == windowTitle;
    });
    return it == browsers.rend() ? nullptr : *it;
}

HookId OnPageLoad(PageHook hook) {
    return AddHook(Hook{0, std::move(hook), {}, {}});
}

HookId OnScript(PageHook hook) {
    return AddHook(Hook{0, {}, std::move(hook), {}});
}

HookId OnModalOpened(ModalHook hook) {
    return AddHook(Hook{0, {}, {}, std::move(hook)});
}

void RemoveHook(HookId id) {
    std::erase_if(State().hooks, [id](const Hook& h) { return h.id == id; });
}

void SetModalStallTimeout(std::chrono::milliseconds timeout) {
    State().stallTimeout = timeout;
}

std::chrono::milliseconds GetModalStallTimeout() {
    const auto timeout = State().stallTimeout;
    // A timeout of zero or less means the host default.
    return timeout.count() > 0 ? timeout : vhost::DefaultStallTimeout();
}

bool HotKeysEnabled() {
    return State().hotKeysEnabled;
}

namespace detail {

void SetHotKeysEnabled(bool enabled) {
    State().hotKeysEnabled = enabled;
}

}  // namespace detail

void Reset() {
    UiState& s = State();
    s.hooks.clear();
    // Keeps only records that are still alive; the live-window lists and the modal stack are left
    // as they are.
    std::erase_if(s.panels, [](const auto& r) { return !r->alive; });
    std::erase_if(s.browsers, [](const auto& r) { return !r->alive; });
    s.stallTimeout = std::chrono::milliseconds(0);
    s.hotKeysEnabled = true;
    DG::GetApplication().GetMainFrame().ResetForHost();
}

}  // namespace vhost::ui

namespace DG {

// Linear search in registration order; the first dialog with the id wins.
Dialog* GetDialogFromId(short dialogId) {
    for (Dialog* dialog : vhost::ui::LiveWindows()) {
        if (dialog->GetId() == dialogId) return dialog;
    }
    return nullptr;
}

}  // namespace DG
