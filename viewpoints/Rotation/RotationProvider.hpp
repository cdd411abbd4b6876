#pragma once

#include <memory>
#include <optional>

#include "Math/GeoConversion.hpp"
#include "Math/Vector3.hpp"

namespace mirlec::services {

// The rotation and offset between the project's model coordinates and the survey coordinates of
// its geo-location, which viewpoints and pinpoints use (Math/GeoConversion.hpp converts).
//
// The provider is valid once a geo-location has been read; it stays valid for its life. A query
// that fails keeps what the provider held: nothing (identity, no offset) before the first good
// read, the last good values after it.
class RotationProvider {
public:
    // The provider, created (and updated once) on the first call after none existed.
    static std::shared_ptr<RotationProvider> GetInstance();
    // The provider when one exists, without creating it.
    static std::shared_ptr<RotationProvider> PeekInstance();
    // Empties the process-wide pointer: the current holders keep their provider, the next
    // GetInstance creates a fresh one for the project then current.
    static void ResetInstance();
    // The provider's frame read from the project's current geo-location: GetInstance, Update,
    // GetFrame.
    static viewpoints::GeoFrame CurrentFrame();

    // Reads the project's geo-location (the host's "GGEO").
    void Update();

    // True once a geo-location has been read.
    bool IsValid() const { return angle.has_value(); }
    // Radians, from model to viewpoint coordinates about the vertical axis; 0 when not valid.
    double GetAngle() const { return angle.value_or(0.0); }
    // The survey point in model coordinates; (0, 0, 0) when not valid.
    viewpoints::Vector3 GetOffset() const { return IsValid() ? offset : viewpoints::Vector3{}; }
    // Angle and offset together; the identity when not valid.
    viewpoints::GeoFrame GetFrame() const { return {GetAngle(), GetOffset()}; }

private:
    std::optional<double> angle;
    viewpoints::Vector3 offset;
};

}  // namespace mirlec::services
