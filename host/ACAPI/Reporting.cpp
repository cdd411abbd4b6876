/*
 * Formats printf-style messages and records them: reports on the report channel, debug output on
 * the debug channel, optionally echoed to stderr.
 */
#include "ACAPI/Reporting.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Host/detail/HostLog.hpp"

// withDialog only anchors va_start. No dialog is shown.
void ACAPI_WriteReportV(const char* format, int withDialog, ...) {
    va_list args;
    va_start(args, withDialog);
    // The report is formatted in the host's default code, as its format comes.
    const GS::UniString text(GS::UniString::VPrintf(format, args).ToUtf8(), CC_Default);
    va_end(args);
    vhost::Record(vhost::channel::Report, text.ToUtf8());
}

void DBPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const GS::UniString text = GS::UniString::VPrintf(format, args);
    va_end(args);
    vhost::Record(vhost::channel::Debug, text.ToUtf8());
    // Echoing happens whenever the variable is set, even to an empty value, since only its
    // presence is tested.
    if (std::getenv("VESSIK_HOST_ECHO_DEBUG") != nullptr) {
        std::fprintf(stderr, "[debug] %s\n", text.ToUtf8().c_str());
    }
}
