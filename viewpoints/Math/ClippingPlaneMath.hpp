#pragma once

#include <optional>

#include "Math/GeoConversion.hpp"
#include "Math/Vector3.hpp"

namespace mirlec::viewpoints {

// A host cutting plane: the points p with a*p.x + b*p.y + c*p.z + d = 0. The half-space its
// normal (a, b, c) points into is cut away.
struct HostPlane {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
};

// A viewpoint's clipping plane: a point on the plane and the unit normal pointing into the
// clipped half-space, both in viewpoint coordinates.
struct ClippingPlaneValues {
    Vector3 location;
    Vector3 direction;
};

// The plane in viewpoint coordinates: the point of the plane nearest the geo-location offset O,
// converted like any point, and the converted unit normal. A plane without a normal has none.
std::optional<ClippingPlaneValues> CaptureClippingPlane(const GeoFrame& frame,
                                                        const HostPlane& plane);

}  // namespace mirlec::viewpoints

namespace mirlec::viewpoints {

// The host cutting plane of a viewpoint's clipping plane: normal n = R^-1(Direction) through the
// point L = R^-1(Location) + O, so d = -n.L. None for a plane without a normal or with values
// that are not finite numbers.
std::optional<HostPlane> RestoreClippingPlane(const GeoFrame& frame,
                                              const ClippingPlaneValues& plane);

}  // namespace mirlec::viewpoints
