#pragma once

#include <memory>
#include <string>

#include "ACAPI/AddOn.hpp"

namespace vhost {

// The four entry points of an add-on module.
struct EntryPoints {
    CheckEnvironmentProc* checkEnvironment = nullptr;
    RegisterInterfaceProc* registerInterface = nullptr;
    InitializeProc* initialize = nullptr;
    FreeDataProc* freeData = nullptr;
};

// An add-on module opened with dlopen, its entry points resolved by name and its resources
// loaded from its file (Host/detail/ModuleResources.hpp). Closed (dlclose) when destroyed.
class AddOnModule {
public:
    // Answers null and the reason (the loader's message, the first missing entry point, or
    // resources that cannot be read).
    static std::unique_ptr<AddOnModule> Open(const std::string& path, std::string* error);
    ~AddOnModule();
    AddOnModule(const AddOnModule&) = delete;
    AddOnModule& operator=(const AddOnModule&) = delete;

    const EntryPoints& GetEntryPoints() const { return entryPoints_; }

private:
    AddOnModule(void* handle, const EntryPoints& entryPoints)
        : handle_(handle), entryPoints_(entryPoints) {}

    void* handle_;
    EntryPoints entryPoints_;
};

// The outcome of starting an add-on.
struct StartResult {
    API_AddonType addOnType = APIAddon_Unknown;
    GSErrCode registerResult = NoError;
    GSErrCode initializeResult = NoError;
    bool freeDataCalled = false;  // after a failed Initialize
    API_EnvirParams environment;
    bool running = false;
};

// Calls the entry points in order on the host's main thread: CheckEnvironment; RegisterInterface
// when the add-on answered APIAddon_Normal; Initialize when that answered NoError; FreeData when
// Initialize failed. Each call is written to the "addon" channel. An exception that leaves an
// entry point is written to the "debug" channel and counts as APIERR_GENERAL.
StartResult StartAddOn(const EntryPoints& entryPoints);
// Calls FreeData and answers its result.
GSErrCode StopAddOn(const EntryPoints& entryPoints);

}  // namespace vhost
