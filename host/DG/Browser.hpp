#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Browser/detail/Evaluation.hpp"
#include "DG/Item.hpp"
#include "DG/detail/Records.hpp"
#include "GSRoot/Ref.hpp"
#include "GSRoot/UniString.hpp"
#include "JS/Base.hpp"
#include "JS/Object.hpp"
#include "JS/Value.hpp"

namespace vhost::browser {
class EnginePage;
struct DevToolsEvent;
}  // namespace vhost::browser

namespace DG {

class BrowserBase;

struct BrowserURLChangeArg {
    // Assumed: the browser control.
    GS::UniString url;          // the new page address
    GS::UniString previousUrl;  // the address before
};

// The embedded browser control. This host runs no web engine: it records what the add-on does
// to the control, and the page is played by tests and devhost through the page side below.
//
// Page loads complete asynchronously, as in a real browser: LoadURL and Reload record the
// request at once and post the page's completion to the host's event loop; when it runs, the
// page-load hooks run (vhost::ui::OnPageLoad). Navigations made before a completion ran share
// that one completion. Scripts run synchronously: ExecuteJS records the script and runs the
// script hooks (vhost::ui::OnScript) before it returns.
//
// With a browser engine (vhost::browser::EngineForNewControl, Browser/Engine.hpp) the control
// also shows a real page: loads, reloads, scripts and cookies go to the engine, page loads
// complete when the engine's page fired its load event, the page's own navigations ask the
// URL-change handlers first, and registered objects appear in the page as window[name] with one
// Promise-answering function per registered function (Browser/PageScript.hpp). The recording
// stays the same either way. Engine troubles are recorded as events ("load failed <url>:
// <error>", "engine failed: <cause>") and on the debug channel.
class BrowserBase : public Item {
public:
    using URLChangeHandler = std::function<bool(const BrowserBase&, const BrowserURLChangeArg&)>;
    using AnswerHandler = std::function<void(GS::Ref<JS::Base> answer)>;

    BrowserBase(Panel& panel, short itemId);
    ~BrowserBase() override;

    // Assumed: the browser control.
    // --- the add-on's side ---
    void LoadURL(const GS::UniString& url);
    void Reload();
    const GS::UniString& GetURL() const { return record_->url; }
    // Runs the script in the page. Answers false when the host refused the call.
    bool ExecuteJS(const GS::UniString& script);

    void DeleteAllCookies();

    // Assumed: the browser control.
    // Offers the object to every page the control loads, under the object's name; an object of
    // the same name is replaced.
    void RegisterJSObject(const GS::Ref<JS::Object>& object);
    // Subscribes to URL changes (every LoadURL or page navigation to a new address). The answer
    // is not used for LoadURL; false refuses a page's own navigation (Navigate).
    void SubscribeURLChange(URLChangeHandler handler);

    // --- the page's side (tests and devhost) ---
    // Calls a function of a registered object as the page would, on the main thread, and
    // answers its answer ("no value" is a null reference). `function` is "name" or
    // "Object.name". An unknown function, or an exception leaving the function, is what the
    // page would see as a thrown error: recorded in the call's record, answered as no value.
    GS::Ref<JS::Base> Call(const GS::UniString& function, GS::Ref<JS::Base> argument = {});
    GS::Ref<JS::Base> Call(const GS::UniString& function, const JS::Value& argument);
    // Queues the call on the host's event loop, as a page's asynchronous call; `onAnswer` gets
    // the answer. Nothing happens when the control is gone by then.
    void PostCall(const GS::UniString& function, GS::Ref<JS::Base> argument = {},
                  AnswerHandler onAnswer = {});
    // The page goes to another address by itself (a link, a script): the URL-change handlers
    // are told first, and when one of them answers false the control stays on its page. Answers
    // whether the control went there (its page then loads as after LoadURL).
    bool Navigate(const GS::UniString& url);
    // The registered object of that name, or null.
    GS::Ref<JS::Object> GetJSObject(const GS::UniString& name) const;

    // Evaluates a JavaScript expression in the engine's page, awaiting it when it is a Promise;
    // `onResult` gets the JSON of its value or the error, later, on the main thread, also when
    // the control is gone by then (a click that closed its window): it must not reach for the
    // control. A Promise that never settles never answers: callers bound their wait. Answers
    // false, calling nothing, without a browser engine.
    bool EvaluateExpression(const GS::UniString& expression,
                            vhost::browser::EvaluationHandler onResult);
    // Whether a browser engine shows this control's pages.
    bool UsesEngine() const { return engine_ != nullptr; }
    // A PNG of the page as the engine shows it; empty (with a debug entry) without an engine or
    // when the engine fails.
    std::vector<unsigned char> CaptureScreenshot();
    // Writes CaptureScreenshot to `file`. Answers false when there was no picture to write or
    // the file could not be written.
    bool SaveScreenshot(const std::filesystem::path& file);

    const BrowserRecord& GetRecord() const { return *record_; }
    std::shared_ptr<const BrowserRecord> GetRecordPtr() const { return record_; }

protected:
    void SizeChanged() override;

private:
    void SchedulePageLoad();
    void FinishPageLoad();
    GS::Ref<JS::Function> FindFunction(const GS::UniString& function) const;
    struct CallOutcome {
        GS::Ref<JS::Base> answer;
        bool threw = false;
        std::string exception;
    };
    CallOutcome Invoke(const GS::UniString& function, GS::Ref<JS::Base> argument);

    // --- the engine's side ---
    void StartEngine();
    void OnEngineEvent(const vhost::browser::DevToolsEvent& event);
    void OnPageCall(const std::string& payload, std::int64_t contextId);
    void OnDocumentRequest(const std::string& requestId, const GS::UniString& url);
    void OnPageNavigated(const GS::UniString& url);
    void InstallPageObjects();
    void RecordEngineTrouble(const std::string& event);

    std::shared_ptr<BrowserRecord> record_;
    std::vector<GS::Ref<JS::Object>> objects_;
    std::vector<URLChangeHandler> urlChangeHandlers_;
    bool loadPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<vhost::browser::EnginePage> engine_;
    // The top frame's default script contexts: the only ones whose calls are taken.
    std::set<std::int64_t> topContexts_;
    // A navigation asked by the add-on (LoadURL, Reload, Navigate) whose document request has
    // not been seen yet: that request goes on without asking the URL-change handlers again.
    bool ownNavigationPending_ = false;
    // The address of the document the top frame shows now (committed), empty before any.
    GS::UniString shownUrl_;
    // The top frame shows the engine's error page (a failed load), not a page of its address.
    bool showsErrorPage_ = false;
};

class Browser : public BrowserBase {
public:
    Browser(Panel& panel, short itemId) : BrowserBase(panel, itemId) {}
};

}  // namespace DG
