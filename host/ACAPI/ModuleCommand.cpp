/*
 * Keeps module-command parameter lists as flat blocks of plain bytes inside a memory handle, and
 * dispatches module commands to add-on handlers. CreateParamList writes a header with count 0,
 * AddParameter grows the block by one record and raises the count, and GetParamNum and
 * GetParameter read it back. Every list call first checks the block with ReadHeader.
 * ACAPI_ModuleCommand_Call finds the handler through the current host's add-on registry and runs
 * it at once. CallFromEventLoop checks the handler now, then posts a task that looks it up again
 * when it runs and reports to the callback.
 */
#include "ACAPI/ModuleCommand.hpp"

#include <cstring>
#include <exception>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "GSRoot/detail/ResourceModules.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"

namespace {

// A parameter list's block: a header, then one fixed-size record per parameter. Plain bytes, so
// the list needs no host and survives being released with BMKillHandle.
constexpr UInt32 ListMagic = 0x4D44434C;  // "MDCL"

// count is the number of records that follow the header. ReadHeader holds the block to exactly
// header plus count records.
struct ListHeader {
    UInt32 magic;
    Int32 count;
};

// A fixed-size record, so record n sits at a computed offset. Its text fields stay NUL-terminated
// because they are zeroed first and copied short. ptrValue keeps only the address; the list does
// not own what it points to.
struct StoredParameter {
    Int32 type;
    char name[64];
    Int32 intValue;
    double floatValue;
    UInt8 boolValue;
    char stringValue[256];
    void* ptrValue;
};

// Refuses a null handle, a block shorter than a header, a wrong magic, a negative count, or a size
// that is not exactly header + count records. This is how a foreign handle becomes APIERR_BADPARS.
// The header is copied out so callers can change the count and write it back.
bool ReadHeader(GSHandle params, ListHeader* header) {
    if (params == nullptr || *params == nullptr) return false;
    const GSSize size = BMGetHandleSize(params);
    if (size < static_cast<GSSize>(sizeof(ListHeader))) return false;
    std::memcpy(header, *params, sizeof(ListHeader));
    return header->magic == ListMagic && header->count >= 0 &&
           size == static_cast<GSSize>(sizeof(ListHeader) +
                                       sizeof(StoredParameter) *
                                           static_cast<std::size_t>(header->count));
}

// Text for the log: the command's four-character code text, then " v" and the version, so version
// 2 ends in " v2".
std::string CallText(GSType cmdID, Int32 cmdVersion) {
    return vhost::FourCharCodeText(cmdID) + " v" + std::to_string(cmdVersion);
}

// Runs the handler; an exception never crosses it into the host.
GSErrCode RunHandler(APIModulCommandProc* handler, GSHandle params, GSPtr resultData, bool silent,
                     const std::string& what) {
    // Any exception from the handler is recorded on the debug channel and answered as
    // APIERR_GENERAL.
    try {
        return handler(params, resultData, silent);
    } catch (const std::exception& e) {
        vhost::Record(vhost::channel::Debug,
                      "exception left module command " + what + ": " + e.what());
    } catch (...) {
        vhost::Record(vhost::channel::Debug, "exception left module command " + what);
    }
    return APIERR_GENERAL;
}

}  // namespace

// Takes the first module identity resource of the add-on's own resource module.
GSErrCode ACAPI_GetOwnIdentity(API_ModulID* mdid) {
    if (mdid == nullptr) return APIERR_BADPARS;
    RSModuleIdentity identity;
    if (!RSGetModuleIdentity(&identity, RSFirstIdentity, ACAPI_GetOwnResModule())) {
        return APIERR_RESNOTFOUND;
    }
    mdid->developerID = identity.developerId;
    mdid->localID = identity.localId;
    return NoError;
}

GSErrCode ACAPI_ModuleCommand_CreateParamList(GSHandle* params) {
    if (params == nullptr) return APIERR_BADPARS;
    // The injected failure is taken before allocating, so a failed create leaves *params
    // unchanged.
    if (const GSErrCode err = vhost::TakeInjectedFailure("ACAPI_ModuleCommand_CreateParamList")) {
        return err;
    }
    *params = BMAllocateHandle(sizeof(ListHeader), ALLOCATE_CLEAR, 0);
    if (*params == nullptr) return APIERR_MEMFULL;
    const ListHeader header{ListMagic, 0};
    std::memcpy(**params, &header, sizeof header);
    return NoError;
}

GSErrCode ACAPI_ModuleCommand_AddParameter(GSHandle params, const API_MDCLParameter* parameter) {
    ListHeader header;
    // A bad list or a null parameter is APIERR_BADPARS before the name is looked at.
    if (parameter == nullptr || !ReadHeader(params, &header)) return APIERR_BADPARS;
    const std::size_t nameLength = strnlen(parameter->name, sizeof parameter->name);
    // The name needs a NUL within its 64 bytes. Length 0, or no terminator (strnlen gives 64), is
    // APIERR_BADNAME; 63 bytes is accepted.
    if (nameLength == 0 || nameLength >= sizeof parameter->name) return APIERR_BADNAME;
    if (const GSErrCode err = vhost::TakeInjectedFailure("ACAPI_ModuleCommand_AddParameter")) {
        return err;
    }

    // Value-initialised so the unused tails of name and stringValue are zero. string_par is cut to
    // 255 bytes, which keeps the final NUL.
    StoredParameter stored{};
    stored.type = parameter->type;
    std::memcpy(stored.name, parameter->name, nameLength);
    stored.intValue = parameter->int_par;
    stored.floatValue = parameter->float_par;
    stored.boolValue = parameter->bool_par ? 1 : 0;
    std::memcpy(stored.stringValue, parameter->string_par,
                strnlen(parameter->string_par, sizeof stored.stringValue - 1));
    stored.ptrValue = parameter->ptr_par;

    // The block grows by exactly one record. If that fails, the header and count are untouched and
    // the list stays valid. The block is reached through *params only after reallocating, because
    // the handle's block may have moved.
    const GSSize oldSize = BMGetHandleSize(params);
    if (BMReallocHandle(params, oldSize + static_cast<GSSize>(sizeof stored)) != NoError) {
        return APIERR_MEMFULL;
    }
    std::memcpy(*params + oldSize, &stored, sizeof stored);
    ++header.count;
    std::memcpy(*params, &header, sizeof header);
    return NoError;
}

GSErrCode ACAPI_ModuleCommand_GetParamNum(GSHandle params, Int32* count) {
    ListHeader header;
    if (count == nullptr || !ReadHeader(params, &header)) return APIERR_BADPARS;
    if (const GSErrCode err = vhost::TakeInjectedFailure("ACAPI_ModuleCommand_GetParamNum")) {
        return err;
    }
    *count = header.count;
    return NoError;
}

GSErrCode ACAPI_ModuleCommand_GetParameter(GSHandle params, API_MDCLParameter* parameter) {
    ListHeader header;
    if (parameter == nullptr || !ReadHeader(params, &header)) return APIERR_BADPARS;
    // Indexes run from 1 to the count. With 2 parameters, index 3 (or 0) is APIERR_BADINDEX.
    if (parameter->index < 1 || parameter->index > header.count) return APIERR_BADINDEX;
    if (const GSErrCode err = vhost::TakeInjectedFailure("ACAPI_ModuleCommand_GetParameter")) {
        return err;
    }
    // Parameter n is read at sizeof(ListHeader) + (n - 1) records; index 1 is right after the
    // header.
    StoredParameter stored;
    std::memcpy(&stored,
                *params + sizeof(ListHeader) +
                    sizeof(StoredParameter) * static_cast<std::size_t>(parameter->index - 1),
                sizeof stored);
    // The record is reset before filling, so the caller's index is saved and put back. Every other
    // field comes from the stored record.
    const Int32 index = parameter->index;
    *parameter = API_MDCLParameter{};
    parameter->index = index;
    std::memcpy(parameter->name, stored.name, sizeof parameter->name);
    parameter->type = static_cast<API_MDCLParType>(stored.type);
    parameter->int_par = stored.intValue;
    parameter->float_par = stored.floatValue;
    parameter->bool_par = stored.boolValue != 0;
    std::memcpy(parameter->string_par, stored.stringValue, sizeof parameter->string_par);
    parameter->ptr_par = stored.ptrValue;
    return NoError;
}

// Checked first so only a block that passes ReadHeader is released. No failure is injected here.
GSErrCode ACAPI_ModuleCommand_DisposeParamList(GSHandle* params) {
    ListHeader header;
    if (params == nullptr || !ReadHeader(*params, &header)) return APIERR_BADPARS;
    BMKillHandle(params);
    return NoError;
}

GSErrCode ACAPI_ModuleCommand_Call(const API_ModulID* mdid, GSType cmdID, Int32 cmdVersion,
                                   GSHandle params, GSPtr resultData, bool silentMode) {
    // The host's operation gate runs before any argument check, so its refusal comes first.
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ModuleCommand_Call")) return err;
    if (mdid == nullptr) return APIERR_BADPARS;
    const std::string what = CallText(cmdID, cmdVersion);
    APIModulCommandProc* handler = nullptr;
    // Errors from the lookup (module not installed, command not supported, no handler) are
    // answered as they are. The handler runs only on NoError, and the result is logged on the
    // command channel either way.
    GSErrCode result =
        vhost::Host::Current()->AddOn().FindCommandHandler(*mdid, cmdID, cmdVersion, &handler);
    if (result == NoError) result = RunHandler(handler, params, resultData, silentMode, what);
    vhost::Record(vhost::channel::Command, what + " -> " + std::to_string(result));
    return result;
}

GSErrCode ACAPI_ModuleCommand_CallFromEventLoop(const API_ModulID* mdid, GSType cmdID,
                                                Int32 cmdVersion, GSHandle params, bool silentMode,
                                                APIModuleCommandCallBackProc* callback) {
    // Uses the thread-safe entry because the caller may be on any thread.
    if (const GSErrCode err =
            vhost::EnterThreadSafeOperation("ACAPI_ModuleCommand_CallFromEventLoop")) {
        return err;
    }
    if (mdid == nullptr) return APIERR_BADPARS;
    vhost::Host* host = vhost::Host::Current();
    APIModulCommandProc* handler = nullptr;
    // The handler is checked now so a refusal is reported at once and nothing is queued.
    if (const GSErrCode err =
            host->AddOn().FindCommandHandler(*mdid, cmdID, cmdVersion, &handler)) {
        return err;
    }
    // The identity is copied into the task so it does not depend on the caller's record. The
    // params handle is captured as is and still belongs to the caller.
    const API_ModulID target = *mdid;
    host->Loop().Post([target, cmdID, cmdVersion, params, silentMode, callback] {
        const std::string what = CallText(cmdID, cmdVersion) + " from the event loop";
        APIModulCommandProc* current = nullptr;
        // The handler is looked up again when the task runs, so an add-on that changed after
        // queueing yields the lookup's error instead of a stale handler. There is never result
        // data here.
        GSErrCode result =
            vhost::Host::Current()->AddOn().FindCommandHandler(target, cmdID, cmdVersion, &current);
        if (result == NoError) result = RunHandler(current, params, nullptr, silentMode, what);
        vhost::Record(vhost::channel::Command, what + " -> " + std::to_string(result));
        // The callback gets the caller's list and the result even when the lookup failed, after
        // the result has been logged.
        if (callback != nullptr) callback(params, result);
    });
    return NoError;
}
