#pragma once

// Every report's arguments are checked against its format where the compiler can check them:
// GCC and Clang as C99 printf; MinGW-w64 the same way (its plain "printf" check is the old
// Microsoft one, which refuses %zu and %lld that the Windows C runtime of today takes), so one
// format passes on both platforms. Other compilers take the call unchecked.
#if defined(__MINGW32__)
#define VESSIK_PRINTF_FORMAT(format_index, first_argument) \
    [[gnu::format(gnu_printf, format_index, first_argument)]]
#elif defined(__GNUC__)
#define VESSIK_PRINTF_FORMAT(format_index, first_argument) \
    [[gnu::format(printf, format_index, first_argument)]]
#else
#define VESSIK_PRINTF_FORMAT(format_index, first_argument)
#endif

// Reports a printf-style message to the user through the host's report facility.
VESSIK_PRINTF_FORMAT(1, 2) void ReportMessage(const char* format, ...);
