#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Browser/detail/ChromiumProcess.hpp"
#include "Browser/detail/DevToolsClient.hpp"
#include "Browser/detail/EngineLimits.hpp"

namespace vhost::browser {

struct EngineOptions {
    // The Chromium program: VESSIK_HOST_CHROMIUM, else /usr/bin/chromium.
    std::filesystem::path program;
    // PEM text of the one certificate authority the engine trusts beside the system's (the run's
    // test CA), as a trust anchor in the engine's own certificate database: names, validity and
    // chains are still checked. Empty: the system's authorities only.
    std::string trustedCaPem;
    // Each start-up step's limit and a command's, at this process's time scale (EngineLimits).
    std::chrono::milliseconds startTimeout = CurrentEngineLimits().start;
    std::chrono::milliseconds commandTimeout = CurrentEngineLimits().command;

    // Program from VESSIK_HOST_CHROMIUM; trusted CA from the file VESSIK_CA_FILE names.
    static EngineOptions FromEnvironment();
};

// A running headless Chromium driven over the DevTools protocol: the process, its connection,
// and the routing of protocol events to the page sessions of browser controls.
//
// Outlives hosts: tests share one engine across the hosts of a test program. When the engine
// dies or stalls, every command fails with the cause (exit status or signal and the last lines
// of its error output), and every page session is told once.
class Engine {
public:
    using SessionHandler = std::function<void(DevToolsEvent event)>;  // runs on the I/O thread

    // Starts the process, waits for its endpoint and connects. Throws GS::GeneralException with
    // the cause.
    static std::shared_ptr<Engine> Start(EngineOptions options);
    ~Engine();  // disconnects, ends the process, removes its profile
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // A command and its reply (within the command time-out, or `timeout`). A failed reply's error
    // names the engine's death when it died.
    DevToolsReply Call(const std::string& method, const std::string& paramsJson,
                       const std::string& sessionId = {},
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
    void Send(const std::string& method, const std::string& paramsJson,
              const std::string& sessionId = {}, DevToolsClient::ReplyHandler onReply = {});

    // Events of a page session ("sessionId") go to its handler; a failure of the engine goes to
    // every handler as the event "vhost.engineFailed" with {"cause": text}.
    void AddSession(const std::string& sessionId, SessionHandler handler);
    void RemoveSession(const std::string& sessionId);
    // Hands an event to its session's handler (the engine's own, or one made up by the host).
    void Deliver(DevToolsEvent event);

    // Why the engine cannot be used any more, or empty while it can.
    std::string Failure() const;
    pid_t Pid() const { return process_->Pid(); }
    // The process group of the engine and its helpers.
    pid_t ProcessGroup() const { return process_->ProcessGroup(); }
    const std::filesystem::path& ProfileDir() const { return process_->ProfileDir(); }
    std::chrono::milliseconds CommandTimeout() const;
    // Bounds the commands sent from now on.
    void SetCommandTimeout(std::chrono::milliseconds timeout);

private:
    explicit Engine(EngineOptions options);
    void OnClosed(const std::string& cause);
    std::string Explain(const std::string& error);

    EngineOptions options_;
    std::unique_ptr<ChromiumProcess> process_;
    std::unique_ptr<DevToolsClient> client_;
    mutable std::mutex mutex_;
    std::map<std::string, SessionHandler> sessions_;  // under mutex_
    std::string failure_;                             // under mutex_
    std::chrono::milliseconds commandTimeout_;        // under mutex_
};

// --- which backend a new browser control gets ---
// The engine new browser controls use from now on; null returns to the recording backend
// (unless VESSIK_HOST_BROWSER asks for the engine).
void UseEngine(std::shared_ptr<Engine> engine);
// The engine for a new browser control: the one in use; else, when VESSIK_HOST_BROWSER is
// "chromium", one started on first need from EngineOptions::FromEnvironment and kept until
// ShutDownEngine or the end of the process; else null (the recording backend). Throws
// GS::GeneralException when that start fails (then and for every later control, without trying
// again).
std::shared_ptr<Engine> EngineForNewControl();
// Drops the engine in use; it ends once the last control using it is gone.
void ShutDownEngine();

}  // namespace vhost::browser
