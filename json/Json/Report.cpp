#include "Json/Report.hpp"

#include <cstdarg>

#include "ACAPI/Reporting.hpp"
#include "GSRoot/UniString.hpp"

void ReportMessage(const char* format, ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    const GS::UniString message = GS::UniString::VPrintf(format, args);
    va_end(args);
    // The host's report call is printf-style itself; the message is already formatted.
    ACAPI_WriteReport(GS::UniString("%s", CC_Default), true,
                      message.ToCStr(0, message.GetLength(), CC_Default, 0).Get());
}
