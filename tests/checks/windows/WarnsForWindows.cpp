// Compiles cleanly on Linux, warns for Windows: long is 32 bits there, so std::int64_t is long
// long and "%ld" no longer fits it. Only warnings as errors make the check refuse it.
#include <cstdint>
#include <cstdio>

void PrintCount(std::int64_t count) {
    std::printf("%ld\n", count);
}
