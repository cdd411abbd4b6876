#pragma once

#include "Math/Vector3.hpp"

namespace mirlec::viewpoints {

// A quarter turn, in radians (pi/2).
inline constexpr double kQuarterTurn = 1.5707963267948966;

// The link between model coordinates and viewpoint (survey) coordinates: a turn about the
// vertical axis by `angle` (radians, counter-clockwise) and the survey point's position `offset`
// in model coordinates. The default is the identity.
struct GeoFrame {
    double angle = 0.0;
    Vector3 offset;
};

// The frame of a geo-location whose north direction is `north` (radians) and whose survey point
// lies at `surveyPoint`: turning by pi/2 - north brings project north onto +y.
GeoFrame GeoFrameFromGeoLocation(double north, const Vector3& surveyPoint);

// Turns (x, y) about the origin by `angle`; z is kept.
Vector3 RotateAboutVertical(const Vector3& v, double angle);

// The one pair of conversions every capture and restore uses. A point p goes to R(p - O), a
// direction v to R(v); back, a point q goes to R^-1(q) + O and a direction to R^-1(v).
Vector3 ModelToViewpointPoint(const GeoFrame& frame, const Vector3& p);
Vector3 ModelToViewpointDirection(const GeoFrame& frame, const Vector3& v);
Vector3 ViewpointToModelPoint(const GeoFrame& frame, const Vector3& q);
Vector3 ViewpointToModelDirection(const GeoFrame& frame, const Vector3& v);

}  // namespace mirlec::viewpoints
