#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "DG/Item.hpp"
#include "DG/Records.hpp"
#include "GSRoot/Ref.hpp"
#include "GSRoot/UniString.hpp"
#include "JS/Base.hpp"
#include "JS/Object.hpp"
#include "JS/Value.hpp"

namespace DG {

class BrowserBase;

struct BrowserURLChangeArg {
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
class BrowserBase : public Item {
public:
    using URLChangeHandler = std::function<bool(const BrowserBase&, const BrowserURLChangeArg&)>;
    using AnswerHandler = std::function<void(GS::Ref<JS::Base> answer)>;

    BrowserBase(Panel& panel, short itemId);
    ~BrowserBase() override;

    // --- the add-on's side ---
    void LoadURL(const GS::UniString& url);
    void Reload();
    const GS::UniString& GetURL() const { return record_->url; }
    // Runs the script in the page. Answers false when the host refused the call.
    bool ExecuteJS(const GS::UniString& script);
    void DeleteAllCookies();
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

    const BrowserRecord& GetRecord() const { return *record_; }
    std::shared_ptr<const BrowserRecord> GetRecordPtr() const { return record_; }

protected:
    void SizeChanged() override;

private:
    void SchedulePageLoad();
    void FinishPageLoad();
    GS::Ref<JS::Function> FindFunction(const GS::UniString& function) const;

    std::shared_ptr<BrowserRecord> record_;
    std::vector<GS::Ref<JS::Object>> objects_;
    std::vector<URLChangeHandler> urlChangeHandlers_;
    bool loadPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class Browser : public BrowserBase {
public:
    Browser(Panel& panel, short itemId) : BrowserBase(panel, itemId) {}
};

}  // namespace DG
