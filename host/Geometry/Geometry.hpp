#pragma once

#include "Geometry/Coord.hpp"

// The host geometry library: plain functions on points, vectors and planes. No host instance is
// needed (this library links nothing of the host).
//
// Conventions, the same everywhere in the host:
// - Rotations are counter-clockwise seen from above (from +z) for a positive angle, given by its
//   sine and cosine: x' = cx + dx*co - dy*si, y' = cy + dx*si + dy*co (d = point - centre).
// - A plane is a*x + b*y + c*z + d = 0 with normal n = (a, b, c). Its positive side is the
//   half-space n points into; a 3D cutting plane cuts that half-space away.
namespace Geometry {

// The plane point c rotated about origo.
Coord RotCoord(const Coord& origo, const Coord& c, double si, double co);
// The point c rotated about the vertical axis through origo; z is kept.
Coord3D RotCoord3D(const Coord3D& origo, const Coord3D& c, double si, double co);
// The cross product v1 x v2.
Vector3D MulvVectors3D(const Vector3D& v1, const Vector3D& v2);
double LenVector3D(const Vector3D& v);
// The angle between the two vectors, 0 to pi; 0 when either is the zero vector.
double GetVectors3DAngle(const Vector3D& v1, const Vector3D& v2);

// The plane a*x + b*y + c*z + d = 0.
struct PlaneEq {
    double pa = 0.0;
    double pb = 0.0;
    double pc = 0.0;
    double pd = 0.0;
};

// The signed distance of c from the plane: (a*x + b*y + c*z + d) / |(a, b, c)|, positive on the
// side the normal points into; 0 for a plane with a zero normal.
double DistPlaneCoord3D(const Coord3D& c, const PlaneEq& plane);

// A plane with a frame of its own: an origin and three unit axes, z the plane's normal. Plane
// coordinates (u, v, w) name the point origin + u*xAxis + v*yAxis + w*zAxis.
//
// The in-plane axes: xAxis = (0, 0, 1) x zAxis normalised, so for a plane facing a viewer who
// looks horizontally xAxis points to the viewer's right; for a horizontal plane (normal along
// +z or -z) xAxis = (1, 0, 0). yAxis = zAxis x xAxis (for a vertical plane: straight up). A zero
// normal gives the world axes.
class Plane {
public:
    Plane() = default;  // the plane z = 0 with the world axes
    Plane(const Coord3D& origin, const Vector3D& normal);

    const Coord3D& GetOrigin() const { return origin_; }
    const Vector3D& GetXAxis() const { return xAxis_; }
    const Vector3D& GetYAxis() const { return yAxis_; }
    const Vector3D& GetZAxis() const { return zAxis_; }
    // The plane's equation (unit normal).
    PlaneEq GetEquation() const;

    // Plane coordinates -> world coordinates.
    Coord3D PlaneToWorld(const Coord3D& planeCoord) const;
    // World coordinates -> plane coordinates (z: the signed distance from the plane).
    Coord3D WorldToPlane(const Coord3D& worldCoord) const;

private:
    Coord3D origin_{};
    Vector3D xAxis_{1.0, 0.0, 0.0};
    Vector3D yAxis_{0.0, 1.0, 0.0};
    Vector3D zAxis_{0.0, 0.0, 1.0};
};

}  // namespace Geometry
