#pragma once

#include <memory>

namespace mirlec::services {

// The marker sphere library part: whether the user placed the point of an issue being created
// from a location.
class SphereLib {
public:
    // The library service, created on first use.
    static std::shared_ptr<SphereLib> GetInstance();
    // Drops the service (tests start from a process without one).
    static void ResetForTesting();

    // True once the user picked the point of an issue being created from a location.
    bool spherePlaced = false;
};

}  // namespace mirlec::services
