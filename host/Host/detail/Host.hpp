#pragma once

#include <memory>

#include "GSRoot/Definitions.hpp"
#include "Host/detail/EventLoop.hpp"

namespace vhost {

class AddOnRegistry;
class Model;

// The one host instance. The thread that constructs it is the host's main thread. Tests make a
// fresh one per test (see Testing/HostTest.hpp); devhost makes one for its run. Only one may
// exist at a time: constructing a second throws std::logic_error.
//
// The host's C API functions find the instance through Host::Current(). A call made while no
// host exists answers APIERR_NOHOST; a UI or model call made off the main thread answers
// APIERR_NOTMAINTHREAD and writes "off-main-thread call: <operation>" to the debug channel.
// Other threads must be done with the host (joined) before it is destroyed.
class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The live instance, or null.
    static Host* Current();

    EventLoop& Loop() { return loop_; }
    // What the loaded add-on registered (menus, module commands, notification handlers).
    AddOnRegistry& AddOn() { return *addOn_; }
    // The in-memory project.
    Model& GetModel() { return *model_; }

private:
    EventLoop loop_;
    std::unique_ptr<AddOnRegistry> addOn_;
    std::unique_ptr<Model> model_;
};

// The current host's loop, or null when no host exists.
EventLoop* MainLoop();

// The current host's project: only where a host exists (an operation that passed its gate).
Model& CurrentModel();

// True on the current host's main thread; false off it or when no host exists.
bool IsMainThread();

// The gate of every host operation: NoError, or the code the operation must answer: APIERR_NOHOST
// without a host, APIERR_NOTMAINTHREAD off the main thread (with a debug entry), or a failure
// injected for `operation` (vhost::InjectFailure).
GSErrCode EnterOperation(const char* operation);

// As EnterOperation, for operations any thread may call (posting, queueing module commands).
GSErrCode EnterThreadSafeOperation(const char* operation);

}  // namespace vhost
