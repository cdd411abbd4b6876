#include "Browser/detail/EnginePage.hpp"

#include <openssl/evp.h>

#include <utility>

#include "Browser/detail/EngineLimits.hpp"
#include "Browser/detail/PageScript.hpp"
#include "Browser/detail/ValueWire.hpp"
#include "GSRoot/GSException.hpp"
#include "Host/detail/EventLoop.hpp"

namespace vhost::browser {

namespace {

std::string Text(const DevToolsReply& reply, const char* member) {
    if (!reply.result) return {};
    const auto found = reply.result->FindMember(member);
    return found != reply.result->MemberEnd() && found->value.IsString()
               ? std::string(found->value.GetString(), found->value.GetStringLength())
               : std::string();
}

std::string Quoted(const std::string& text) {
    return JsonStringLiteral(text);
}

std::vector<unsigned char> DecodeBase64(const std::string& text) {
    std::vector<unsigned char> bytes(3 * (text.size() / 4) + 3);
    const int written =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    if (written < 0) return {};
    std::size_t size = static_cast<std::size_t>(written);
    // EVP_DecodeBlock counts the padding as zero bytes.
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '=' && size > 0; --i) --size;
    bytes.resize(size);
    return bytes;
}

// The description of the exception a Runtime.evaluate result reports, or empty when none.
std::string ExceptionText(const rapidjson::Value& result) {
    const auto details = result.FindMember("exceptionDetails");
    if (details == result.MemberEnd()) return {};
    std::string description;
    const auto exception = details->value.FindMember("exception");
    if (exception != details->value.MemberEnd() && exception->value.IsObject()) {
        const auto d = exception->value.FindMember("description");
        if (d != exception->value.MemberEnd() && d->value.IsString())
            description = d->value.GetString();
    }
    const auto text = details->value.FindMember("text");
    if (description.empty() && text != details->value.MemberEnd() && text->value.IsString())
        description = text->value.GetString();
    return description.empty() ? "an exception" : description;
}

}  // namespace

EnginePage::EnginePage(std::shared_ptr<Engine> engine, EventLoop& loop, EventHandler onEvent)
    : engine_(std::move(engine)), loop_(loop) {
    const DevToolsReply created = engine_->Call("Target.createTarget", R"({"url":"about:blank"})");
    if (!created.ok)
        throw GS::GeneralException(GS::UniString("browser engine: " + created.error, CC_UTF8));
    targetId_ = Text(created, "targetId");
    const DevToolsReply attached = engine_->Call(
        "Target.attachToTarget", "{\"targetId\":" + Quoted(targetId_) + ",\"flatten\":true}");
    if (!attached.ok) {
        engine_->Send("Target.closeTarget", "{\"targetId\":" + Quoted(targetId_) + "}");
        throw GS::GeneralException(GS::UniString("browser engine: " + attached.error, CC_UTF8));
    }
    sessionId_ = Text(attached, "sessionId");
    // Events reach the control on the main thread; once the page is going none is delivered,
    // nor posted: the loop is left with no task that would do nothing.
    engine_->AddSession(sessionId_, [loop = &loop, alive = alive_,
                                     onEvent = std::move(onEvent)](DevToolsEvent event) {
        if (!*alive) return;
        loop->Post([alive, onEvent, event = std::move(event)] {
            if (*alive) onEvent(event);
        });
    });
    try {
        Require("Page.enable", "{}");
        Require("Runtime.enable", "{}");
        Require("Runtime.addBinding", std::string("{\"name\":\"") + kBindingName + "\"}");
        // The top frame's document requests wait for the control's URL-change handlers.
        Require(
            "Fetch.enable",
            R"({"patterns":[{"urlPattern":"*","resourceType":"Document","requestStage":"Request"}]})");
    } catch (...) {
        engine_->RemoveSession(sessionId_);
        engine_->Send("Target.closeTarget", "{\"targetId\":" + Quoted(targetId_) + "}");
        throw;
    }
}

EnginePage::~EnginePage() {
    *alive_ = false;
    // The page's scripts sent before (the answer to the call that closed the window) run before
    // the page goes: the engine runs a session's commands in order, so one round trip suffices.
    // It is quick; the bound is for an engine slowed down by a loaded machine, not a lost one.
    engine_->Call("Runtime.evaluate", R"({"expression":"0"})", sessionId_,
                  CurrentEngineLimits().pageClose);
    engine_->RemoveSession(sessionId_);
    engine_->Send("Target.closeTarget", "{\"targetId\":" + Quoted(targetId_) + "}");
}

DevToolsReply EnginePage::Call(const std::string& method, const std::string& paramsJson) {
    return engine_->Call(method, paramsJson, sessionId_);
}

void EnginePage::Require(const std::string& method, const std::string& paramsJson) {
    const DevToolsReply reply = Call(method, paramsJson);
    if (!reply.ok)
        throw GS::GeneralException(
            GS::UniString("browser engine: " + method + ": " + reply.error, CC_UTF8));
}

void EnginePage::Navigate(const std::string& url) {
    engine_->Send("Page.navigate", "{\"url\":" + Quoted(url) + "}", sessionId_,
                  [engine = engine_, session = sessionId_, url](DevToolsReply reply) {
                      std::string errorText = reply.ok ? Text(reply, "errorText") : reply.error;
                      if (errorText.empty()) return;
                      // Handed to the page's own event stream, so it arrives on the main thread in
                      // order.
                      DevToolsEvent event{"vhost.navigateFailed", session,
                                          std::make_shared<rapidjson::Document>()};
                      auto& allocator = event.params->GetAllocator();
                      event.params->SetObject();
                      event.params->AddMember("url", rapidjson::Value(url.c_str(), allocator),
                                              allocator);
                      event.params->AddMember(
                          "errorText", rapidjson::Value(errorText.c_str(), allocator), allocator);
                      engine->Deliver(std::move(event));
                  });
}

void EnginePage::Reload() {
    engine_->Send("Page.reload", "{}", sessionId_);
}

bool EnginePage::Evaluate(const std::string& script, std::string* error) {
    const DevToolsReply reply = Call("Runtime.evaluate", "{\"expression\":" + Quoted(script) + "}");
    if (!reply.ok) {
        if (error) *error = reply.error;
        return false;
    }
    const std::string exception = ExceptionText(*reply.result);
    if (!exception.empty() && error) *error = "the script threw: " + exception;
    return true;
}

void EnginePage::EvaluateForResult(const std::string& expression, EvaluationHandler onResult) {
    // The page turns the value into JSON itself; the line break keeps a trailing comment of the
    // expression from swallowing the rest.
    const std::string script =
        "(async () => { const value = await (" + expression +
        "\n); const text = JSON.stringify(value); return text === undefined ? 'undefined' : "
        "text; })()";
    engine_->Send(
        "Runtime.evaluate",
        "{\"expression\":" + Quoted(script) + ",\"awaitPromise\":true,\"returnByValue\":true}",
        sessionId_, [loop = &loop_, onResult = std::move(onResult)](DevToolsReply reply) {
            Evaluation evaluation;
            if (!reply.ok) {
                evaluation.error = reply.error;
            } else if (std::string exception = ExceptionText(*reply.result); !exception.empty()) {
                evaluation.error = "the page threw: " + exception;
            } else {
                const auto result = reply.result->FindMember("result");
                const rapidjson::Value* value = nullptr;
                if (result != reply.result->MemberEnd() && result->value.IsObject()) {
                    const auto found = result->value.FindMember("value");
                    if (found != result->value.MemberEnd()) value = &found->value;
                }
                evaluation.ok = value != nullptr && value->IsString();
                if (evaluation.ok)
                    evaluation.json.assign(value->GetString(), value->GetStringLength());
                else
                    evaluation.error = "the engine gave no value";
            }
            // Also when the page is gone by then: what the expression did (a click that closed
            // its window) has happened.
            loop->Post([onResult, evaluation = std::move(evaluation)] { onResult(evaluation); });
        });
}

void EnginePage::EvaluateIn(std::int64_t contextId, const std::string& script) {
    engine_->Send(
        "Runtime.evaluate",
        "{\"expression\":" + Quoted(script) + ",\"contextId\":" + std::to_string(contextId) + "}",
        sessionId_);
}

void EnginePage::SetPageObjectsScript(const std::string& script) {
    if (!objectsScriptId_.empty()) {
        Call("Page.removeScriptToEvaluateOnNewDocument",
             "{\"identifier\":" + Quoted(objectsScriptId_) + "}");
        objectsScriptId_.clear();
    }
    const DevToolsReply added =
        Call("Page.addScriptToEvaluateOnNewDocument", "{\"source\":" + Quoted(script) + "}");
    if (added.ok) objectsScriptId_ = Text(added, "identifier");
    std::string ignored;
    Evaluate(script, &ignored);  // the document already shown gets the objects too
}

void EnginePage::ContinueRequest(const std::string& requestId) {
    engine_->Send("Fetch.continueRequest", "{\"requestId\":" + Quoted(requestId) + "}", sessionId_);
}

void EnginePage::RefuseRequest(const std::string& requestId) {
    engine_->Send("Fetch.failRequest",
                  "{\"requestId\":" + Quoted(requestId) + ",\"errorReason\":\"Aborted\"}",
                  sessionId_);
}

void EnginePage::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    engine_->Send("Emulation.setDeviceMetricsOverride",
                  "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
                      ",\"deviceScaleFactor\":1,\"mobile\":false}",
                  sessionId_);
}

bool EnginePage::ClearCookies(std::string* error) {
    const DevToolsReply reply = engine_->Call("Storage.clearCookies", "{}");
    if (!reply.ok && error) *error = reply.error;
    return reply.ok;
}

std::vector<unsigned char> EnginePage::Screenshot(std::string* error) {
    // A page behind others draws no frames in the engine, and its picture would never come.
    Call("Page.bringToFront", "{}");
    const DevToolsReply reply = Call("Page.captureScreenshot", R"({"format":"png"})");
    if (!reply.ok) {
        if (error) *error = reply.error;
        return {};
    }
    std::vector<unsigned char> png = DecodeBase64(Text(reply, "data"));
    if (png.empty() && error) *error = "the engine's picture could not be decoded";
    return png;
}

}  // namespace vhost::browser
