#pragma once

#include <memory>

#include "DG/detail/HostUi.hpp"
#include "Host/detail/Host.hpp"
#include "Testing/detail/TempRoot.hpp"

namespace vhost::testing {

// A fresh host per test, created on the test's thread (its main thread), over a fresh root
// folder, with the host's records and injected failures cleared, and the UI's hooks, stall
// time-out and records of closed windows forgotten (a hook must not outlive its test).
class HostTest : public TempRootTest {
protected:
    void SetUp() override {
        TempRootTest::SetUp();
        vhost::ui::Reset();
        host_ = std::make_unique<Host>();
    }

    void TearDown() override {
        host_.reset();
        vhost::ui::Reset();
        TempRootTest::TearDown();
    }

    Host& TheHost() { return *host_; }
    EventLoop& Loop() { return host_->Loop(); }

private:
    std::unique_ptr<Host> host_;
};

}  // namespace vhost::testing
