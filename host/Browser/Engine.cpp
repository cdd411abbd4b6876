/*
 * Owns one browser engine process and the DevTools connection to it, and routes the connection's
 * events to per-session handlers by session id. Start launches the process, waits for its DevTools
 * endpoint and connects. The client's handlers call back into the Engine through a raw pointer,
 * which stays valid because the destructor destroys the client, and so joins its I/O thread,
 * before anything else. When the connection ends, OnClosed records a failure text and sends every
 * registered session a vhost.engineFailed event. The free functions keep one process-wide engine,
 * either chosen explicitly or started on demand from environment variables.
 */
#include "Browser/detail/Engine.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "GSRoot/GSException.hpp"

namespace vhost::browser {

namespace {

// The name of the event OnClosed makes up for each session; it is not a DevTools method.
constexpr const char* kFailedEvent = "vhost.engineFailed";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// ChoiceMutex guards EngineInUse; both are function-local statics created on first use.
std::mutex& ChoiceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Engine>& EngineInUse() {
    static std::shared_ptr<Engine> engine;
    return engine;
}

}  // namespace

// An unset or empty VESSIK_HOST_CHROMIUM falls back to /usr/bin/chromium. A file named by
// VESSIK_CA_FILE is read whole as the trusted PEM text; if it cannot be opened, that text stays
// empty.
EngineOptions EngineOptions::FromEnvironment() {
    EngineOptions options;
    const std::string program = Environment("VESSIK_HOST_CHROMIUM");
    options.program = program.empty() ? std::filesystem::path("/usr/bin/chromium")
                                      : std::filesystem::path(program);
    const std::string caFile = Environment("VESSIK_CA_FILE");
    if (!caFile.empty()) {
        std::ifstream in(caFile);
        std::ostringstream text;
        text << in.rdbuf();
        options.trustedCaPem = text.str();
    }
    return options;
}

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), commandTimeout_(options_.commandTimeout) {}

std::chrono::milliseconds Engine::CommandTimeout() const {
    std::lock_guard lock(mutex_);
    return commandTimeout_;
}

void Engine::SetCommandTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex_);
    commandTimeout_ = timeout;
}

std::shared_ptr<Engine> Engine::Start(EngineOptions options) {
    // Only the program path is filled in from the environment; the other given options are kept as
    // they are.
    if (options.program.empty()) options.program = EngineOptions::FromEnvironment().program;
    std::shared_ptr<Engine> engine(new Engine(std::move(options)));
    engine->process_ = std::make_unique<ChromiumProcess>(
        engine->options_.program, std::vector<std::string>{"--window-size=1280,800"},
        engine->options_.trustedCaPem, engine->options_.startTimeout);
    const DevToolsEndpoint endpoint =
        engine->process_->WaitForEndpoint(engine->options_.startTimeout);
    Engine* raw = engine.get();
    engine->client_ = std::make_unique<DevToolsClient>(
        [raw](DevToolsEvent event) { raw->Deliver(std::move(event)); },
        [raw](const std::string& cause) { raw->OnClosed(cause); });
    engine->client_->Connect(endpoint.port, endpoint.path, engine->options_.startTimeout);
    return engine;
}

Engine::~Engine() {
    client_.reset();  // joins the I/O thread first: no handler runs from here on
    process_.reset();
}

// A failure recorded by OnClosed replaces the error text entirely. Otherwise, a process death seen
// without waiting is appended, and an engine that is still running leaves the error unchanged.
std::string Engine::Explain(const std::string& error) {
    {
        std::lock_guard lock(mutex_);
        if (!failure_.empty()) return failure_;
    }
    const std::string death = process_->DeathCause(std::chrono::milliseconds(0));
    if (!death.empty()) return error + "; the browser engine " + death;
    return error;
}

DevToolsReply Engine::Call(const std::string& method, const std::string& paramsJson,
                           const std::string& sessionId, std::chrono::milliseconds timeout) {
    // A zero or negative timeout means the engine's current command timeout.
    DevToolsReply reply = client_->Call(method, paramsJson, sessionId,
                                        timeout.count() > 0 ? timeout : CommandTimeout());
    // Only errors that come with a closed connection get the engine's cause; a refused command or
    // a time-out on a live connection is returned as it is.
    if (!reply.ok && !client_->IsOpen()) reply.error = Explain(reply.error);
    return reply;
}

void Engine::Send(const std::string& method, const std::string& paramsJson,
                  const std::string& sessionId, DevToolsClient::ReplyHandler onReply) {
    client_->Send(method, paramsJson, sessionId, std::move(onReply));
}

void Engine::AddSession(const std::string& sessionId, SessionHandler handler) {
    std::lock_guard lock(mutex_);
    sessions_[sessionId] = std::move(handler);
}

void Engine::RemoveSession(const std::string& sessionId) {
    std::lock_guard lock(mutex_);
    sessions_.erase(sessionId);
}

std::string Engine::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void Engine::Deliver(DevToolsEvent event) {
    // Events without a session id are dropped, so browser-level events reach no handler.
    if (event.sessionId.empty()) return;
    // Handlers run under the lock so that none runs after RemoveSession has returned.
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(event.sessionId);
    if (found != sessions_.end()) found->second(std::move(event));
}

// Runs on the client's I/O thread, called from Fail, so it may hold that thread for up to three
// seconds while waiting for the process to end.
void Engine::OnClosed(const std::string& cause) {
    // A dying engine closes its connection before the process is gone: give it a moment.
    const std::string death = process_->DeathCause(std::chrono::seconds(3));
    const std::string failure = death.empty() ? "the browser engine's connection ended: " + cause
                                              : "the browser engine " + death;
    std::lock_guard lock(mutex_);
    failure_ = failure;
    // As in Deliver, handlers are called under the lock; each gets the failure text as
    // params.cause.
    for (auto& [sessionId, handler] : sessions_) {
        DevToolsEvent event{kFailedEvent, sessionId, std::make_shared<rapidjson::Document>()};
        auto& allocator = event.params->GetAllocator();
        event.params->SetObject();
        event.params->AddMember("cause", rapidjson::Value(failure.c_str(), allocator), allocator);
        handler(std::move(event));
    }
}

void UseEngine(std::shared_ptr<Engine> engine) {
    std::lock_guard lock(ChoiceMutex());
    EngineInUse() = std::move(engine);
}

// Returns the engine in use. Without one, it starts an engine only when VESSIK_HOST_BROWSER is
// exactly "chromium", and returns null otherwise.
std::shared_ptr<Engine> EngineForNewControl() {
    std::lock_guard lock(ChoiceMutex());
    std::shared_ptr<Engine>& engine = EngineInUse();
    if (engine) return engine;
    if (Environment("VESSIK_HOST_BROWSER") != "chromium") return nullptr;
    // An engine that could not start is not tried again for every new control.
    static std::string startFailure;
    if (!startFailure.empty()) throw GS::GeneralException(GS::UniString(startFailure, CC_UTF8));
    try {
        engine = Engine::Start(EngineOptions::FromEnvironment());
    } catch (const GS::GSException& e) {
        // Only GS exceptions are remembered; any other exception propagates without being cached,
        // so the next control tries again.
        startFailure = e.GetMessage().ToUtf8();
        throw;
    }
    return engine;
}

// The engine is taken out under the lock but released after it, when dropped goes out of scope, so
// an engine being torn down does not hold the choice mutex. Other holders of the pointer keep the
// engine alive.
void ShutDownEngine() {
    std::shared_ptr<Engine> dropped;
    {
        std::lock_guard lock(ChoiceMutex());
        dropped.swap(EngineInUse());
    }
}

}  // namespace vhost::browser
