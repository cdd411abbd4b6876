#pragma once

// The stand-in cloud's wall clock: seconds since 1970 (UTC) in 64 bits, so its dates run on past
// 2038-01-19T03:14:07Z, the last second a signed 32-bit count holds. A test may set it to any
// instant; it runs on from there. Thread-safe.

#include <atomic>
#include <cstdint>
#include <string>

namespace vessik::cloud {

class CloudClock {
public:
    std::int64_t Now() const;
    // "2024-03-01T09:00:00Z" of now.
    std::string NowIso() const { return Iso(Now()); }
    // From now on the clock reads `unixSeconds` and runs on from there.
    void Set(std::int64_t unixSeconds);

    // "YYYY-MM-DDTHH:MM:SSZ" of an instant.
    static std::string Iso(std::int64_t unixSeconds);

private:
    std::atomic<std::int64_t> offset_{0};  // from the system's clock
};

}  // namespace vessik::cloud
