/*
 * Builds a geo frame from a north angle and survey point, and applies it: a point is first shifted
 * by the survey point and then turned about the vertical, a direction is only turned, and the
 * inverses undo both steps in the opposite order.
 */
#include "Math/GeoConversion.hpp"

#include <cmath>

namespace mirlec::viewpoints {

GeoFrame GeoFrameFromGeoLocation(double north, const Vector3& surveyPoint) {
    // Example: north = pi/2 gives angle 0, so no turn.
    return GeoFrame{kQuarterTurn - north, surveyPoint};
}

Vector3 RotateAboutVertical(const Vector3& v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

Vector3 ModelToViewpointPoint(const GeoFrame& frame, const Vector3& p) {
    return RotateAboutVertical(p - frame.offset, frame.angle);
}

Vector3 ModelToViewpointDirection(const GeoFrame& frame, const Vector3& v) {
    return RotateAboutVertical(v, frame.angle);
}

Vector3 ViewpointToModelPoint(const GeoFrame& frame, const Vector3& q) {
    return RotateAboutVertical(q, -frame.angle) + frame.offset;
}

Vector3 ViewpointToModelDirection(const GeoFrame& frame, const Vector3& v) {
    return RotateAboutVertical(v, -frame.angle);
}

}  // namespace mirlec::viewpoints
