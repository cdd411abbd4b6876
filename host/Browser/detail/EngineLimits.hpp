#pragma once

#include <chrono>
#include <string>

namespace vhost::browser {

// The browser engine's time limits: figures for a machine at rest times the time scale
// VESSIK_TEST_TIME_SCALE (Testing/detail/TimeScale.hpp), so that a person whose busy machine
// fails the engine can give it more time. A failure that a limit ends names the setting.
struct EngineLimits {
    std::chrono::milliseconds start;  // each start-up step: trust store, DevTools port, connection
    std::chrono::milliseconds command;    // a command's reply
    std::chrono::milliseconds pageClose;  // a closing page's last round trip
};

// The limits at `scale` (the base figures at 1).
EngineLimits EngineLimitsAt(double scale);
// The limits at this process's time scale.
EngineLimits CurrentEngineLimits();

// "within <N> ms (...)": the limit, and how to raise it.
std::string Within(std::chrono::milliseconds limit);

}  // namespace vhost::browser
