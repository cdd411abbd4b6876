#pragma once

#include <memory>

namespace mirlec::services {

// The rotation and offset between the project's model coordinates and the survey coordinates of
// its geo-location. The provider is created on first use and dropped when another project
// becomes current, so the next use reads the geo-location of the project then current.
class RotationProvider {
public:
    // The provider, created (and updated once) on the first call after none existed.
    static std::shared_ptr<RotationProvider> GetInstance();
    // The provider when one exists, without creating it.
    static std::shared_ptr<RotationProvider> PeekInstance();
    // Empties the process-wide pointer: the current holders keep their provider, the next
    // GetInstance creates a fresh one for the project then current.
    static void ResetInstance();

    // Reads the project's geo-location.
    void Update();

    // True once a geo-location has been read.
    bool IsValid() const { return valid; }

private:
    bool valid = false;
};

}  // namespace mirlec::services
