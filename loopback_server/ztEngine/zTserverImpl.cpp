#include "ztEngine/zTserverImpl.hpp"

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/signals2/signal.hpp>
#include <condition_variable>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "ztEngine/AnswerPage.hpp"
#include "ztEngine/listener.hpp"

namespace mirlec::ztEngine {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

enum class Phase { idle, starting, serving, failed, ended };

// The server state of the process: one server thread at most, whichever instance started it.
struct ProcessState {
    // Serialises StartServer and StopServer; held while a stop joins the thread.
    std::mutex lifecycleMutex;
    std::thread thread;
    const zTserverImpl* owner = nullptr;
    std::atomic<bool> stopRequested{false};

    // Guards phase and endpoint, which the server thread reports and the owner waits for.
    std::mutex phaseMutex;
    std::condition_variable phaseChanged;
    Phase phase = Phase::idle;
    std::optional<tcp::endpoint> endpoint;

    // Each guards its own slot list, so connecting and emitting are safe across threads.
    boost::signals2::signal<void(const std::string&)> errorSignal;
    boost::signals2::signal<void()> stopSignal;

    void SetPhase(Phase next, std::optional<tcp::endpoint> listening = std::nullopt) {
        {
            std::lock_guard lock(phaseMutex);
            phase = next;
            endpoint = listening;
        }
        phaseChanged.notify_all();
    }
};

// Made on first use, freed only by ReleaseProcessState: never by static destruction, as a server
// thread still running at process exit must not find it gone.
std::atomic<ProcessState*> processState{nullptr};

ProcessState& State() {
    ProcessState* state = processState.load(std::memory_order_acquire);
    if (state != nullptr) return *state;
    auto made = std::make_unique<ProcessState>();
    if (processState.compare_exchange_strong(state, made.get(), std::memory_order_acq_rel))
        return *made.release();
    return *state;  // another thread made it first
}

}  // namespace

// The body of the server thread.
void runit(const zTserverImpl* server, int threadCount, int port) {
    auto& state = State();
    auto context = std::make_shared<net::io_context>(threadCount);

    std::string errorText;
    std::shared_ptr<listener> acceptorOwner;
    if (port < 0 || port > 65535) {
        errorText = "failed to Bind to the server address";
    } else {
        // The redirect comes to the loopback address only; nothing else may reach this server.
        const tcp::endpoint endpoint{net::ip::address_v4::loopback(),
                                     static_cast<unsigned short>(port)};
        acceptorOwner = std::make_shared<listener>(
            server, *context, endpoint, [&errorText](std::string text) { errorText = text; },
            server->Limits(), server->CurrentAcceptFailureHook());
    }
    if (!acceptorOwner || !acceptorOwner->is_ready()) {
        // The error callback runs before the phase changes, so whoever waits for the server to
        // listen finds the callback's work done when the wait ends.
        try {
            state.errorSignal(errorText);
        } catch (...) {
            // An error callback that throws must not end the process from this thread.
        }
        state.SetPhase(Phase::failed);
        return;
    }
    state.SetPhase(Phase::serving, acceptorOwner->local_endpoint());
    acceptorOwner->do_accept();

    state.stopSignal.disconnect_all_slots();
    state.stopSignal.connect([weak = std::weak_ptr<net::io_context>(context)] {
        if (const auto ctx = weak.lock()) {
            ctx->stop();
        }
    });
    // A stop that came before the slot was connected found nothing to stop.
    if (state.stopRequested.load()) {
        context->stop();
    }

    const auto runContext = [&context] {
        try {
            context->run();
        } catch (const std::exception&) {
            // Handlers catch what they expect; anything else ends this thread's run.
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threadCount - 1));
    for (int i = 1; i < threadCount; ++i) {
        pool.emplace_back(runContext);
    }
    runContext();
    // The context may have run out of work rather than been stopped: stop it for the pool too.
    context->stop();
    for (auto& thread : pool) {
        thread.join();
    }

    state.stopSignal.disconnect_all_slots();
    state.SetPhase(Phase::ended);
    acceptorOwner->shut();
    acceptorOwner.reset();
    context.reset();
}

zTserverImpl::zTserverImpl(std::string identityProviderHost)
    : answerPage(make_answer_page(identityProviderHost)) {}

zTserverImpl::~zTserverImpl() {
    auto& state = State();
    bool mine = false;
    {
        std::lock_guard lock(state.lifecycleMutex);
        mine = state.owner == this;
    }
    if (mine) {
        StopServer();
    }
}

bool zTserverImpl::StartServer(std::shared_ptr<ErrorCallback> onError,
                               std::shared_ptr<RouteCallback> onRoute) {
    {
        std::lock_guard lock(settingsMutex);
        routeCallback = std::move(onRoute);
    }

    auto& state = State();
    std::lock_guard lock(state.lifecycleMutex);
    if (state.thread.joinable() || !serverSettings) {
        return false;
    }
    const int threadCount = std::max(1, static_cast<int>(serverSettings->threadCount));
    const int port = serverSettings->port;

    state.errorSignal.disconnect_all_slots();
    state.errorSignal.connect([onError](const std::string& text) {
        if (onError && *onError) {
            (*onError)(text);
        }
    });
    state.stopRequested = false;
    state.owner = this;
    state.SetPhase(Phase::starting);
    state.thread = std::thread(runit, this, threadCount, port);
    return true;
}

bool zTserverImpl::StopServer() {
    auto& state = State();
    std::lock_guard lock(state.lifecycleMutex);
    if (!state.thread.joinable()) {
        return false;
    }
    state.stopRequested = true;
    state.stopSignal();
    state.thread.join();
    state.thread = std::thread();
    state.owner = nullptr;
    state.SetPhase(Phase::idle);
    return true;
}

bool zTserverImpl::ReleaseProcessState() {
    ProcessState* state = processState.load(std::memory_order_acquire);
    if (state == nullptr) return true;
    {
        std::lock_guard lock(state->lifecycleMutex);
        if (state->thread.joinable()) return false;
        processState.store(nullptr, std::memory_order_release);
    }
    delete state;
    return true;
}

std::optional<ListeningAddress> zTserverImpl::WaitUntilListening(
    std::chrono::milliseconds waitAtMost) const {
    auto& state = State();
    std::unique_lock lock(state.phaseMutex);
    state.phaseChanged.wait_for(lock, waitAtMost,
                                [&state] { return state.phase != Phase::starting; });
    if (state.phase != Phase::serving || !state.endpoint) {
        return std::nullopt;
    }
    return ListeningAddress{state.endpoint->address().to_string(), state.endpoint->port()};
}

std::shared_ptr<RouteCallback> zTserverImpl::CurrentRouteCallback() const {
    std::lock_guard lock(settingsMutex);
    return routeCallback;
}

void zTserverImpl::SetLimits(const ServerLimits& next) {
    std::lock_guard lock(settingsMutex);
    limits = next;
}

ServerLimits zTserverImpl::Limits() const {
    std::lock_guard lock(settingsMutex);
    return limits;
}

void zTserverImpl::SetAcceptFailureHook(AcceptFailureHook hook) {
    std::lock_guard lock(settingsMutex);
    acceptFailureHook = std::move(hook);
}

AcceptFailureHook zTserverImpl::CurrentAcceptFailureHook() const {
    std::lock_guard lock(settingsMutex);
    return acceptFailureHook;
}

}  // namespace mirlec::ztEngine
