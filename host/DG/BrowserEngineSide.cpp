// The browser control's engine side: what happens when a browser engine shows its pages.

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <string>
#include <utility>

#include "Browser/detail/EnginePage.hpp"
#include "Browser/detail/PageScript.hpp"
#include "Browser/detail/ValueWire.hpp"
#include "DG/Browser.hpp"
#include "GSRoot/GSException.hpp"
#include "Host/detail/EventLoop.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"

namespace DG {

namespace {

using vhost::browser::DevToolsEvent;

// Null when the value is not an object or lacks the member, so lookups into event JSON can be
// chained without further checks.
const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() ? &found->value : nullptr;
}

// Empty when the member is missing or not a string; the explicit length keeps strings that contain
// NUL characters whole.
std::string TextOf(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* value = Member(object, name);
    return value != nullptr && value->IsString()
               ? std::string(value->GetString(), value->GetStringLength())
               : std::string();
}

// -1 when the member is missing or not an int64; OnPageCall reads any negative id as no id.
std::int64_t NumberOf(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* value = Member(object, name);
    return value != nullptr && value->IsInt64() ? value->GetInt64() : -1;
}

// A frame's address as the page shows it: the fragment belongs to it.
std::string FrameUrl(const rapidjson::Value& frame) {
    return TextOf(frame, "url") + TextOf(frame, "urlFragment");
}

// How deep a page call's JSON may nest: the call object, then at most three levels (an object's
// ["o", [[key, value]]]) for each level of a value the wire reader takes.
constexpr int kCallNestingLimit = 1 + 3 * (vhost::browser::kWireDepthLimit + 1);

// Builds a document from a page's text without recursion (the page chooses how deep it nests),
// stopping at the first array or object nested beyond kCallNestingLimit.
class BoundedDocumentBuilder {
public:
    explicit BoundedDocumentBuilder(rapidjson::Document& document) : document_(document) {}

    bool Null() { return document_.Null(); }
    bool Bool(bool b) { return document_.Bool(b); }
    bool Int(int i) { return document_.Int(i); }
    bool Uint(unsigned u) { return document_.Uint(u); }
    bool Int64(std::int64_t i) { return document_.Int64(i); }
    bool Uint64(std::uint64_t u) { return document_.Uint64(u); }
    bool Double(double d) { return document_.Double(d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return document_.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        return document_.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        return document_.Key(text, length, copy);
    }
    // Each array or object start counts one level, and returning false makes the reader stop with
    // an error; TooDeep then tells that case apart from bad syntax.
    bool StartObject() { return Enter() && document_.StartObject(); }
    // Reached only for containers that Enter admitted, so depth_ returns to its value before the
    // matching start.
    bool EndObject(rapidjson::SizeType members) {
        --depth_;
        return document_.EndObject(members);
    }
    bool StartArray() { return Enter() && document_.StartArray(); }
    bool EndArray(rapidjson::SizeType items) {
        --depth_;
        return document_.EndArray(items);
    }

    bool TooDeep() const { return tooDeep_; }

private:
    // Example: with kWireDepthLimit 64 the limit is 1 + 3 * 65 = 196, so the 197th nested opening
    // fails the parse.
    bool Enter() {
        tooDeep_ = ++depth_ > kCallNestingLimit;
        return !tooDeep_;
    }

    rapidjson::Document& document_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

// The page call's JSON, or why it is not one.
bool ReadPageCall(const std::string& payload, rapidjson::Document& call, std::string* why) {
    // The iterative flag keeps nesting on the reader's own stack rather than the call stack, and
    // strings must be valid UTF-8. Populate hands the parse a document ready to take values, which
    // the builder forwards into it.
    BoundedDocumentBuilder builder(call);
    bool read = false;
    auto parse = [&](rapidjson::Document&) {
        rapidjson::MemoryStream bytes(payload.data(), payload.size());
        rapidjson::Reader reader;
        read = !reader
                    .Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(
                        bytes, builder)
                    .IsError();
        return read;
    };
    call.Populate(parse);
    // Any error other than the depth limit, invalid UTF-8 included, is reported as "not JSON".
    if (!read) *why = builder.TooDeep() ? "nested too deeply" : "not JSON";
    return read;
}

}  // namespace

// Without a main loop, or when no engine is in use for new controls, engine_ stays null and the
// control only records. A start failure of either caught type is recorded as "engine failed: ..."
// and also leaves engine_ null.
void BrowserBase::StartEngine() {
    vhost::EventLoop* loop = vhost::MainLoop();
    if (loop == nullptr) return;
    try {
        std::shared_ptr<vhost::browser::Engine> engine = vhost::browser::EngineForNewControl();
        if (!engine) return;
        engine_ = std::make_unique<vhost::browser::EnginePage>(
            std::move(engine), *loop, [this](const DevToolsEvent& event) { OnEngineEvent(event); });
        // The page opens at the engine's own size, so it is resized to the item's at once.
        engine_->SetSize(GetWidth(), GetHeight());
        record_->events.push_back("engine page");
    } catch (const GS::GSException& e) {
        engine_.reset();
        RecordEngineTrouble("engine failed: " + e.GetMessage().ToUtf8());
    } catch (const std::exception& e) {
        engine_.reset();
        RecordEngineTrouble(std::string("engine failed: ") + e.what());
    }
}

void BrowserBase::RecordEngineTrouble(const std::string& event) {
    record_->events.push_back(event);
    vhost::Record(vhost::channel::Debug, "browser " + event);
}

// Names of all registered objects and their functions go in, not only the newest, since the page
// gets the objects script as a whole.
void BrowserBase::InstallPageObjects() {
    std::vector<vhost::browser::PageObjectNames> names;
    for (const GS::Ref<JS::Object>& object : objects_) {
        vhost::browser::PageObjectNames entry{object->GetName().ToUtf8(), {}};
        for (const GS::Ref<JS::Function>& function : object->GetFunctions())
            entry.functions.push_back(function->GetName().ToUtf8());
        names.push_back(std::move(entry));
    }
    engine_->SetPageObjectsScript(vhost::browser::PageObjectsScript(names));
}

// Dispatches by method. Only the top frame, whose frame id equals the target id, changes the
// control's address or may call the host, so each branch filters out other frames in its own way.
void BrowserBase::OnEngineEvent(const DevToolsEvent& event) {
    const rapidjson::Value& params = *event.params;
    const std::string& method = event.method;
    if (method == "Page.loadEventFired") {
        loadPending_ = false;
        // The engine's own error page is not the page asked for: no page-load hooks for it.
        if (showsErrorPage_)
            record_->events.push_back("error page loaded");
        else
            FinishPageLoad();
    } else if (method == "Page.frameNavigated") {
        const rapidjson::Value* frame = Member(params, "frame");
        // A frame with a parentId is a child frame and is ignored, as is an event without a frame
        // object.
        if (frame == nullptr || Member(*frame, "parentId") != nullptr) return;
        const std::string unreachable = TextOf(*frame, "unreachableUrl");
        // A non-empty unreachableUrl means the load failed and the engine shows its error page;
        // shownUrl_ then holds the failed address, and no handler is told.
        showsErrorPage_ = !unreachable.empty();
        shownUrl_ = GS::UniString(showsErrorPage_ ? unreachable : FrameUrl(*frame), CC_UTF8);
        if (showsErrorPage_)
            RecordEngineTrouble("load failed " + unreachable + ": the engine shows its error page");
        else
            OnPageNavigated(shownUrl_);
    } else if (method == "Page.navigatedWithinDocument") {
        // Fragment and history changes inside the document count only for the top frame.
        if (TextOf(params, "frameId") == engine_->TargetId()) {
            shownUrl_ = GS::UniString(TextOf(params, "url"), CC_UTF8);
            OnPageNavigated(shownUrl_);
        }
    } else if (method == "Runtime.executionContextCreated") {
        const rapidjson::Value* context = Member(params, "context");
        const rapidjson::Value* aux = context ? Member(*context, "auxData") : nullptr;
        const rapidjson::Value* isDefault = aux ? Member(*aux, "isDefault") : nullptr;
        // Only the top frame's default context is admitted; isolated worlds and child frames'
        // contexts are left out, so their binding calls are refused below.
        if (aux != nullptr && TextOf(*aux, "frameId") == engine_->TargetId() &&
            isDefault != nullptr && isDefault->IsBool() && isDefault->GetBool())
            topContexts_.insert(NumberOf(*context, "id"));
    } else if (method == "Runtime.executionContextDestroyed") {
        // Destroyed contexts leave the set, and a new document clears it, so a call carrying an
        // old context id is refused.
        topContexts_.erase(NumberOf(params, "executionContextId"));
    } else if (method == "Runtime.executionContextsCleared") {
        topContexts_.clear();
    } else if (method == "Runtime.bindingCalled") {
        // Calls through other bindings are ignored without a record.
        if (TextOf(params, "name") != vhost::browser::kBindingName) return;
        const std::int64_t contextId = NumberOf(params, "executionContextId");
        // Frames inside the page (another origin, perhaps) do not reach the host's objects.
        if (topContexts_.count(contextId) == 0) {
            RecordEngineTrouble("call refused from a script context outside the top frame");
            return;
        }
        OnPageCall(TextOf(params, "payload"), contextId);
    } else if (method == "Fetch.requestPaused") {
        const std::string requestId = TextOf(params, "requestId");
        const rapidjson::Value* request = Member(params, "request");
        // Requests of other frames, or events without a request object, continue unasked; only the
        // top frame's document navigations reach the handlers.
        if (TextOf(params, "frameId") != engine_->TargetId() || request == nullptr) {
            engine_->ContinueRequest(requestId);
            return;
        }
        OnDocumentRequest(requestId, GS::UniString(FrameUrl(*request), CC_UTF8));
    } else if (method == "vhost.navigateFailed") {
        RecordEngineTrouble("load failed " + TextOf(params, "url") + ": " +
                            TextOf(params, "errorText"));
    } else if (method == "vhost.engineFailed") {
        RecordEngineTrouble("engine failed: " + TextOf(params, "cause"));
    }
}

// Example: after LoadURL("a") the next top-frame request continues and clears the pending flag,
// whatever its address; a request for the address already recorded also continues unasked.
void BrowserBase::OnDocumentRequest(const std::string& requestId, const GS::UniString& url) {
    if (ownNavigationPending_ || url == record_->url) {
        // The add-on asked for it, and its handlers were told then.
        ownNavigationPending_ = false;
        engine_->ContinueRequest(requestId);
        return;
    }
    // The page goes somewhere by itself: the handlers may keep it where it is.
    const BrowserURLChangeArg change{url, record_->url};
    const std::shared_ptr<bool> alive = alive_;
    record_->events.push_back("navigate " + url.ToUtf8());
    bool allowed = true;
    const std::vector<URLChangeHandler> handlers = urlChangeHandlers_;
    for (const URLChangeHandler& handler : handlers) {
        allowed = handler(*this, change) && allowed;
        // When a handler destroyed the control, the paused request gets no answer here; the engine
        // page and its target go with the control.
        if (!*alive) return;
    }
    if (!allowed) {
        record_->events.push_back("navigation refused");
        engine_->RefuseRequest(requestId);
        return;
    }
    // The address is recorded before the request continues, so the later Page.frameNavigated
    // matches record_->url and OnPageNavigated tells no handler a second time.
    record_->url = url;
    record_->loads.push_back(url);
    engine_->ContinueRequest(requestId);
}

void BrowserBase::OnPageNavigated(const GS::UniString& url) {
    // Example: a redirect from a.test to b.test arrives with b.test unequal to record_->url, so
    // handlers are told and their answers ignored; an empty address or the recorded one changes
    // nothing.
    if (url == record_->url || url.IsEmpty()) return;
    // Not seen as a document request (a redirect, a history change): told, not asked.
    const BrowserURLChangeArg change{url, record_->url};
    record_->url = url;
    record_->loads.push_back(url);
    record_->events.push_back("navigated " + url.ToUtf8());
    const std::shared_ptr<bool> alive = alive_;
    const std::vector<URLChangeHandler> handlers = urlChangeHandlers_;
    for (const URLChangeHandler& handler : handlers) {
        handler(*this, change);
        if (!*alive) return;
    }
}

// Reads the call, converts its argument from the wire tree, runs the function through Invoke,
// which records it, and answers by evaluating a resolve or reject script in the context the call
// came from.
void BrowserBase::OnPageCall(const std::string& payload, std::int64_t contextId) {
    rapidjson::Document call;
    std::string unreadable;
    if (!ReadPageCall(payload, call, &unreadable)) {
        // Which call it was is not known: the page's promise is left to the page.
        RecordEngineTrouble("malformed page call: " + unreadable);
        return;
    }
    const std::int64_t id = NumberOf(call, "id");
    const std::string object = id < 0 ? std::string() : TextOf(call, "object");
    const std::string function = id < 0 ? std::string() : TextOf(call, "function");
    const rapidjson::Value* argumentTree = id < 0 ? nullptr : Member(call, "argument");
    // Object, function and argument are required, and an argument that is JSON null still counts
    // as present here. Once the id is known, the page's promise is rejected, so the page does not
    // wait.
    if (id < 0 || object.empty() || function.empty() || argumentTree == nullptr) {
        RecordEngineTrouble("malformed page call");
        if (id >= 0)
            engine_->EvaluateIn(contextId, vhost::browser::RejectScript(id, "malformed call"));
        return;
    }
    GS::Ref<JS::Base> argument;
    try {
        // A GS::GSException from the reader rejects the promise with its message and ends the call
        // without invoking anything.
        argument = vhost::browser::ReadWireValue(*argumentTree);
    } catch (const GS::GSException& e) {
        RecordEngineTrouble("page call " + function + ": " + e.GetMessage().ToUtf8());
        engine_->EvaluateIn(contextId, vhost::browser::RejectScript(id, e.GetMessage().ToUtf8()));
        return;
    }
    // The function may close the window this control sits in.
    const std::shared_ptr<bool> alive = alive_;
    // Joined with a dot, so FindFunction looks only in that object: object "App" and function
    // "save" become "App.save".
    const CallOutcome outcome =
        Invoke(GS::UniString(object + "." + function, CC_UTF8), std::move(argument));
    // When the function closed the window or the engine page is gone, no answer is sent and the
    // page's promise stays pending.
    if (!*alive || !engine_) return;
    engine_->EvaluateIn(contextId, outcome.threw
                                       ? vhost::browser::RejectScript(id, outcome.exception)
                                       : vhost::browser::ResolveScript(
                                             id, vhost::browser::WriteWireValue(outcome.answer)));
}

bool BrowserBase::EvaluateExpression(const GS::UniString& expression,
                                     vhost::browser::EvaluationHandler onResult) {
    // Without an engine, onResult is never called; with one, the engine page calls it once on the
    // main thread.
    if (!engine_) return false;
    engine_->EvaluateForResult(expression.ToUtf8(), std::move(onResult));
    return true;
}

std::vector<unsigned char> BrowserBase::CaptureScreenshot() {
    // A missing engine goes only to the debug channel, while a failed capture is also recorded as
    // an event.
    if (!engine_) {
        vhost::Record(vhost::channel::Debug, "browser screenshot: no browser engine");
        return {};
    }
    std::string error;
    std::vector<unsigned char> png = engine_->Screenshot(&error);
    if (png.empty()) RecordEngineTrouble("screenshot failed: " + error);
    return png;
}

bool BrowserBase::SaveScreenshot(const std::filesystem::path& file) {
    const std::vector<unsigned char> png = CaptureScreenshot();
    if (png.empty()) return false;
    // The file is truncated and written whole; the stream's state after close decides the answer,
    // so a failed open, write or close answers false.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace DG
