// Perspective, parallel and floor-plan cameras by hand-worked cases, each without and with a
// geo-location (north 0, survey point (10, 20, 3): model (x, y, z) -> (20 - y, x - 10, z - 3)).

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "Math/CameraMath.hpp"
#include "MathTestSupport.hpp"

namespace vessik::viewpointsmathtest {
namespace {

using namespace mirlec::viewpoints;

// Expected camera scale for a window scale of 0.5. The rows expect it divided by 4 for a window
// scale of 2, so the captured scale goes inversely with the window scale, and the plan height
// below is built on it too.
constexpr double kScale = 1023.622047244082;
// Cosine of 30 degrees: a roll of 30 turns the 100-long level up to (50, 0, 100 cos 30).
const double kCos30 = std::sqrt(3.0) / 2;

// One capture row: the expected position, direction and up in viewpoint coordinates, nullopt where
// the capture must leave that member unset.
struct PerspectiveCase {
    const char* what;
    GeoFrame frame;
    PerspectiveView view;
    std::optional<Vector3> position;
    std::optional<Vector3> direction;
    std::optional<Vector3> up;
};

// Eye (12, 20, 5) looking at (12, 30, 5), so D = (0, 10, 0) and |D|^2 = 100. Under geo the eye
// becomes (20 - 20, 12 - 10, 5 - 3) = (0, 2, 2) and D becomes (-10, 0, 0).
PerspectiveView Level(double roll) {
    return PerspectiveView{{12, 20, 5}, {12, 30, 5}, roll, 60, {0, 0, 1}};
}

// Level up worked: D x z = (10, 0, 0), then (10, 0, 0) x D = (0, 0, 100). A roll turns this about
// D, so +90 gives (100, 0, 0), and under geo the quarter turn makes that (0, 100, 0).
TEST(PerspectiveCamera, EyeDirectionAndUpFollowTheProjection) {
    const PerspectiveCase cases[] = {
        // Looking north, level: up is (D x z) x D, |D|^2 long.
        {"level", kNoGeo, Level(0), Vector3{12, 20, 5}, Vector3{0, 10, 0}, Vector3{0, 0, 100}},
        {"rolled +90", kNoGeo, Level(90), Vector3{12, 20, 5}, Vector3{0, 10, 0},
         Vector3{100, 0, 0}},
        {"rolled -90", kNoGeo, Level(-90), Vector3{12, 20, 5}, Vector3{0, 10, 0},
         Vector3{-100, 0, 0}},
        {"rolled +30", kNoGeo, Level(30), Vector3{12, 20, 5}, Vector3{0, 10, 0},
         Vector3{50, 0, 100 * kCos30}},
        {"rolled -30", kNoGeo, Level(-30), Vector3{12, 20, 5}, Vector3{0, 10, 0},
         Vector3{-50, 0, 100 * kCos30}},
        {"geo: level", kGeo, Level(0), Vector3{0, 2, 2}, Vector3{-10, 0, 0}, Vector3{0, 0, 100}},
        {"geo: rolled +90", kGeo, Level(90), Vector3{0, 2, 2}, Vector3{-10, 0, 0},
         Vector3{0, 100, 0}},
        {"geo: rolled -90", kGeo, Level(-90), Vector3{0, 2, 2}, Vector3{-10, 0, 0},
         Vector3{0, -100, 0}},
        {"geo: rolled +30", kGeo, Level(30), Vector3{0, 2, 2}, Vector3{-10, 0, 0},
         Vector3{0, 50, 100 * kCos30}},
        // Looking up a slope: D = (0, 3, 4), up = (0, -12, 9).
        {"sloped", kNoGeo, PerspectiveView{{0, 0, 0}, {0, 3, 4}, 0, 45, {0, 0, 1}},
         Vector3{0, 0, 0}, Vector3{0, 3, 4}, Vector3{0, -12, 9}},
        {"geo: sloped", kGeo, PerspectiveView{{10, 20, 3}, {10, 23, 7}, 0, 45, {0, 0, 1}},
         Vector3{0, 0, 0}, Vector3{-3, 0, 4}, Vector3{12, 0, 9}},
        // Straight down or up the vertical gives no up: the view's own up is taken.
        {"straight down", kNoGeo, PerspectiveView{{12, 20, 50}, {12, 20, 0}, 0, 60, {0, 1, 0}},
         Vector3{12, 20, 50}, Vector3{0, 0, -50}, Vector3{0, 1, 0}},
        {"straight down, rolled", kNoGeo,
         PerspectiveView{{12, 20, 50}, {12, 20, 0}, 90, 60, {-1, 0, 0}}, Vector3{12, 20, 50},
         Vector3{0, 0, -50}, Vector3{-1, 0, 0}},
        {"straight up", kNoGeo, PerspectiveView{{0, 0, 0}, {0, 0, 10}, 0, 60, {1, 0, 0}},
         Vector3{0, 0, 0}, Vector3{0, 0, 10}, Vector3{1, 0, 0}},
        {"geo: straight down", kGeo, PerspectiveView{{12, 20, 50}, {12, 20, 0}, 0, 60, {0, 1, 0}},
         Vector3{0, 2, 47}, Vector3{0, 0, -50}, Vector3{-1, 0, 0}},
        {"geo: straight up", kGeo, PerspectiveView{{0, 0, 0}, {0, 0, 10}, 0, 60, {1, 0, 0}},
         Vector3{20, -10, -3}, Vector3{0, 0, 10}, Vector3{0, 1, 0}},
        // Nothing to look along, or no up at all: those members stay unset.
        {"camera on its target", kNoGeo, PerspectiveView{{1, 2, 3}, {1, 2, 3}, 0, 60, {0, 1, 0}},
         Vector3{1, 2, 3}, std::nullopt, std::nullopt},
        {"straight down without a view up", kNoGeo,
         PerspectiveView{{0, 0, 9}, {0, 0, 0}, 0, 60, {0, 0, 0}}, Vector3{0, 0, 9},
         Vector3{0, 0, -9}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto camera = CapturePerspectiveCamera(c.frame, c.view);
        EXPECT_TRUE(Near(camera.position, c.position));
        EXPECT_TRUE(Near(camera.direction, c.direction));
        EXPECT_TRUE(Near(camera.up, c.up));
        // An unset up or direction has no angle to check; otherwise up must be perpendicular to
        // the direction, whatever roll or fallback produced it.
        if (camera.up && camera.direction) {
            EXPECT_NEAR(Dot(*camera.up, *camera.direction), 0.0, kTolerance);
        }
    }
}

TEST(PerspectiveCamera, FieldOfViewIsTheViewConeInRadians) {
    // 60 degrees is pi/3 radians; the geo frame turns vectors, not angles, so both frames give the
    // same cone.
    EXPECT_DOUBLE_EQ(*CapturePerspectiveCamera(kNoGeo, Level(0)).fieldOfView, 1.0471975511965976);
    EXPECT_DOUBLE_EQ(*CapturePerspectiveCamera(kGeo, Level(0)).fieldOfView, 1.0471975511965976);
}

// The rows fit half the drawing's width and height, less the offsets, over the scales, with y
// negated: (800/2 - 100)/2 = 150 and -(600/2 - 20)/4 = -70. The last row's zero and negative
// scales give the values of a scale of 100: 400/100 = 4 and -300/100 = -3.
TEST(ParallelCamera, SightPlanePointUsesScalesAndOffsetsWithAFallbackScale) {
    struct Case {
        SightDrawing drawing;
        double x, y;
    };
    const Case cases[] = {
        {{800, 600, 2, 2, 0, 0}, 200, -150},
        {{800, 600, 2, 4, 100, -20}, 150, -70},
        {{800, 600, 0, -1, 0, 0}, 4, -3},
    };
    for (const auto& c : cases) {
        const auto point = SightPlanePoint(c.drawing);
        EXPECT_NEAR(point.x, c.x, kTolerance);
        EXPECT_NEAR(point.y, c.y, kTolerance);
    }
}

// The parallel capture always sets position, direction and up here, so only the scale may be
// missing.
struct ParallelCase {
    const char* what;
    GeoFrame frame;
    ParallelView view;
    Vector3 position;
    Vector3 direction;
    Vector3 up;
    std::optional<double> scale;
};

TEST(ParallelCamera, PositionDirectionUpAndScale) {
    // Fields are centre, up, toward the viewer and window scale. The captured direction is the
    // reverse of toward the viewer, e.g. (0, 0, 1) gives (0, 0, -1).
    const ParallelView fromAbove{{12, 20, 5}, {0, 1, 0}, {0, 0, 1}, 0.5};
    const ParallelView lookingNorth{{12, 20, 5}, {0, 0, 1}, {0, -1, 0}, 2};
    const ParallelCase cases[] = {
        {"from above", kNoGeo, fromAbove, {12, 20, 5}, {0, 0, -1}, {0, 1, 0}, kScale},
        {"geo: from above", kGeo, fromAbove, {0, 2, 2}, {0, 0, -1}, {-1, 0, 0}, kScale},
        {"looking north", kNoGeo, lookingNorth, {12, 20, 5}, {0, 1, 0}, {0, 0, 1}, kScale / 4},
        {"geo: looking north", kGeo, lookingNorth, {0, 2, 2}, {-1, 0, 0}, {0, 0, 1}, kScale / 4},
        {"no window scale",
         kNoGeo,
         {{12, 20, 5}, {0, 1, 0}, {0, 0, 1}, 0},
         {12, 20, 5},
         {0, 0, -1},
         {0, 1, 0},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto camera = CaptureParallelCamera(c.frame, c.view);
        EXPECT_TRUE(Near(camera.position, std::optional<Vector3>(c.position)));
        EXPECT_TRUE(Near(camera.direction, c.direction));
        EXPECT_TRUE(Near(camera.up, std::optional<Vector3>(c.up)));
        // View-to-world scale and height carry the same value, and a parallel camera never gets a
        // width.
        EXPECT_TRUE(Near(camera.viewToWorldScale, c.scale));
        EXPECT_TRUE(Near(camera.height, c.scale));
        EXPECT_FALSE(camera.width.has_value());
    }
}

// The factor is truncated to a whole number before multiplying, so 2.7 counts as 2 and 0.5 as 0.
// The product is kept in 16 bits, so 40000 wraps to 40000 - 65536 = -25536.
TEST(PlanCamera, PictureWidthIsTheWorkAreaTimesTheWholeScaleFactorIn16Bits) {
    EXPECT_EQ(PlanPictureWidth(1000, 1.0), 1000);
    EXPECT_EQ(PlanPictureWidth(1000, 2.7), 2000);
    EXPECT_EQ(PlanPictureWidth(1000, 0.5), 0);
    EXPECT_EQ(PlanPictureWidth(40000, 1.0), -25536);
}

// A 1000-pixel picture of a 20 x 10 box is 500 pixels high, so its centre is (500, 250). An odd
// width halves with integer division, a reversed box gives the same pixel, and a zero width on
// either side gives none.
TEST(PlanCamera, CentrePixelOfAPictureOfTheZoomBox) {
    struct Case {
        const char* what;
        std::int16_t width;
        ZoomBox box;
        std::optional<PixelPoint> pixel;
    };
    const Case cases[] = {
        {"20 x 10 box, 1000 pixels", 1000, {0, 0, 20, 10}, PixelPoint{500, 250}},
        {"odd width rounds toward zero", 1001, {0, 0, 20, 10}, PixelPoint{500, 250}},
        {"reversed box", 1000, {20, 10, 0, 0}, PixelPoint{500, 250}},
        {"box without width", 1000, {5, 0, 5, 10}, std::nullopt},
        {"picture without width", 0, {0, 0, 20, 10}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlanCentrePixel(c.width, c.box), c.pixel);
    }
}

struct PlanCase {
    const char* what;
    GeoFrame frame;
    PlanView view;
    std::optional<Vector3> position;
    std::optional<Vector3> up;
    std::optional<double> height;
    std::optional<double> width;
};

// Model point (10, 5) under the centre, a 20 x 10 zoom box, 3.0 as the z the expected positions
// take, and a 1000-pixel picture; t1, t4 and t5 vary per row.
PlanView Plan(double t1, double t4, double t5) {
    return PlanView{PlanePoint{10, 5}, {0, 0, 20, 10}, t1, t4, t5, 3.0, 1000};
}

TEST(PlanCamera, LooksStraightDownFromTheStoryWithTheViewsUp) {
    // Height = 0.5 * 1023.622... * 20 / 1000; Width = Height * 20 / 10.
    const double height = 10.23622047244082;
    const double width = 20.47244094488164;
    // Each variant removes one input: a box with no height, a picture with no width, and no model
    // point under the centre.
    PlanView flatBox = Plan(0, 0, 1);
    flatBox.box = {0, 0, 20, 0};
    PlanView noPicture = Plan(0, 0, 1);
    noPicture.pictureWidth = 0;
    PlanView noCentre = Plan(0, 0, 1);
    noCentre.centre.reset();
    // The rows fit up = (t4, t5, 0) whatever t1 is, and (0, 0) gives no up. Under geo the position
    // (10, 5, 3) becomes (20 - 5, 10 - 10, 3 - 3) = (15, 0, 0), and the up turns a quarter, from
    // (0, 1, 0) to (-1, 0, 0).
    const PlanCase cases[] = {
        {"unrotated", kNoGeo, Plan(0, 0, 1), Vector3{10, 5, 3}, Vector3{0, 1, 0}, height, width},
        {"geo: unrotated", kGeo, Plan(0, 0, 1), Vector3{15, 0, 0}, Vector3{-1, 0, 0}, height,
         width},
        {"view turned, t4 positive", kNoGeo, Plan(1, 1, 0), Vector3{10, 5, 3}, Vector3{1, 0, 0},
         height, width},
        {"geo: view turned, t4 positive", kGeo, Plan(1, 1, 0), Vector3{15, 0, 0}, Vector3{0, 1, 0},
         height, width},
        {"view turned, t4 negative", kNoGeo, Plan(1, -1, 0), Vector3{10, 5, 3}, Vector3{-1, 0, 0},
         height, width},
        {"geo: view turned, t4 negative", kGeo, Plan(1, -1, 0), Vector3{15, 0, 0},
         Vector3{0, -1, 0}, height, width},
        {"view upside down", kNoGeo, Plan(0, 0, -1), Vector3{10, 5, 3}, Vector3{0, -1, 0}, height,
         width},
        // Zero denominators and missing inputs leave their members unset.
        {"box without height", kNoGeo, flatBox, Vector3{10, 5, 3}, Vector3{0, 1, 0}, height,
         std::nullopt},
        {"picture without width", kNoGeo, noPicture, Vector3{10, 5, 3}, Vector3{0, 1, 0},
         std::nullopt, std::nullopt},
        {"no model point under the centre", kNoGeo, noCentre, std::nullopt, Vector3{0, 1, 0},
         height, width},
        {"no view up", kNoGeo, Plan(0, 0, 0), Vector3{10, 5, 3}, std::nullopt, height, width},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto camera = CapturePlanCamera(c.frame, c.view);
        EXPECT_TRUE(Near(camera.position, c.position));
        // The direction is straight down in every row and frame, since the geo turn leaves z
        // alone.
        EXPECT_TRUE(Near(camera.direction, Vector3{0, 0, -1}));
        EXPECT_TRUE(Near(camera.up, c.up));
        EXPECT_TRUE(Near(camera.viewToWorldScale, c.height));
        EXPECT_TRUE(Near(camera.height, c.height));
        EXPECT_TRUE(Near(camera.width, c.width));
    }
}

}  // namespace
}  // namespace vessik::viewpointsmathtest
