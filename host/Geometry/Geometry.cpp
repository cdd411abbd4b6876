/*
 * Implements the free geometry helpers and Plane on the plain coordinate structs. Plane's
 * constructor builds its frame from the normal once; PlaneToWorld, WorldToPlane and GetEquation
 * only read it afterwards.
 */
#include "Geometry/Geometry.hpp"

#include <algorithm>
#include <cmath>

namespace Geometry {

namespace {

double Dot(const Vector3D& a, const Vector3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3D Scaled(const Vector3D& v, double k) {
    return {v.x * k, v.y * k, v.z * k};
}

}  // namespace

Coord RotCoord(const Coord& origo, const Coord& c, double si, double co) {
    const double dx = c.x - origo.x;
    const double dy = c.y - origo.y;
    // Example: (1, 0) turned about the origin with si = 1, co = 0 (90 degrees) goes to (0, 1).
    return {origo.x + dx * co - dy * si, origo.y + dx * si + dy * co};
}

Coord3D RotCoord3D(const Coord3D& origo, const Coord3D& c, double si, double co) {
    // Only x and y turn, through the 2D rotation, because the axis is vertical.
    const Coord turned = RotCoord({origo.x, origo.y}, {c.x, c.y}, si, co);
    return {turned.x, turned.y, c.z};
}

Vector3D MulvVectors3D(const Vector3D& v1, const Vector3D& v2) {
    return {v1.y * v2.z - v1.z * v2.y, v1.z * v2.x - v1.x * v2.z, v1.x * v2.y - v1.y * v2.x};
}

double LenVector3D(const Vector3D& v) {
    return std::sqrt(Dot(v, v));
}

double GetVectors3DAngle(const Vector3D& v1, const Vector3D& v2) {
    const double l1 = LenVector3D(v1);
    const double l2 = LenVector3D(v2);
    if (l1 == 0.0 || l2 == 0.0) return 0.0;
    // atan2 of |cross| and dot keeps precision near 0 and pi, where acos loses it.
    return std::atan2(LenVector3D(MulvVectors3D(v1, v2)), Dot(v1, v2));
}

double DistPlaneCoord3D(const Coord3D& c, const PlaneEq& plane) {
    const double length = LenVector3D({plane.pa, plane.pb, plane.pc});
    // Example: (0, 0, 1, -2) is the plane z = 2, and a point at z = 5 gives 3.
    if (length == 0.0) return 0.0;
    return (plane.pa * c.x + plane.pb * c.y + plane.pc * c.z + plane.pd) / length;
}

Plane::Plane(const Coord3D& origin, const Vector3D& normal) : origin_(origin) {
    const double length = LenVector3D(normal);
    // A zero normal leaves the default world axes, with the given origin still kept.
    if (length == 0.0) return;
    zAxis_ = Scaled(normal, 1.0 / length);
    const Vector3D side = MulvVectors3D({0.0, 0.0, 1.0}, zAxis_);
    const double sideLength = LenVector3D(side);
    // For a vertical normal, the cross product with up vanishes and the fallback is used. Normal
    // (0, -1, 0) gives xAxis (1, 0, 0) and yAxis (0, 0, 1).
    xAxis_ = sideLength > 1e-12 ? Scaled(side, 1.0 / sideLength) : Vector3D{1.0, 0.0, 0.0};
    yAxis_ = MulvVectors3D(zAxis_, xAxis_);
}

PlaneEq Plane::GetEquation() const {
    // d = -n·origin makes the origin satisfy the equation.
    return {zAxis_.x, zAxis_.y, zAxis_.z, -Dot(zAxis_, origin_)};
}

Coord3D Plane::PlaneToWorld(const Coord3D& p) const {
    return {origin_.x + p.x * xAxis_.x + p.y * yAxis_.x + p.z * zAxis_.x,
            origin_.y + p.x * xAxis_.y + p.y * yAxis_.y + p.z * zAxis_.y,
            origin_.z + p.x * xAxis_.z + p.y * yAxis_.z + p.z * zAxis_.z};
}

Coord3D Plane::WorldToPlane(const Coord3D& w) const {
    const Vector3D d{w.x - origin_.x, w.y - origin_.y, w.z - origin_.z};
    // Projecting onto each axis undoes PlaneToWorld, given the perpendicular unit axes the
    // constructor builds.
    return {Dot(d, xAxis_), Dot(d, yAxis_), Dot(d, zAxis_)};
}

}  // namespace Geometry
