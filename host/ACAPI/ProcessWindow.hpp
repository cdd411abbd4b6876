#pragma once

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

// The host's process window: the progress window the host shows while an add-on works, in
// phases. Every call is recorded on the "process" channel ("open <title> phases <n>", "phase
// <title> max <n>", "value <n>", "close"). Main thread; failure injection under each name.

// Assumed: the export progress window.
// Opens the window (a window already open is retitled).
GSErrCode ACAPI_ProcessWindow_InitProcessWindow(const GS::UniString* title, const Int32* nPhase);
// Begins the next phase. APIERR_GENERAL when the window is not open.
GSErrCode ACAPI_ProcessWindow_SetNextProcessPhase(const GS::UniString* title,
                                                  const Int32* maxValue);
// Sets the current phase's value. APIERR_GENERAL when the window is not open.
GSErrCode ACAPI_ProcessWindow_SetProcessValue(const Int32* value);
// Closes the window; closing a closed window does nothing.
GSErrCode ACAPI_ProcessWindow_CloseProcessWindow();
