#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ztEngine/IzTserver.hpp"
#include "ztEngine/ServerLimits.hpp"
#include "ztEngine/ServerSettings.hpp"

namespace mirlec::ztEngine {

// Where the server's listening socket is bound, as the socket itself reports it.
struct ListeningAddress {
    std::string address;
    std::uint16_t port = 0;
};

// The loopback HTTP server. It listens on 127.0.0.1 only, answers every request with the fixed
// page and hands each request to the route callback on the server thread. There is at most one
// server thread per process, whichever instance started it.
class zTserverImpl final : public IzTserver {
public:
    explicit zTserverImpl(std::string identityProviderHost);
    // Stops the server thread when this instance started it, so no thread outlives its server.
    ~zTserverImpl();
    zTserverImpl(const zTserverImpl&) = delete;
    zTserverImpl& operator=(const zTserverImpl&) = delete;

    // Keeps the route callback (also when it then returns false); starts the server thread when
    // none exists. False when a server thread exists already or no settings were given.
    bool StartServer(std::shared_ptr<ErrorCallback> onError,
                     std::shared_ptr<RouteCallback> onRoute) override;
    // Ends the I/O context and joins the server thread. False when there was no thread.
    bool StopServer() override;
    // Frees the process's server state (the add-on is unloading). False, and nothing freed,
    // while a server thread exists; a later start makes the state anew.
    static bool ReleaseProcessState();

    // The address the server listens on, once it does; waits at most `waitAtMost` for a start
    // in progress. Empty when no server is listening (not started, failed, stopped); after a
    // failed start the error callback has run by the time this answers.
    std::optional<ListeningAddress> WaitUntilListening(std::chrono::milliseconds waitAtMost) const;

    // For the connections: the current route callback and the answer page.
    std::shared_ptr<RouteCallback> CurrentRouteCallback() const;
    const std::string& AnswerPage() const { return answerPage; }

    // Limits and the accept-failure hook take effect at the next start.
    void SetLimits(const ServerLimits& limits);
    ServerLimits Limits() const;
    // Tells of each failed accept and the wait before the next (tests watch the back-off).
    void SetAcceptFailureHook(AcceptFailureHook hook);
    AcceptFailureHook CurrentAcceptFailureHook() const;

    // Set by the owner before the start.
    std::unique_ptr<ServerSettings> serverSettings;

private:
    const std::string answerPage;
    // The route callback, limits and hook are set on the owner's thread and read on the server
    // thread.
    mutable std::mutex settingsMutex;
    std::shared_ptr<RouteCallback> routeCallback;
    ServerLimits limits;
    AcceptFailureHook acceptFailureHook;
};

}  // namespace mirlec::ztEngine
