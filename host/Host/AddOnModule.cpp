/*
 * Loads an add-on shared library, binds its four entry points and drives them through the host's
 * start and stop sequence. Open resolves the symbols and loads the module's resources, and it
 * closes the library again on any failure; the object keeps the handle open until it is destroyed.
 * StartAddOn calls CheckEnvironment, RegisterInterface and Initialize in that order and stops at
 * the first result that is not a success, while StopAddOn calls FreeData. Both refuse to run off
 * the main thread. Each call to an entry point goes through Guarded, which turns an escaping
 * exception into a fixed error result and a debug log line.
 */
#include "Host/detail/AddOnModule.hpp"

#include <dlfcn.h>

#include <exception>

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/ModuleResources.hpp"

namespace vhost {

namespace {

template <typename Proc>
bool Resolve(void* handle, const char* name, Proc** proc, std::string* error) {
    // Clears any pending error so that a failure seen afterwards belongs to this lookup; a symbol
    // that resolves to null is treated as not exported.
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        if (error != nullptr) *error = std::string("the module does not export ") + name;
        return false;
    }
    *proc = reinterpret_cast<Proc*>(symbol);
    return true;
}

// Calls one entry point; an exception never crosses it into the host.
template <typename Result, typename Call>
Result Guarded(const char* name, Result onException, Call call) {
    try {
        return call();
    } catch (const std::exception& e) {
        Record(channel::Debug, std::string("exception left ") + name + ": " + e.what());
    } catch (...) {
        Record(channel::Debug, std::string("exception left ") + name);
    }
    return onException;
}

}  // namespace

std::unique_ptr<AddOnModule> AddOnModule::Open(const std::string& path, std::string* error) {
    // RTLD_NOW binds every undefined symbol here, so a module with unresolved references fails to
    // open rather than failing later inside a call; RTLD_LOCAL keeps its symbols out of reach of
    // libraries loaded after it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error != nullptr) *error = dlerror();
        return nullptr;
    }
    EntryPoints entryPoints;
    // Resolution stops at the first missing name, and that name is the one reported in error.
    if (!Resolve(handle, "CheckEnvironment", &entryPoints.checkEnvironment, error) ||
        !Resolve(handle, "RegisterInterface", &entryPoints.registerInterface, error) ||
        !Resolve(handle, "Initialize", &entryPoints.initialize, error) ||
        !Resolve(handle, "FreeData", &entryPoints.freeData, error)) {
        dlclose(handle);
        return nullptr;
    }
    // As a host takes a module's resources from its file before it calls the module.
    try {
        LoadModuleResources(path);
    } catch (const std::exception& e) {
        if (error != nullptr) *error = std::string("the module's resources: ") + e.what();
        dlclose(handle);
        return nullptr;
    }
    return std::unique_ptr<AddOnModule>(new AddOnModule(handle, entryPoints));
}

AddOnModule::~AddOnModule() {
    dlclose(handle_);
}

StartResult StartAddOn(const EntryPoints& entryPoints) {
    StartResult result;
    if (!IsMainThread()) {
        Record(channel::Debug, "off-main-thread call: StartAddOn");
        result.registerResult = APIERR_NOTMAINTHREAD;
        return result;
    }
    result.addOnType = Guarded("CheckEnvironment", APIAddon_Unknown,
                               [&] { return entryPoints.checkEnvironment(&result.environment); });
    Record(channel::AddOn, "CheckEnvironment -> " + std::to_string(result.addOnType));
    if (result.addOnType != APIAddon_Normal) return result;

    result.registerResult = Guarded("RegisterInterface", APIERR_GENERAL,
                                    [&] { return entryPoints.registerInterface(); });
    Record(channel::AddOn, "RegisterInterface -> " + std::to_string(result.registerResult));
    if (result.registerResult != NoError) return result;

    result.initializeResult =
        Guarded("Initialize", APIERR_GENERAL, [&] { return entryPoints.initialize(); });
    Record(channel::AddOn, "Initialize -> " + std::to_string(result.initializeResult));
    // Only a failed Initialize is followed by FreeData, because RegisterInterface had already
    // succeeded; failures earlier in the sequence return without it.
    if (result.initializeResult != NoError) {
        StopAddOn(entryPoints);
        result.freeDataCalled = true;
        return result;
    }
    result.running = true;
    return result;
}

GSErrCode StopAddOn(const EntryPoints& entryPoints) {
    if (!IsMainThread()) {
        Record(channel::Debug, "off-main-thread call: StopAddOn");
        return APIERR_NOTMAINTHREAD;
    }
    const GSErrCode result =
        Guarded("FreeData", APIERR_GENERAL, [&] { return entryPoints.freeData(); });
    Record(channel::AddOn, "FreeData -> " + std::to_string(result));
    return result;
}

}  // namespace vhost
