// The host geometry library on its own: this program links no host.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Geometry/Geometry.hpp"

namespace {

constexpr double Tolerance = 1e-12;
constexpr double Pi = std::numbers::pi;

void ExpectNear(const Coord3D& actual, const Coord3D& expected) {
    EXPECT_NEAR(actual.x, expected.x, Tolerance);
    EXPECT_NEAR(actual.y, expected.y, Tolerance);
    EXPECT_NEAR(actual.z, expected.z, Tolerance);
}

TEST(Geometry, RotationsTurnCounterClockwiseAboutTheCentre) {
    const struct {
        Coord3D centre;
        Coord3D point;
        double angle;
        Coord3D expected;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 5}, Pi / 2, {0, 1, 5}},    // a quarter turn; z kept
        {{0, 0, 0}, {1, 0, 0}, -Pi / 2, {0, -1, 0}},  // clockwise for a negative angle
        {{1, 1, 0}, {2, 1, -3}, Pi / 2, {1, 2, -3}},  // about (1, 1)
        {{1, 1, 0}, {3, 2, 0}, Pi, {-1, 0, 0}},       // half a turn: (2, 1) -> (-2, -1)
        {{0, 0, 0}, {1, 1, 0}, Pi / 4, {0, std::sqrt(2.0), 0}},
        {{2, -1, 7}, {2, -1, 1}, 1.234, {2, -1, 1}},  // the centre itself stays
    };
    for (const auto& c : cases) {
        const double si = std::sin(c.angle);
        const double co = std::cos(c.angle);
        ExpectNear(Geometry::RotCoord3D(c.centre, c.point, si, co), c.expected);
        const Coord flat =
            Geometry::RotCoord({c.centre.x, c.centre.y}, {c.point.x, c.point.y}, si, co);
        EXPECT_NEAR(flat.x, c.expected.x, Tolerance);
        EXPECT_NEAR(flat.y, c.expected.y, Tolerance);
    }
}

TEST(Geometry, VectorProductsLengthsAndAngles) {
    const struct {
        Vector3D a;
        Vector3D b;
        Vector3D cross;
        double angle;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, Pi / 2},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, Pi / 2},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, Pi / 2},
        {{2, 0, 0}, {3, 0, 0}, {0, 0, 0}, 0},
        {{1, 0, 0}, {-4, 0, 0}, {0, 0, 0}, Pi},
        {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}, Pi / 4},
        {{0, 1, 0}, {-1, 1, 0}, {0, 0, 1}, Pi / 4},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}, std::acos(32.0 / std::sqrt(14.0 * 77.0))},
        {{0, 0, 0}, {1, 2, 3}, {0, 0, 0}, 0},  // a zero vector has angle 0 to anything
    };
    for (const auto& c : cases) {
        ExpectNear(Geometry::MulvVectors3D(c.a, c.b), c.cross);
        EXPECT_NEAR(Geometry::GetVectors3DAngle(c.a, c.b), c.angle, Tolerance);
    }
    EXPECT_DOUBLE_EQ(Geometry::LenVector3D({3, 4, 12}), 13.0);
    EXPECT_DOUBLE_EQ(Geometry::LenVector3D({0, 0, 0}), 0.0);
    // Nearly parallel vectors keep their small angle (acos of the dot product would round to 0).
    EXPECT_NEAR(Geometry::GetVectors3DAngle({1, 0, 0}, {1, 1e-9, 0}), 1e-9, 1e-18);
}

TEST(Geometry, DistanceFromAPlaneIsSignedAlongItsNormal) {
    const struct {
        Coord3D point;
        Geometry::PlaneEq plane;
        double expected;
    } cases[] = {
        {{0, 0, 5}, {0, 0, 1, -2}, 3},   // z = 2, point above: the side the normal points to
        {{0, 0, 0}, {0, 0, 1, -2}, -2},  // below
        {{0, 0, 5}, {0, 0, 2, -4}, 3},   // the normal's length does not matter
        {{1, 1, 1}, {0, 0, -1, 2}, 1},   // z = 2 facing down: (1, 1, 1) is on its positive side
        {{3, 4, 0}, {1, 1, 0, 0}, 7 / std::sqrt(2.0)},
        {{9, 9, 9}, {0, 0, 0, 5}, 0},  // no normal: 0
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(Geometry::DistPlaneCoord3D(c.point, c.plane), c.expected, Tolerance);
    }
}

TEST(Geometry, PlaneFramesFollowTheViewerConvention) {
    const struct {
        Coord3D origin;
        Vector3D normal;
        Vector3D xAxis;
        Vector3D yAxis;
    } cases[] = {
        // Facing a viewer who looks along +y: x to the viewer's right, y up.
        {{0, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        // Facing a viewer who looks along +x: right is -y.
        {{0, 0, 0}, {-3, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        // Horizontal planes: the world x axis.
        {{0, 0, 0}, {0, 0, 2}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
        // No normal: the world axes.
        {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const Geometry::Plane plane(c.origin, c.normal);
        ExpectNear(plane.GetXAxis(), c.xAxis);
        ExpectNear(plane.GetYAxis(), c.yAxis);
    }

    // A plane through (1, 2, 3) facing -y: plane (2, 5, 0) is 2 to the right and 5 up.
    const Geometry::Plane plane({1, 2, 3}, {0, -1, 0});
    ExpectNear(plane.PlaneToWorld({2, 5, 0}), {3, 2, 8});
    ExpectNear(plane.PlaneToWorld({0, 0, 4}), {1, -2, 3});  // z goes along the normal
    ExpectNear(plane.WorldToPlane({3, 2, 8}), {2, 5, 0});
    ExpectNear(plane.WorldToPlane({1, 10, 3}), {0, 0, -8});
    const Geometry::PlaneEq eq = plane.GetEquation();
    EXPECT_NEAR(Geometry::DistPlaneCoord3D({1, 10, 3}, eq), -8, Tolerance);

    // Round trips through a slanted plane.
    const Geometry::Plane slanted({-4, 0.5, 2}, {1, 2, -0.5});
    for (const Coord3D& p : {Coord3D{0, 0, 0}, Coord3D{10, -3, 7}, Coord3D{-1, 1, -1}}) {
        ExpectNear(slanted.PlaneToWorld(slanted.WorldToPlane(p)), p);
    }
}

}  // namespace
