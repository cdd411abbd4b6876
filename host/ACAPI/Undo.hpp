#pragma once

#include <functional>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

// Undoable commands. Every change of the project's model (creating, deleting elements, writing
// their user data, creating library parts and attributes) must run inside one; a change outside
// answers APIERR_NEEDSUNDOSCOPE and writes "model change outside an undoable command: <operation>"
// to the "debug" channel. Commands are logged on the "undo" channel:
//   "begin <name>", one "<name>: <operation>" per change made, "end <name>: <code>"
// (vhost::UndoLog keeps them as records). Main thread; failure injection under the function's
// name (the command then does not run).

// Assumed: undoable commands.
// Runs command inside an undoable command named undoString and answers what it answered. A
// command may not start another (APIERR_REFUSEDCMD, the inner one does not run). An exception
// leaving command ends the undoable command and goes on to the caller.
GSErrCode ACAPI_CallUndoableCommand(const GS::UniString& undoString,
                                    const std::function<GSErrCode()>& command);
