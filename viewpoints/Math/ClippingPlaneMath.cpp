/*
 * Converts cutting planes between the host's a, b, c, d form and a viewpoint's
 * point-and-unit-normal form, each way going through the GeoFrame point and direction conversions
 * and refusing results that are not finite.
 */
#include "Math/ClippingPlaneMath.hpp"

#include <cmath>

namespace mirlec::viewpoints {

std::optional<ClippingPlaneValues> CaptureClippingPlane(const GeoFrame& frame,
                                                        const HostPlane& plane) {
    const Vector3 normal{plane.a, plane.b, plane.c};
    const double lengthSquared = Dot(normal, normal);
    // Written as a negated comparison so that a NaN length also fails; a zero normal gives no
    // plane.
    if (!(lengthSquared > 0.0) || !std::isfinite(lengthSquared)) return std::nullopt;

    // p0 = O - ((n.O + d) / |n|^2) n is the plane's point nearest O.
    const double along = (Dot(normal, frame.offset) + plane.d) / lengthSquared;
    // Example: n = (0, 0, 2), d = -4, O = (1, 1, 0) gives along = (0 - 4) / 4 = -1 and nearest =
    // (1, 1, 2), which satisfies 2*2 - 4 = 0.
    const Vector3 nearest = frame.offset - along * normal;

    ClippingPlaneValues values{
        ModelToViewpointPoint(frame, nearest),
        ModelToViewpointDirection(frame, (1.0 / std::sqrt(lengthSquared)) * normal)};
    if (!IsFinite(values.location) || !IsFinite(values.direction)) return std::nullopt;
    return values;
}

}  // namespace mirlec::viewpoints

namespace mirlec::viewpoints {

std::optional<HostPlane> RestoreClippingPlane(const GeoFrame& frame,
                                              const ClippingPlaneValues& plane) {
    const Vector3 normal = ViewpointToModelDirection(frame, plane.direction);
    const Vector3 location = ViewpointToModelPoint(frame, plane.location);
    const HostPlane restored{normal.x, normal.y, normal.z, -Dot(normal, location)};
    // The direction is not normalised here: a longer normal scales d by the same factor and so
    // gives the same plane.
    if (!IsFinite(normal) || !std::isfinite(restored.d) || Dot(normal, normal) == 0.0)
        return std::nullopt;
    return restored;
}

}  // namespace mirlec::viewpoints
