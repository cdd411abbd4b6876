#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Browser/detail/Engine.hpp"
#include "Browser/detail/Evaluation.hpp"

namespace vhost {
class EventLoop;
}

namespace vhost::browser {

// One page of the engine (a target with its own flattened session) for one browser control.
//
// The engine's events of this page arrive on the main thread, through the host's event loop,
// in the order the engine sent them; none arrives once the page is destroyed. Main thread only.
class EnginePage {
public:
    using EventHandler = std::function<void(const DevToolsEvent& event)>;

    // Opens the page at about:blank with the protocol binding installed and the page's own
    // document navigations held for the handler (Fetch.requestPaused). Throws
    // GS::GeneralException with the cause.
    EnginePage(std::shared_ptr<Engine> engine, EventLoop& loop, EventHandler onEvent);
    ~EnginePage();  // closes the target
    EnginePage(const EnginePage&) = delete;
    EnginePage& operator=(const EnginePage&) = delete;

    // The target's id, which is also its top frame's id.
    const std::string& TargetId() const { return targetId_; }
    Engine& GetEngine() { return *engine_; }

    // Asynchronous: a failed navigation arrives as the event "vhost.navigateFailed" with
    // {"url", "errorText"}.
    void Navigate(const std::string& url);
    void Reload();
    // Runs a script in the top frame's document. Answers whether the engine took it; `error`
    // gets why not, or the exception the script raised (which still counts as taken).
    bool Evaluate(const std::string& script, std::string* error);
    // Evaluates an expression in the top frame's document, awaiting it when it is a Promise;
    // `onResult` gets its value as JSON text on the main thread, once, also when the page is
    // gone by then (so it must not reach for the page). A Promise that never settles never
    // answers: the caller bounds its wait.
    void EvaluateForResult(const std::string& expression, EvaluationHandler onResult);
    // Runs a script in one execution context without waiting (answers to page calls).
    void EvaluateIn(std::int64_t contextId, const std::string& script);
    // The script for the registered objects: for every new document, and at once.
    void SetPageObjectsScript(const std::string& script);
    // Answers a held document request.
    void ContinueRequest(const std::string& requestId);
    void RefuseRequest(const std::string& requestId);
    // The page's size in CSS pixels (ignored when either is not positive).
    void SetSize(int width, int height);
    // Clears the cookies of the whole engine. Answers whether it did.
    bool ClearCookies(std::string* error);
    // A PNG of what the page shows; empty with `error` set on failure.
    std::vector<unsigned char> Screenshot(std::string* error);

private:
    DevToolsReply Call(const std::string& method, const std::string& paramsJson);
    void Require(const std::string& method, const std::string& paramsJson);

    std::shared_ptr<Engine> engine_;
    EventLoop& loop_;
    std::string targetId_;
    std::string sessionId_;
    std::string objectsScriptId_;
    // Read by the protocol client's thread too.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace vhost::browser
