#pragma once

#include "GSRoot/UniString.hpp"

// Formats printf-style and records the report on the "report" channel. Takes an int flag:
// va_start after a bool parameter is undefined.
void ACAPI_WriteReportV(const char* format, int withDialog, ...);

// Assumed: the report facility.
// The host's report facility: formats the message printf-style (the format and its text
// arguments in the default code) and shows it to the user (here: records it). withDialog asks
// for a dialog instead of the session report window.
template <typename... Args>
void ACAPI_WriteReport(const GS::UniString& format, bool withDialog, Args... args) {
    ACAPI_WriteReportV(format.ToCStr(0, format.GetLength(), CC_Default, 0).Get(),
                       withDialog ? 1 : 0, args...);
}

// The host's debug output (recorded on the "debug" channel and echoed to stderr when
// VESSIK_HOST_ECHO_DEBUG is set).
void DBPrintf(const char* format, ...);
