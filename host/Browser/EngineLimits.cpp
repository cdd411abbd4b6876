/*
 * Derives the browser engine's time limits from fixed base times and the test time scale, and
 * words a limit for error messages.
 */
#include "Browser/detail/EngineLimits.hpp"

#include <sstream>

#include "Testing/detail/TimeScale.hpp"

namespace vhost::browser {

namespace {

// Scales and truncates to whole milliseconds: 15000 ms gives 22500 at scale 1.5, and 1 at scale
// 0.0001.
std::chrono::milliseconds Times(std::chrono::milliseconds base, double scale) {
    return std::chrono::milliseconds(
        static_cast<std::chrono::milliseconds::rep>(static_cast<double>(base.count()) * scale));
}

}  // namespace

EngineLimits EngineLimitsAt(double scale) {
    using std::chrono::milliseconds;
    // At scale 2 the three limits are 60000, 30000 and 20000 ms.
    return {Times(milliseconds(30000), scale), Times(milliseconds(15000), scale),
            Times(milliseconds(10000), scale)};
}

EngineLimits CurrentEngineLimits() {
    return EngineLimitsAt(vhost::testing::TimeScale());
}

std::string Within(std::chrono::milliseconds limit) {
    std::ostringstream text;
    text << "within " << limit.count()
         << " ms (the browser engine's limits are their base times VESSIK_TEST_TIME_SCALE, now "
         << vhost::testing::TimeScale() << "; a busy machine may need it higher, up to 100)";
    return text.str();
}

}  // namespace vhost::browser
