/*
 * Implements the add-on's side of the browser control and the page's side used by tests and
 * devhost. Every operation first passes vhost::EnterOperation, then writes to the shared
 * BrowserRecord, and then either forwards to the engine page in engine_ or posts a simulated page
 * load to the main loop. The record is held through a shared pointer, so it stays readable after
 * the control is gone. alive_ is a shared flag that posted tasks and handler loops check after
 * running code that may destroy the control. URL-change handlers are copied before they are
 * called, so a handler that subscribes another does not disturb the loop.
 */
#include "DG/Browser.hpp"

#include <exception>
#include <string>
#include <utility>

#include "Browser/detail/EnginePage.hpp"

#include "DG/Panel.hpp"
#include "DG/detail/UiRegistry.hpp"
#include "GSRoot/GSException.hpp"
#include "Host/detail/EventLoop.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "JS/Function.hpp"
#include "JS/detail/Describe.hpp"

namespace DG {

// Registers the record and the live control before StartEngine, so the record exists even when the
// engine fails to start. StartEngine may leave engine_ null, which selects the recording backend
// for every later operation.
BrowserBase::BrowserBase(Panel& panel, short itemId)
    : Item(panel, itemId, "browser"), record_(std::make_shared<BrowserRecord>()) {
    record_->panel = panel.GetRecordPtr();
    record_->itemId = itemId;
    record_->width = GetWidth();
    record_->height = GetHeight();
    vhost::ui::detail::AddBrowserRecord(record_);
    vhost::ui::detail::AddLiveBrowser(this);
    StartEngine();
}

// Clears the shared alive flag first, so posted loads and calls still holding it do nothing.
// Destroying the engine page then closes its target, while the record stays reachable through
// other shared pointers, marked dead.
BrowserBase::~BrowserBase() {
    *alive_ = false;
    engine_.reset();
    record_->alive = false;
    vhost::ui::detail::RemoveLiveBrowser(this);
}

// The change is built before record_->url is overwritten, so previousUrl is the old address.
// Handlers run after the load has started, and their answers are ignored; loading the same address
// again records a load but calls no handler.
void BrowserBase::LoadURL(const GS::UniString& url) {
    if (vhost::EnterOperation("DG::BrowserBase::LoadURL") != NoError) return;
    const BrowserURLChangeArg change{url, record_->url};
    record_->url = url;
    record_->loads.push_back(url);
    record_->events.push_back("load " + url.ToUtf8());
    if (engine_) {
        // Marks the coming document request as the add-on's own, so OnDocumentRequest lets it
        // through without asking the handlers again.
        ownNavigationPending_ = true;
        engine_->Navigate(url.ToUtf8());
    } else {
        SchedulePageLoad();
    }
    if (change.url != change.previousUrl) {
        const std::vector<URLChangeHandler> handlers = urlChangeHandlers_;
        for (const URLChangeHandler& handler : handlers) handler(*this, change);
    }
}

// Every handler runs even after one refuses, because the handler call is evaluated before &&
// allowed. Example: handlers answering true, false, true leave allowed false, record "navigation
// refused" and answer false without touching the address.
bool BrowserBase::Navigate(const GS::UniString& url) {
    if (vhost::EnterOperation("DG::BrowserBase::Navigate") != NoError) return false;
    const BrowserURLChangeArg change{url, record_->url};
    record_->events.push_back("navigate " + url.ToUtf8());
    bool allowed = true;
    if (change.url != change.previousUrl) {
        const std::vector<URLChangeHandler> handlers = urlChangeHandlers_;
        for (const URLChangeHandler& handler : handlers)
            allowed = handler(*this, change) && allowed;
    }
    if (!allowed) {
        record_->events.push_back("navigation refused");
        return false;
    }
    record_->url = url;
    record_->loads.push_back(url);
    if (engine_) {
        ownNavigationPending_ = true;
        engine_->Navigate(url.ToUtf8());
    } else {
        SchedulePageLoad();
    }
    return true;
}

void BrowserBase::Reload() {
    if (vhost::EnterOperation("DG::BrowserBase::Reload") != NoError) return;
    // The reload is counted even without an engine; there, all loads requested before the posted
    // completion runs share that one completion.
    ++record_->reloads;
    record_->events.push_back("reload");
    if (engine_) {
        ownNavigationPending_ = true;
        // Until the page asked for is shown, reloading would reload the old document and abort
        // the new one: load the page asked for instead.
        if (shownUrl_ != record_->url && !record_->url.IsEmpty())
            engine_->Navigate(record_->url.ToUtf8());
        else
            engine_->Reload();
    } else {
        SchedulePageLoad();
    }
}

// loadPending_ lets several loads, navigations or reloads made before the posted task runs share
// one completion. The task holds the alive flag by value, so it does nothing once the control is
// destroyed.
void BrowserBase::SchedulePageLoad() {
    if (loadPending_) return;
    loadPending_ = true;
    vhost::MainLoop()->Post([this, alive = alive_] {
        if (*alive) FinishPageLoad();
    });
}

// Clears loadPending_ before the hooks run, so a hook that loads again schedules a new completion;
// the address is copied because a hook may change record_->url.
void BrowserBase::FinishPageLoad() {
    loadPending_ = false;
    ++record_->pageLoads;
    record_->events.push_back("loaded " + record_->url.ToUtf8());
    const GS::UniString url = record_->url;
    vhost::ui::detail::RunPageLoadHooks(*this, url);
}

// Script hooks run first and synchronously; the script then goes to the engine. The answer is true
// without an engine; with one, it is whether the engine took the script, and an exception raised
// by the script is recorded but still counts as taken.
bool BrowserBase::ExecuteJS(const GS::UniString& script) {
    if (vhost::EnterOperation("DG::BrowserBase::ExecuteJS") != NoError) return false;
    record_->scripts.push_back(script);
    record_->events.push_back("script " + script.ToUtf8());
    const std::shared_ptr<bool> alive = alive_;  // a hook may close the window
    vhost::ui::detail::RunScriptHooks(*this, script);
    // alive is a local copy of the shared flag, so reading it stays valid even when a hook
    // destroyed the control.
    if (!*alive || !engine_) return true;
    std::string error;
    const bool taken = engine_->Evaluate(script.ToUtf8(), &error);
    if (!error.empty()) RecordEngineTrouble("script failed: " + error);
    return taken;
}

void BrowserBase::DeleteAllCookies() {
    if (vhost::EnterOperation("DG::BrowserBase::DeleteAllCookies") != NoError) return;
    ++record_->cookieDeletions;
    record_->events.push_back("cookies deleted");
    std::string error;
    // The engine clears the cookies of the whole engine, not only this page's; without an engine
    // only the record changes.
    if (engine_ && !engine_->ClearCookies(&error))
        RecordEngineTrouble("cookies not deleted: " + error);
}

// An object with the same name is replaced in place, keeping the order. The record lists every
// registration, replacements included, and with an engine the objects script is rebuilt from all
// objects.
void BrowserBase::RegisterJSObject(const GS::Ref<JS::Object>& object) {
    if (vhost::EnterOperation("DG::BrowserBase::RegisterJSObject") != NoError) return;
    if (object.IsNull()) {
        vhost::Record(vhost::channel::Debug, "null JavaScript object registered");
        return;
    }
    bool replaced = false;
    for (GS::Ref<JS::Object>& existing : objects_) {
        if (existing->GetName() == object->GetName()) {
            existing = object;
            replaced = true;
        }
    }
    if (!replaced) objects_.push_back(object);
    record_->jsObjects.push_back(object->GetName());
    record_->events.push_back("js object " + object->GetName().ToUtf8());
    if (engine_) InstallPageObjects();
}

void BrowserBase::SubscribeURLChange(URLChangeHandler handler) {
    if (vhost::EnterOperation("DG::BrowserBase::SubscribeURLChange") != NoError) return;
    if (handler) urlChangeHandlers_.push_back(std::move(handler));
}

GS::Ref<JS::Object> BrowserBase::GetJSObject(const GS::UniString& name) const {
    for (const GS::Ref<JS::Object>& object : objects_) {
        if (object->GetName() == name) return object;
    }
    return GS::Ref<JS::Object>();
}

// With a dot, the part before the first dot names the object and the rest names the function:
// "App.save" looks up save in App only. Without a dot, the first object in registration order that
// has such a function wins.
GS::Ref<JS::Function> BrowserBase::FindFunction(const GS::UniString& function) const {
    const UIndex dot = function.FindFirst(".");
    if (dot != MaxUIndex) {
        const GS::Ref<JS::Object> object = GetJSObject(function.GetSubstring(0, dot));
        if (object.IsNull()) return GS::Ref<JS::Function>();
        return object->FindFunction(function.GetSubstring(dot + 1, function.GetLength()));
    }
    for (const GS::Ref<JS::Object>& object : objects_) {
        if (GS::Ref<JS::Function> found = object->FindFunction(function)) return found;
    }
    return GS::Ref<JS::Function>();
}

GS::Ref<JS::Base> BrowserBase::Call(const GS::UniString& function, GS::Ref<JS::Base> argument) {
    return Invoke(function, std::move(argument)).answer;
}

// No exception leaves here: a refusal, an unknown function or any exception from the function sets
// threw with a message and leaves the answer null. The call and its event are recorded in every
// case, through the local copy of the record.
BrowserBase::CallOutcome BrowserBase::Invoke(const GS::UniString& function,
                                             GS::Ref<JS::Base> argument) {
    // The record is held here: the function may close the window the control sits in.
    const std::shared_ptr<BrowserRecord> record = record_;
    PageCallRecord call{function, JS::Describe(argument)};
    GS::Ref<JS::Base> answer;
    if (vhost::EnterOperation("DG::BrowserBase::Call") != NoError) {
        call.threw = true;
        call.exception = "the host refused the call";
    } else if (const GS::Ref<JS::Function> target = FindFunction(function); target.IsNull()) {
        call.threw = true;
        call.exception = "TypeError: " + function.ToUtf8() + " is not a function";
    } else {
        try {
            answer = target->Invoke(std::move(argument));
            call.answer = JS::Describe(answer);
        } catch (const GS::GSException& e) {
            call.threw = true;
            call.exception = e.GetMessage().ToUtf8();
        } catch (const std::exception& e) {
            call.threw = true;
            call.exception = e.what();
        } catch (...) {
            call.threw = true;
            call.exception = "unknown exception";
        }
    }
    CallOutcome outcome{answer, call.threw, call.exception};
    record->events.push_back("call " + function.ToUtf8());
    record->calls.push_back(std::move(call));
    return outcome;
}

GS::Ref<JS::Base> BrowserBase::Call(const GS::UniString& function, const JS::Value& argument) {
    return Call(function, GS::Ref<JS::Base>(new JS::Value(argument)));
}

// The argument and handler are moved into the task and the function name is copied. When the task
// runs after the control is gone, neither the function nor onAnswer is called.
void BrowserBase::PostCall(const GS::UniString& function, GS::Ref<JS::Base> argument,
                           AnswerHandler onAnswer) {
    if (vhost::EnterOperation("DG::BrowserBase::PostCall") != NoError) return;
    vhost::MainLoop()->Post([this, alive = alive_, function, argument = std::move(argument),
                             onAnswer = std::move(onAnswer)]() mutable {
        if (!*alive) return;
        GS::Ref<JS::Base> answer = Call(function, std::move(argument));
        if (onAnswer) onAnswer(std::move(answer));
    });
}

// Keeps the record's size and the engine page's size in step with the item; the engine page
// ignores a size that is not positive.
void BrowserBase::SizeChanged() {
    record_->width = GetWidth();
    record_->height = GetHeight();
    if (engine_) engine_->SetSize(GetWidth(), GetHeight());
    record_->events.push_back("size " + std::to_string(GetWidth()) + "x" +
                              std::to_string(GetHeight()));
}

}  // namespace DG
