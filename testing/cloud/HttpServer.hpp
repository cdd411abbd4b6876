#pragma once

// The network side of the stand-in cloud: a TLS listener on 127.0.0.1 and one session per
// connection, all on one I/O thread. Each complete request goes to CloudCore::Decide, and the
// session carries out the plan it gets back.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "CloudCore.hpp"
#include "TestCa.hpp"

namespace vessik::cloud {

class HttpServer {
public:
    HttpServer(CloudCore& core, const TestCa& ca, std::chrono::milliseconds ioTimeout,
               std::uint64_t bodyLimit, LeafKind leaf);
    ~HttpServer();

    // Binds 127.0.0.1:0 and starts the I/O thread; answers the port.
    std::uint16_t Start();
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

    void SetLeaf(LeafKind kind) { leaf_ = kind; }
    LeafKind Leaf() const { return leaf_; }
    void ReleaseStalls();
    // Closes every connection that waits for its next request; returns once they are closed.
    void CloseIdleConnections();
    // Sends every connection that waits for its next request `answer`, unasked, then closes it;
    // returns once the answers are written.
    void AnswerIdleConnections(const CloudResponse& answer);

    struct State;

private:
    CloudCore& core_;
    std::shared_ptr<State> state_;
    std::atomic<LeafKind> leaf_;
    std::thread thread_;
};

}  // namespace vessik::cloud
