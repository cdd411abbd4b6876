/*
 * Keeps a signed offset from the system clock: Now adds the offset to the system's seconds, and
 * Set stores the target minus the system's current reading. The clock therefore keeps pace with
 * the system from the instant it was set. For example, Set(1000) while the system reads 5000
 * stores -4000, and three seconds later Now returns 1003.
 */
#include "CloudClock.hpp"

#include <chrono>
#include <cstdio>

namespace vessik::cloud {

namespace {

std::int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::int64_t CloudClock::Now() const {
    return SystemNow() + offset_.load();
}

void CloudClock::Set(std::int64_t unixSeconds) {
    offset_.store(unixSeconds - SystemNow());
}

std::string CloudClock::Iso(std::int64_t unixSeconds) {
    using namespace std::chrono;
    const sys_seconds instant{seconds(unixSeconds)};
    // floor, not a cast, so instants before 1970 land on the previous day: -1 gives the day before
    // the epoch and a time of 23:59:59.
    const sys_days day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss time{instant - day};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int{date.year()},
                  unsigned{date.month()}, unsigned{date.day()},
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

}  // namespace vessik::cloud
