#pragma once

#include "ACAPI/AddOn.hpp"
#include "GSRoot/Definitions.hpp"

// Calling module commands of add-ons, and their parameter lists.

// Assumed: module command parameters, the own identity and KX10 queued from the event loop.
// The identity of an add-on module (its module identity resource).
struct API_ModulID {
    UInt32 developerID = 0;
    UInt32 localID = 0;
};

// Assumed: module command parameters, the own identity and KX10 queued from the event loop.
// The identity of the add-on the host has loaded (from its own module's first identity
// resource). APIERR_RESNOTFOUND when the module has none.
GSErrCode ACAPI_GetOwnIdentity(API_ModulID* mdid);

// Assumed: module command parameters, the own identity and KX10 queued from the event loop.
enum API_MDCLParType : Int32 {
    MDCLPar_int = 1,
    MDCLPar_float = 2,
    MDCLPar_string = 3,
    MDCLPar_pointer = 4,
    MDCLPar_bool = 5,
};

// Assumed: module command parameters, the own identity and KX10 queued from the event loop.
// One parameter of a list. To read parameter n, value-initialise the record, set index = n and
// call ACAPI_ModuleCommand_GetParameter.
struct API_MDCLParameter {
    Int32 index = 0;  // from 1
    char name[64] = {};
    API_MDCLParType type = MDCLPar_int;
    Int32 int_par = 0;
    double float_par = 0.0;
    bool bool_par = false;
    char string_par[256] = {};
    void* ptr_par = nullptr;
};

// Assumed: module command parameters, the own identity and KX10 queued from the event loop.
// A parameter list is a host memory handle. These calls need no host instance and may be made
// from any thread.
GSErrCode ACAPI_ModuleCommand_CreateParamList(GSHandle* params);
// Appends the parameter (its index is ignored: the new parameter gets count + 1). APIERR_BADNAME
// for an empty name or one longer than 63 bytes.
GSErrCode ACAPI_ModuleCommand_AddParameter(GSHandle params, const API_MDCLParameter* parameter);
// APIERR_BADPARS for a null or foreign handle.
GSErrCode ACAPI_ModuleCommand_GetParamNum(GSHandle params, Int32* count);
// APIERR_BADINDEX when parameter->index is not from 1 to the count.
GSErrCode ACAPI_ModuleCommand_GetParameter(GSHandle params, API_MDCLParameter* parameter);
GSErrCode ACAPI_ModuleCommand_DisposeParamList(GSHandle* params);

// Calls the command now, on the main thread, and answers the handler's result.
// APIERR_MODULNOTINSTALLED: no loaded add-on has that identity; APIERR_MODULCMDNOTSUPPORTED:
// that command and version is not declared; APIERR_MODULCMDNOHANDLER: declared, no handler.
GSErrCode ACAPI_ModuleCommand_Call(const API_ModulID* mdid, GSType cmdID, Int32 cmdVersion,
                                   GSHandle params, GSPtr resultData, bool silentMode);

// Called on the main thread after a command queued with ACAPI_ModuleCommand_CallFromEventLoop has
// run (or could not run when its turn came), with the caller's parameter list and the result.
using APIModuleCommandCallBackProc = void(GSHandle params, GSErrCode returnCode);

// Assumed: module command parameters, the own identity and KX10 queued from the event loop.
// Thread-safe: queues the call, which runs later from the main event loop. Answers at once: an
// error means the call was refused and nothing was queued (the caller still owns the list).
// A call still queued when the host goes away is dropped without its callback.
GSErrCode ACAPI_ModuleCommand_CallFromEventLoop(const API_ModulID* mdid, GSType cmdID,
                                                Int32 cmdVersion, GSHandle params, bool silentMode,
                                                APIModuleCommandCallBackProc* callback);
