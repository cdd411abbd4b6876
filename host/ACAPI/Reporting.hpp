#pragma once

#include "GSRoot/UniString.hpp"

// The host's report facility: formats the message printf-style and shows it to the user
// (here: records it on the "report" channel). withDialog asks for a dialog instead of the
// session report window.
void ACAPI_WriteReport(const GS::UniString& format, bool withDialog, ...);

// The host's debug output (recorded on the "debug" channel and echoed to stderr when
// VESSIK_HOST_ECHO_DEBUG is set).
void DBPrintf(const char* format, ...);
