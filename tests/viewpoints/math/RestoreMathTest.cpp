// Viewpoint cameras and clipping planes back into model coordinates, by hand-worked cases without
// and with a geo-location (north 0, survey point (10, 20, 3): viewpoint (x, y, z) -> model
// (10 + y, 20 - x, 3 + z)), and restore(capture(view)) over tables of views.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "Math/CameraMath.hpp"
#include "Math/ClippingPlaneMath.hpp"
#include "MathTestSupport.hpp"

namespace vessik::viewpointsmathtest {
namespace {

using namespace mirlec::viewpoints;

// Same expected scale as the capture tests. Restore divides it by twice the view-to-world scale,
// e.g. 20 gives kScale / 40, so a capture of window scale 0.5 comes back as 0.5.
constexpr double kScale = 1023.622047244082;
const double kCos30 = std::sqrt(3.0) / 2;
// Used to show that non-numbers are refused rather than passed on.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds camera values with a 60 degree field of view in radians unless one is given.
PerspectiveCameraValues Perspective(Vector3 position, Vector3 direction, std::optional<Vector3> up,
                                    std::optional<double> fieldOfView = 1.0471975511965976) {
    return {position, direction, up, fieldOfView};
}

// azimuth is passed to the restore; roll is nullopt where no roll can be derived and the window
// keeps its own.
struct PerspectiveRestoreCase {
    const char* what;
    GeoFrame frame;
    PerspectiveCameraValues camera;
    double azimuth;
    Vector3 eye;
    Vector3 target;
    std::optional<double> roll;
};

// Roll is signed by the side the up leans to: (50, 0, 100 cos 30) gives +30 and (-50, 0, 100 cos
// 30) gives -30. An up of (1, 5, 1) counts only its part (1, 0, 1) across D, hence 45, and
// components of 1e308 still give 45.
TEST(PerspectiveRestore, EyeTargetAndSignedRoll) {
    // Eye is the position mapped back as a point, and target is the eye plus the direction mapped
    // back. Under geo, (0, 2, 2) goes to (10 + 2, 20 - 0, 3 + 2) = (12, 20, 5) and (-10, 0, 0)
    // goes to (0, 10, 0), so the target is (12, 30, 5).
    const PerspectiveRestoreCase cases[] = {
        {"level",
         kNoGeo,
         Perspective({12, 20, 5}, {0, 10, 0}, Vector3{0, 0, 100}),
         90,
         {12, 20, 5},
         {12, 30, 5},
         0},
        {"geo: level",
         kGeo,
         Perspective({0, 2, 2}, {-10, 0, 0}, Vector3{0, 0, 100}),
         90,
         {12, 20, 5},
         {12, 30, 5},
         0},
        {"rolled +30",
         kNoGeo,
         Perspective({12, 20, 5}, {0, 10, 0}, Vector3{50, 0, 100 * kCos30}),
         90,
         {12, 20, 5},
         {12, 30, 5},
         30},
        {"rolled -30",
         kNoGeo,
         Perspective({12, 20, 5}, {0, 10, 0}, Vector3{-50, 0, 100 * kCos30}),
         90,
         {12, 20, 5},
         {12, 30, 5},
         -30},
        {"geo: rolled -90",
         kGeo,
         Perspective({0, 2, 2}, {-10, 0, 0}, Vector3{0, -100, 0}),
         90,
         {12, 20, 5},
         {12, 30, 5},
         -90},
        {"upside down",
         kNoGeo,
         Perspective({0, 0, 0}, {0, 10, 0}, Vector3{0, 0, -1}),
         90,
         {0, 0, 0},
         {0, 10, 0},
         180},
        // An up that leans along the direction counts only across it.
        {"up not perpendicular",
         kNoGeo,
         Perspective({0, 0, 0}, {0, 10, 0}, Vector3{1, 5, 1}),
         90,
         {0, 0, 0},
         {0, 10, 0},
         45},
        {"sloped",
         kNoGeo,
         Perspective({0, 0, 0}, {0, 3, 4}, Vector3{0, -12, 9}),
         90,
         {0, 0, 0},
         {0, 3, 4},
         0},
        // Straight down or up the roll is measured from the window's azimuth.
        {"straight down, azimuth 90",
         kNoGeo,
         Perspective({12, 20, 50}, {0, 0, -50}, Vector3{0, 1, 0}),
         90,
         {12, 20, 50},
         {12, 20, 0},
         0},
        {"straight down, rolled",
         kNoGeo,
         Perspective({12, 20, 50}, {0, 0, -50}, Vector3{1, 0, 0}),
         90,
         {12, 20, 50},
         {12, 20, 0},
         90},
        {"straight down, azimuth 0",
         kNoGeo,
         Perspective({12, 20, 50}, {0, 0, -50}, Vector3{0, 1, 0}),
         0,
         {12, 20, 50},
         {12, 20, 0},
         -90},
        {"straight up",
         kNoGeo,
         Perspective({0, 0, 0}, {0, 0, 10}, Vector3{1, 0, 0}),
         90,
         {0, 0, 0},
         {0, 0, 10},
         90},
        {"geo: straight down",
         kGeo,
         Perspective({0, 2, 47}, {0, 0, -50}, Vector3{-1, 0, 0}),
         90,
         {12, 20, 50},
         {12, 20, 0},
         0},
        // Nothing to turn: the window keeps its roll.
        {"no up",
         kNoGeo,
         Perspective({1, 2, 3}, {0, 10, 0}, std::nullopt),
         90,
         {1, 2, 3},
         {1, 12, 3},
         std::nullopt},
        {"up along the direction",
         kNoGeo,
         Perspective({1, 2, 3}, {0, 10, 0}, Vector3{0, 2, 0}),
         90,
         {1, 2, 3},
         {1, 12, 3},
         std::nullopt},
        {"no direction",
         kNoGeo,
         PerspectiveCameraValues{Vector3{1, 2, 3}, {}, Vector3{0, 0, 1}, {}},
         90,
         {1, 2, 3},
         {1, 2, 3},
         std::nullopt},
        // Values far out still give an angle; values that are no number give none.
        {"huge up",
         kNoGeo,
         Perspective({0, 0, 0}, {0, 10, 0}, Vector3{1e308, 0, 1e308}),
         90,
         {0, 0, 0},
         {0, 10, 0},
         45},
        {"up not a number",
         kNoGeo,
         Perspective({0, 0, 0}, {0, 10, 0}, Vector3{kNaN, 0, 1}),
         90,
         {0, 0, 0},
         {0, 10, 0},
         std::nullopt},
        {"nothing at all",
         kGeo,
         PerspectiveCameraValues{},
         90,
         {10, 20, 3},
         {10, 20, 3},
         std::nullopt},
    };
    // Under geo, empty values restore eye and target to the survey point (10, 20, 3), where the
    // zero vector goes back to; with no direction the target is the eye.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto restored = RestorePerspectiveCamera(c.frame, c.camera, c.azimuth);
        EXPECT_TRUE(Near(restored.camera, c.eye));
        EXPECT_TRUE(Near(restored.target, c.target));
        EXPECT_TRUE(Near(restored.rollDegrees, c.roll));
    }
}

TEST(PerspectiveRestore, RollIsRoundedToTheNearestMillionthOfADegreeKeepingItsSign) {
    // -30 degrees in radians.
    const double r = -30.0 / 180.0 * kPi;
    // Rodrigues' turn of (0, 0, 1) about (0, 1, 0) by -30 degrees, as the capture computes it.
    const Vector3 up{std::sin(r), 0, std::cos(r)};
    const auto restored =
        RestorePerspectiveCamera(kNoGeo, Perspective({0, 0, 0}, {0, 1, 0}, up), 90);
    ASSERT_TRUE(restored.rollDegrees.has_value());
    // Exact equality: the sin and cos rounding in the up is absorbed because the roll is rounded
    // to a millionth of a degree with its sign kept.
    EXPECT_EQ(*restored.rollDegrees, -30.0);
}

// Degrees are rounded to the nearest whole: 1 radian is 57.2958 degrees, so 57, and 59.6 gives 60
// while 59.4 gives 59. The table accepts 179 and refuses 180 and 0.3 degrees. A value of 60 meant
// as degrees, being above pi radians, is refused too, as are negative, absent, infinite and
// non-numeric values.
TEST(PerspectiveRestore, FieldOfViewBecomesTheNearestWholeDegreeOrIsRefused) {
    const struct {
        const char* what;
        std::optional<double> fieldOfView;
        std::optional<double> cone;
    } cases[] = {
        {"60 degrees", 1.0471975511965976, 60},
        {"60 degrees, a little under", 1.0471975511965976 - 1e-12, 60},
        {"1 radian", 1.0, 57},
        {"59.6 degrees", 59.6 / 180 * kPi, 60},
        {"59.4 degrees", 59.4 / 180 * kPi, 59},
        {"179 degrees", 179.0 / 180 * kPi, 179},
        {"180 degrees", kPi, std::nullopt},
        {"0.3 degrees", 0.3 / 180 * kPi, std::nullopt},
        {"absent", std::nullopt, std::nullopt},
        {"negative", -1.0, std::nullopt},
        {"not a number", kNaN, std::nullopt},
        {"infinite", std::numeric_limits<double>::infinity(), std::nullopt},
        {"huge", 1e300, std::nullopt},
        {"given in degrees by mistake", 60.0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Position, direction and up are fixed and level, so only the field of view varies between
        // rows.
        const auto restored = RestorePerspectiveCamera(
            kNoGeo, Perspective({0, 0, 0}, {0, 1, 0}, Vector3{0, 0, 1}, c.fieldOfView), 90);
        EXPECT_EQ(restored.viewConeDegrees, c.cone);
    }
}

// Width is always left unset; height is optional and defaults to none.
OrthogonalCameraValues Orthogonal(Vector3 position, Vector3 direction, std::optional<Vector3> up,
                                  std::optional<double> viewToWorldScale,
                                  std::optional<double> height = std::nullopt) {
    return {position, direction, up, viewToWorldScale, height, std::nullopt};
}

// Toward the viewer is the reverse of the direction. The window scale is kScale over twice the
// view-to-world scale, and the height stands in only when that scale is 0, so a height of 2 gives
// kScale / 4. A negative or non-numeric scale leaves the window scale unset, while the frame is
// still restored.
TEST(ParallelRestore, CentreFrameAndScale) {
    const struct {
        const char* what;
        GeoFrame frame;
        OrthogonalCameraValues camera;
        Vector3 centre, right, up;
        std::optional<double> scale;
    } cases[] = {
        {"from above",
         kNoGeo,
         Orthogonal({12, 20, 5}, {0, 0, -1}, Vector3{0, 1, 0}, 20),
         {12, 20, 5},
         {1, 0, 0},
         {0, 1, 0},
         kScale / 40},
        {"geo: from above",
         kGeo,
         Orthogonal({0, 2, 2}, {0, 0, -1}, Vector3{-1, 0, 0}, 20),
         {12, 20, 5},
         {1, 0, 0},
         {0, 1, 0},
         kScale / 40},
        {"from above, turned",
         kNoGeo,
         Orthogonal({0, 0, 9}, {0, 0, -1}, Vector3{-1, 0, 0}, 20),
         {0, 0, 9},
         {0, 1, 0},
         {-1, 0, 0},
         kScale / 40},
        {"looking north",
         kNoGeo,
         Orthogonal({12, 20, 5}, {0, 1, 0}, Vector3{0, 0, 1}, 10),
         {12, 20, 5},
         {1, 0, 0},
         {0, 0, 1},
         kScale / 20},
        {"geo: looking north",
         kGeo,
         Orthogonal({0, 2, 2}, {-1, 0, 0}, Vector3{0, 0, 1}, 10),
         {12, 20, 5},
         {1, 0, 0},
         {0, 0, 1},
         kScale / 20},
        // Lengths do not matter; an up leaning along the direction is made perpendicular.
        {"unnormalised, leaning up",
         kNoGeo,
         Orthogonal({0, 0, 0}, {0, 5, 0}, Vector3{0, 1, 1}, 10),
         {0, 0, 0},
         {1, 0, 0},
         {0, 0, 1},
         kScale / 20},
        {"height when no view-to-world scale",
         kNoGeo,
         Orthogonal({0, 0, 0}, {0, 1, 0}, Vector3{0, 0, 1}, 0, 2),
         {0, 0, 0},
         {1, 0, 0},
         {0, 0, 1},
         kScale / 4},
        {"no scale at all",
         kNoGeo,
         Orthogonal({0, 0, 0}, {0, 1, 0}, Vector3{0, 0, 1}, {}, {}),
         {0, 0, 0},
         {1, 0, 0},
         {0, 0, 1},
         std::nullopt},
        {"a negative scale",
         kNoGeo,
         Orthogonal({0, 0, 0}, {0, 1, 0}, Vector3{0, 0, 1}, -3),
         {0, 0, 0},
         {1, 0, 0},
         {0, 0, 1},
         std::nullopt},
        {"a scale that is not a number",
         kNoGeo,
         Orthogonal({0, 0, 0}, {0, 1, 0}, Vector3{0, 0, 1}, kNaN),
         {0, 0, 0},
         {1, 0, 0},
         {0, 0, 1},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto restored = RestoreParallelCamera(c.frame, c.camera);
        ASSERT_TRUE(restored.has_value());
        EXPECT_TRUE(Near(restored->centre, c.centre));
        EXPECT_TRUE(Near(restored->right, c.right));
        EXPECT_TRUE(Near(restored->up, c.up));
        // Toward the viewer must complete right and up to a right-handed frame, e.g. (1, 0, 0) x
        // (0, 1, 0) = (0, 0, 1) from above.
        EXPECT_TRUE(Near(restored->towardViewer, Cross(c.right, c.up)));
        EXPECT_TRUE(Near(restored->windowScale, c.scale));
    }
}

// No frame for a zero direction, a missing up, an up parallel to the direction ((0, -3, 0) against
// (0, 1, 0)), or an up that is not a number.
TEST(ParallelRestore, NoFrameWithoutADirectionOrAnUpAcrossIt) {
    EXPECT_FALSE(RestoreParallelCamera(kNoGeo, Orthogonal({}, {0, 0, 0}, Vector3{0, 1, 0}, 10)));
    EXPECT_FALSE(RestoreParallelCamera(kNoGeo, Orthogonal({}, {0, 1, 0}, std::nullopt, 10)));
    EXPECT_FALSE(RestoreParallelCamera(kGeo, Orthogonal({}, {0, 1, 0}, Vector3{0, -3, 0}, 10)));
    EXPECT_FALSE(RestoreParallelCamera(kNoGeo, Orthogonal({}, {0, 1, 0}, Vector3{kNaN, 0, 1}, 10)));
}

// Scale 2 and a half window of 320 x 240. The x offset is 320 minus 2 times the centre's distance
// from the origin along right; the y offset is -240 minus 2 times that distance along up. So
// origin (0, 0, 0) gives 296 and -280.
TEST(ParallelRestore, WindowOffsetsShowTheCentreAtTheWindowsCentre) {
    const auto restored =
        RestoreParallelCamera(kNoGeo, Orthogonal({12, 20, 5}, {0, 0, -1}, Vector3{0, 1, 0}, 20));
    ASSERT_TRUE(restored.has_value());
    const struct {
        Vector3 origin;
        double x, y;
    } cases[] = {
        {{0, 0, 0}, 320 - 2 * 12, -240 - 2 * 20},
        {{12, 20, 5}, 320, -240},
        {{2, 0, 100}, 320 - 2 * 10, -240 - 2 * 20},  // depth along the view does not count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.origin));
        const auto offsets = ParallelWindowOffsets(*restored, c.origin, 2, 320, 240);
        EXPECT_NEAR(offsets.x, c.x, kTolerance);
        EXPECT_NEAR(offsets.y, c.y, kTolerance);
    }
}

// The normal is the direction turned back into model coordinates, and d is minus its dot product
// with the location mapped back as a point. Under geo, (0, 0, 0) goes to (10, 20, 3) and (-0.6, 0,
// 0.8) to (0, 0.6, 0.8), so d = -(0.6 * 20 + 0.8 * 3) = -14.4.
TEST(ClippingPlaneRestore, NormalFromDirectionThroughTheLocation) {
    const struct {
        const char* what;
        GeoFrame frame;
        ClippingPlaneValues plane;
        HostPlane expected;
    } cases[] = {
        {"z = 5, top cut away", kNoGeo, {{0, 0, 5}, {0, 0, 1}}, {0, 0, 1, -5}},
        {"geo: z = 5, top cut away", kGeo, {{0, 0, 2}, {0, 0, 1}}, {0, 0, 1, -5}},
        {"geo: z = 5, bottom cut away", kGeo, {{0, 0, 2}, {0, 0, -1}}, {0, 0, -1, 5}},
        {"geo: x = 12", kGeo, {{0, 2, 0}, {0, 1, 0}}, {1, 0, 0, -12}},
        {"geo: x + y = 2",
         kGeo,
         {{14, -14, 0}, {-kHalfRoot2, kHalfRoot2, 0}},
         {kHalfRoot2, kHalfRoot2, 0, -2 * kHalfRoot2}},
        // The location need not be the point nearest the offset: any point of the plane will do.
        {"z = 5 through another point", kNoGeo, {{7, -3, 5}, {0, 0, 1}}, {0, 0, 1, -5}},
        {"geo: through the survey point", kGeo, {{0, 0, 0}, {-0.6, 0, 0.8}}, {0, 0.6, 0.8, -14.4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto restored = RestoreClippingPlane(c.frame, c.plane);
        ASSERT_TRUE(restored.has_value());
        EXPECT_TRUE(Near(Vector3{restored->a, restored->b, restored->c},
                         Vector3{c.expected.a, c.expected.b, c.expected.c}));
        EXPECT_NEAR(restored->d, c.expected.d, kTolerance);
    }
}

// Refused: a zero normal, a non-numeric normal component, and a location of 1e308 in each axis,
// whose dot product with (1, 1, 1) overflows.
TEST(ClippingPlaneRestore, APlaneWithoutANormalOrWithNumbersOutOfRangeIsLeftOut) {
    EXPECT_FALSE(RestoreClippingPlane(kNoGeo, {{0, 0, 5}, {0, 0, 0}}));
    EXPECT_FALSE(RestoreClippingPlane(kGeo, {{0, 0, 5}, {kNaN, 0, 1}}));
    EXPECT_FALSE(RestoreClippingPlane(kNoGeo, {{1e308, 1e308, 1e308}, {1, 1, 1}}));
}

// ---- restore(capture(view)) gives the view back

TEST(RoundTrip, PerspectiveViewsComeBack) {
    // Views that are not vertical pass an empty view up, since only straight views take the view's
    // own up. The straight-down row at azimuth 30 and roll -20 turns (1, 0, 0) by 30 + 20 = 50
    // degrees about the vertical, just as azimuth 90 with roll 90 takes (1, 0, 0) unturned.
    const struct {
        const char* what;
        PerspectiveView view;
        double azimuth;
    } views[] = {
        {"level", {{12, 20, 5}, {12, 30, 5}, 0, 60, {0, 0, 1}}, 90},
        {"rolled +30", {{12, 20, 5}, {12, 30, 5}, 30, 60, {}}, 90},
        {"rolled -30", {{12, 20, 5}, {12, 30, 5}, -30, 45, {}}, 90},
        {"rolled -135", {{1, -4, 2}, {-3, 7, 9}, -135, 35, {}}, 110},
        {"sloped down", {{40, -25, 30}, {0, 0, 0}, 12.5, 90, {}}, -32},
        {"straight down", {{12, 20, 50}, {12, 20, 0}, 0, 60, {0, 1, 0}}, 90},
        {"straight down, rolled", {{12, 20, 50}, {12, 20, 0}, 90, 60, {1, 0, 0}}, 90},
        {"straight down, azimuth 30, rolled -20",
         {{0, 0, 50}, {0, 0, 0}, -20, 60, RotateAboutVertical({1, 0, 0}, (30 + 20) / 180.0 * kPi)},
         30},
        {"straight up", {{0, 0, 0}, {0, 0, 10}, 0, 60, {0, -1, 0}}, 90},
    };
    // Each table runs under no geo, the quarter-turn geo, and an arbitrary angle with an
    // off-origin survey point, so the round trip is shown beyond the hand-worked frames.
    for (const GeoFrame& frame : {kNoGeo, kGeo, GeoFrame{-2.2, {-150.5, 310.25, -7.5}}}) {
        for (const auto& c : views) {
            SCOPED_TRACE(::testing::Message() << c.what << ", angle " << frame.angle);
            const auto captured = CapturePerspectiveCamera(frame, c.view);
            const auto restored = RestorePerspectiveCamera(frame, captured, c.azimuth);
            EXPECT_TRUE(Near(restored.camera, c.view.camera));
            EXPECT_TRUE(Near(restored.target, c.view.target));
            EXPECT_EQ(restored.viewConeDegrees, c.view.viewConeDegrees);
            ASSERT_TRUE(restored.rollDegrees.has_value());
            // Roll within a millionth of a degree, the rounding step of the restore.
            EXPECT_NEAR(*restored.rollDegrees, c.view.rollDegrees, 1e-6);
        }
    }
}

// Capture takes centre, up, toward the viewer and window scale; restore must give all four back,
// with right = up x toward the viewer.
TEST(RoundTrip, ParallelViewsComeBack) {
    const struct {
        const char* what;
        Vector3 centre, up, towardViewer;
        double windowScale;
    } views[] = {
        {"from above", {12, 20, 5}, {0, 1, 0}, {0, 0, 1}, 0.5},
        {"from above, turned", {12, 20, 5}, {kHalfRoot2, kHalfRoot2, 0}, {0, 0, 1}, 0.5},
        {"from below", {0, 0, -4}, {1, 0, 0}, {0, 0, -1}, 3},
        {"looking north", {12, 20, 5}, {0, 0, 1}, {0, -1, 0}, 2},
        {"looking north, rolled", {12, 20, 5}, {kHalfRoot2, 0, kHalfRoot2}, {0, -1, 0}, 2},
        {"isometric",
         {-3, 8, 1},
         {-0.4082482904638631, -0.4082482904638631, 0.8164965809277261},
         {0.5773502691896258, 0.5773502691896258, 0.5773502691896258},
         25.6},
    };
    for (const GeoFrame& frame : {kNoGeo, kGeo, GeoFrame{-2.2, {-150.5, 310.25, -7.5}}}) {
        for (const auto& c : views) {
            SCOPED_TRACE(::testing::Message() << c.what << ", angle " << frame.angle);
            const auto captured =
                CaptureParallelCamera(frame, {c.centre, c.up, c.towardViewer, c.windowScale});
            const auto restored = RestoreParallelCamera(frame, captured);
            ASSERT_TRUE(restored.has_value());
            EXPECT_TRUE(Near(restored->centre, c.centre));
            EXPECT_TRUE(Near(restored->up, c.up));
            EXPECT_TRUE(Near(restored->towardViewer, c.towardViewer));
            EXPECT_TRUE(Near(restored->right, Cross(c.up, c.towardViewer)));
            EXPECT_TRUE(Near(restored->windowScale, c.windowScale));
        }
    }
}

// Restore returns the normal at unit length, so a host plane comes back divided by |(a, b, c)|:
// (0, 0, -2, 10) returns as (0, 0, -1, 5).
TEST(RoundTrip, CuttingPlanesComeBackNormalised) {
    const HostPlane planes[] = {
        {0, 0, 1, -5}, {0, 0, -2, 10}, {1, 1, 0, -2}, {0, 3, 4, -72}, {-1, 2, -3, 0.5},
    };
    for (const GeoFrame& frame : {kNoGeo, kGeo, GeoFrame{-2.2, {-150.5, 310.25, -7.5}}}) {
        for (const HostPlane& plane : planes) {
            SCOPED_TRACE(::testing::Message() << plane.a << " " << plane.b << " " << plane.c << " "
                                              << plane.d << ", angle " << frame.angle);
            const auto captured = CaptureClippingPlane(frame, plane);
            ASSERT_TRUE(captured.has_value());
            const auto restored = RestoreClippingPlane(frame, *captured);
            ASSERT_TRUE(restored.has_value());
            const double length =
                std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
            EXPECT_TRUE(Near(Vector3{restored->a, restored->b, restored->c},
                             (1.0 / length) * Vector3{plane.a, plane.b, plane.c}));
            EXPECT_NEAR(restored->d, plane.d / length, 1e-9);
        }
    }
}

}  // namespace
}  // namespace vessik::viewpointsmathtest
