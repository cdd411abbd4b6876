#pragma once

// What the stand-in cloud does with a request, apart from the network: the log, the
// misbehaviour rules, the routes. Its I/O-thread side (Decide, Serve) and its test side (the
// rest) meet under its locks.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CloudResponse.hpp"
#include "CloudServer.hpp"
#include "IdentityProvider.hpp"
#include "LoggedRequest.hpp"
#include "Misbehaviour.hpp"
#include "ServiceData.hpp"

namespace vessik::cloud {

// What a connection does with one request.
struct Plan {
    enum class Action {
        Respond,
        Drop,
        Stall,
        HugeBody,
        Chunked,
        HeadWithBody,
        ExtraAnswer,
        Trickle
    };
    Action action = Action::Respond;
    // Respond, Chunked, ExtraAnswer; for HugeBody, HeadWithBody and Trickle: status and
    // Content-Type
    CloudResponse response;
    std::uint64_t hugeBytes = 0;            // HugeBody, HeadWithBody, Trickle: the declared length
    std::uint64_t sentBytes = 0;            // HeadWithBody, Trickle: what of it is sent
    std::size_t chunkSize = 1;              // Chunked; Trickle: bytes per piece
    std::chrono::milliseconds interval{0};  // Trickle: the time between pieces
    CloudResponse extra;                    // ExtraAnswer: the answer nobody asked for
    bool extraInSameRecord = false;         // ExtraAnswer: written with the answer, at once
};

class CloudCore {
public:
    explicit CloudCore(const CloudServerOptions& options);

    void SetPort(std::uint16_t port);
    std::uint16_t Port() const { return port_.load(); }
    std::string BaseUrl() const;

    // I/O thread: logs the request and decides what to do with it.
    Plan Decide(LoggedRequest request);
    // The normal answer to a request.
    CloudResponse Serve(const LoggedRequest& request);
    std::uint64_t NextConnectionId() { return ++connections_; }
    void StallBegins();
    void StallEnds();
    void ExtraAnswerWritten();

    // Log.
    std::vector<LoggedRequest> Requests() const;
    std::size_t RequestCount() const;
    void ClearRequests();
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    // Misbehaviour.
    void Misbehave(RouteMatch match, Misbehaviour what, int times);
    void ClearMisbehaviours();
    std::size_t StalledCount() const;
    bool WaitForStalled(std::size_t count, std::chrono::milliseconds timeout) const;
    bool WaitForExtraAnswers(std::size_t count, std::chrono::milliseconds timeout) const;
    // What a connection waiting for its next request is sent unasked (as servers send 408
    // after their idle time-out) before it is closed.
    static CloudResponse UnaskedAnswer(int status);

    IdentityProvider& Identity() { return identity_; }
    ServiceData& Data() { return data_; }

private:
    struct Rule {
        RouteMatch match;
        Misbehaviour what;
        int remaining;  // kAlways: no end
    };
    struct Chain {
        int status;
        int hops;
        std::string finalTarget;
    };

    CloudResponse RedirectTo(int status, const std::string& target) const;
    CloudResponse Hop(const LoggedRequest& request);
    CloudResponse Page(const LoggedRequest& request) const;
    CloudResponse Service(const LoggedRequest& request);

    std::string publicHost_;
    std::size_t logLimit_;
    std::filesystem::path pagesDir_;
    std::atomic<std::uint16_t> port_{0};
    std::atomic<std::uint64_t> connections_{0};
    ServiceData data_;
    IdentityProvider identity_;

    mutable std::mutex logMutex_;
    mutable std::condition_variable logChanged_;
    std::vector<LoggedRequest> log_;
    std::uint64_t sequence_ = 0;
    std::size_t stalled_ = 0;
    std::size_t extraAnswers_ = 0;  // written whole (ExtraAnswer)

    std::mutex rulesMutex_;
    std::vector<Rule> rules_;
    std::map<std::uint64_t, Chain> chains_;
    std::uint64_t nextChain_ = 1;
};

}  // namespace vessik::cloud
