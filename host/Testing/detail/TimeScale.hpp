#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

// Time limits of tests. A test waits for the event it expects; a time limit only ends a wait that
// would otherwise never end, or is the time-out a test makes happen. Every such figure is a base
// for a plain build on a machine at rest, times VESSIK_TEST_TIME_SCALE (a number from 1 to 100,
// default 1), which slower builds (the sanitizers) and busy machines set higher. A text that is
// not such a number (0.5, 200, "4x") counts as 1, silently: a scale below 1 would only make
// limits a plain build meets fail.
namespace vhost::testing {

// The scale a value of VESSIK_TEST_TIME_SCALE stands for (null: unset).
inline double TimeScaleOf(const char* text) {
    if (text == nullptr) return 1.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 1.0 && value <= 100.0 ? value : 1.0;
}

inline double TimeScale() {
    static const double scale = TimeScaleOf(std::getenv("VESSIK_TEST_TIME_SCALE"));
    return scale;
}

template <class Rep, class Period>
std::chrono::milliseconds Scaled(std::chrono::duration<Rep, Period> base) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(base);
    return std::chrono::milliseconds(
        static_cast<std::chrono::milliseconds::rep>(static_cast<double>(ms.count()) * TimeScale()));
}

// Scaled, in whole milliseconds as text: for the VESSIK_*_TIMEOUT_MS settings.
template <class Rep, class Period>
std::string ScaledMs(std::chrono::duration<Rep, Period> base) {
    return std::to_string(Scaled(base).count());
}

}  // namespace vhost::testing
