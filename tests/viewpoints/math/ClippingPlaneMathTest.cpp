// Host cutting planes as viewpoint clipping planes, by hand-worked cases without and with a
// geo-location (north 0, survey point (10, 20, 3)).

#include <gtest/gtest.h>

#include <optional>

#include "Math/ClippingPlaneMath.hpp"
#include "MathTestSupport.hpp"

namespace vessik::viewpointsmathtest {
namespace {

using namespace mirlec::viewpoints;

// The host plane is a x + b y + c z + d = 0, as the check after capture shows; location and
// direction are expected in viewpoint coordinates.
struct PlaneCase {
    const char* what;
    GeoFrame frame;
    HostPlane plane;
    Vector3 location;
    Vector3 direction;
};

TEST(ClippingPlane, LocationIsThePlanesPointNearestTheOffsetAndDirectionItsUnitNormal) {
    // Under geo the point nearest the offset (10, 20, 3) is taken first. For z = 5 that is (10,
    // 20, 5), less the offset (0, 0, 2). For x = 12 it is (12, 20, 3), giving (2, 0, 0), turned to
    // (0, 2, 0).
    const PlaneCase cases[] = {
        {"z = 5, top cut away", kNoGeo, {0, 0, 1, -5}, {0, 0, 5}, {0, 0, 1}},
        {"geo: z = 5, top cut away", kGeo, {0, 0, 1, -5}, {0, 0, 2}, {0, 0, 1}},
        {"z = 5, bottom cut away", kNoGeo, {0, 0, -1, 5}, {0, 0, 5}, {0, 0, -1}},
        {"geo: z = 5, bottom cut away", kGeo, {0, 0, -1, 5}, {0, 0, 2}, {0, 0, -1}},
        {"x = 12, unnormalised", kNoGeo, {2, 0, 0, -24}, {12, 0, 0}, {1, 0, 0}},
        {"geo: x = 12, unnormalised", kGeo, {2, 0, 0, -24}, {0, 2, 0}, {0, 1, 0}},
        {"x + y = 2", kNoGeo, {1, 1, 0, -2}, {1, 1, 0}, {kHalfRoot2, kHalfRoot2, 0}},
        // Nearest (10, 20, 3): (-4, 6, 3); minus the offset (-14, -14, 0); turned (14, -14, 0).
        {"geo: x + y = 2", kGeo, {1, 1, 0, -2}, {14, -14, 0}, {-kHalfRoot2, kHalfRoot2, 0}},
        {"geo: through the survey point", kGeo, {0, 3, 4, -72}, {0, 0, 0}, {-0.6, 0, 0.8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto captured = CaptureClippingPlane(c.frame, c.plane);
        ASSERT_TRUE(captured.has_value());
        EXPECT_TRUE(Near(captured->location, c.location));
        EXPECT_TRUE(Near(captured->direction, c.direction));

        // Back in model coordinates the location lies on the host's plane.
        const Vector3 onPlane = ViewpointToModelPoint(c.frame, captured->location);
        EXPECT_NEAR(
            c.plane.a * onPlane.x + c.plane.b * onPlane.y + c.plane.c * onPlane.z + c.plane.d, 0.0,
            kTolerance);
    }
}

TEST(ClippingPlane, APlaneWithoutANormalIsLeftOut) {
    // A zero (a, b, c) yields nothing whatever d is, in either frame.
    EXPECT_FALSE(CaptureClippingPlane(kNoGeo, {0, 0, 0, -5}).has_value());
    EXPECT_FALSE(CaptureClippingPlane(kGeo, {0, 0, 0, 0}).has_value());
}

}  // namespace
}  // namespace vessik::viewpointsmathtest
