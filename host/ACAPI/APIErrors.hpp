#pragma once

#include "GSRoot/Definitions.hpp"

// Assumed: error codes the add-on answers or tests.
// Error codes of the host's C API. Every API function answers one of these, or NoError (0).
// Values the add-on tests by value are fixed: APIERR_BADID, APIERR_NOSEL, APIERR_MEMFULL,
// APIERR_NOTSUPPORTED (what an element event handler answers for a kind it does not handle).
constexpr GSErrCode APIERR_GENERAL = static_cast<GSErrCode>(0x81060001);
constexpr GSErrCode APIERR_MEMFULL = static_cast<GSErrCode>(0x81060002);
constexpr GSErrCode APIERR_BADPARS = static_cast<GSErrCode>(0x81060003);
constexpr GSErrCode APIERR_BADINDEX = static_cast<GSErrCode>(0x81060004);
constexpr GSErrCode APIERR_BADNAME = static_cast<GSErrCode>(0x81060005);
constexpr GSErrCode APIERR_BADID = static_cast<GSErrCode>(0x81060065);
constexpr GSErrCode APIERR_NOSEL = static_cast<GSErrCode>(0x810600CE);
constexpr GSErrCode APIERR_NOTSUPPORTED = static_cast<GSErrCode>(0x81060387);
// A database the project has not (ACAPI/Database.hpp); a window that cannot be shown or is not of
// the kind an operation needs.
constexpr GSErrCode APIERR_BADDATABASE = static_cast<GSErrCode>(0x81060030);
constexpr GSErrCode APIERR_BADWINDOW = static_cast<GSErrCode>(0x81060031);

// No host instance exists (a call before the host was created or after it went away).
constexpr GSErrCode APIERR_NOHOST = static_cast<GSErrCode>(0x81060010);
// A UI or model call made off the host's main thread.
constexpr GSErrCode APIERR_NOTMAINTHREAD = static_cast<GSErrCode>(0x81060011);
// A registration made outside the entry point that may make it, or made twice.
constexpr GSErrCode APIERR_REFUSEDCMD = static_cast<GSErrCode>(0x81060012);
// Module commands: no add-on with that identity; command or version not declared; declared
// but without a handler.
constexpr GSErrCode APIERR_MODULNOTINSTALLED = static_cast<GSErrCode>(0x81060013);
constexpr GSErrCode APIERR_MODULCMDNOTSUPPORTED = static_cast<GSErrCode>(0x81060014);
constexpr GSErrCode APIERR_MODULCMDNOHANDLER = static_cast<GSErrCode>(0x81060015);
// A resource (string list, dialog description, module identity) the module does not have.
constexpr GSErrCode APIERR_RESNOTFOUND = static_cast<GSErrCode>(0x81060016);
// An element type that has no selection kind, or a type the operation does not take.
constexpr GSErrCode APIERR_BADELEMENTTYPE = static_cast<GSErrCode>(0x81060017);
// A model change made outside an undoable command (ACAPI/Undo.hpp).
constexpr GSErrCode APIERR_NEEDSUNDOSCOPE = static_cast<GSErrCode>(0x81060018);
// The user cancelled an input (point input with nothing picked).
constexpr GSErrCode APIERR_CANCEL = static_cast<GSErrCode>(0x81060019);
// An attribute of that name exists already.
constexpr GSErrCode APIERR_ATTREXIST = static_cast<GSErrCode>(0x8106001A);
// A library part of that name exists already in the place it is created in (overwrite off).
constexpr GSErrCode APIERR_LIBPARTEXISTS = static_cast<GSErrCode>(0x8106001B);
