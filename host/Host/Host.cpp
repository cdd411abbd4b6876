/*
 * Keeps at most one Host alive at a time through a process-wide atomic pointer, and offers free
 * functions that reach the current host's loop and model. The Enter functions gate API entry
 * points. They answer an error when no host exists or, for main-thread operations, when called
 * from another thread, and otherwise pass on any failure injected for the operation.
 */
#include "Host/detail/Host.hpp"

#include <atomic>
#include <stdexcept>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"

namespace vhost {

namespace {

// Set by the Host constructor and cleared by its destructor; null while no host exists.
std::atomic<Host*> current{nullptr};

}  // namespace

Host::Host() {
    Host* expected = nullptr;
    // compare_exchange claims the slot only if it is empty, so two hosts built at once on
    // different threads cannot both succeed.
    if (!current.compare_exchange_strong(expected, this)) {
        throw std::logic_error("a host instance exists already");
    }
    addOn_ = std::make_unique<AddOnRegistry>();
    // The model keeps a reference to the registry, so the registry is built first.
    model_ = std::make_unique<Model>(*addOn_);
}

Host::~Host() {
    const USize dropped = loop_.DropPending();
    if (dropped != 0) {
        Record(channel::Debug,
               "host shut down with " + std::to_string(dropped) + " pending tasks dropped");
    }
    // The model goes before the registry it refers to. current is cleared last, so the Enter
    // functions still see a host until teardown ends.
    model_.reset();
    addOn_.reset();
    current.store(nullptr);
}

Host* Host::Current() {
    return current.load();
}

EventLoop* MainLoop() {
    Host* host = Host::Current();
    return host == nullptr ? nullptr : &host->Loop();
}

Model& CurrentModel() {
    // A host must exist when this is called; Current() is dereferenced as it stands.
    return Host::Current()->GetModel();
}

bool IsMainThread() {
    Host* host = Host::Current();
    return host != nullptr && host->Loop().IsMainThread();
}

GSErrCode EnterThreadSafeOperation(const char* operation) {
    if (Host::Current() == nullptr) {
        Record(channel::Debug, std::string("no host instance: ") + operation);
        return APIERR_NOHOST;
    }
    // No thread check here, unlike EnterOperation.
    return TakeInjectedFailure(operation);
}

GSErrCode EnterOperation(const char* operation) {
    if (Host::Current() == nullptr) {
        Record(channel::Debug, std::string("no host instance: ") + operation);
        return APIERR_NOHOST;
    }
    // Checked after the host test, so a missing host always answers APIERR_NOHOST, even off the
    // main thread.
    if (!IsMainThread()) {
        Record(channel::Debug, std::string("off-main-thread call: ") + operation);
        return APIERR_NOTMAINTHREAD;
    }
    return TakeInjectedFailure(operation);
}

}  // namespace vhost
