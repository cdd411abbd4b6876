#pragma once

#include <memory>

namespace mirlec::services {

// The marker sphere library part: writing the part and its material, letting the user pick a
// point, creating a sphere there.
//
// MINIMAL FOR NOW: only the sphere-placed flag the pages read; the library part, the material,
// the point pick and the sphere creation arrive with the marker spheres.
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
