// The one pair of conversions between model and viewpoint coordinates, by hand-worked cases.

#include <gtest/gtest.h>

#include <cmath>

#include "Math/GeoConversion.hpp"
#include "MathTestSupport.hpp"

namespace vessik::viewpointsmathtest {
namespace {

using namespace mirlec::viewpoints;

struct ConversionCase {
    const char* what;
    double north;
    Vector3 survey;
    Vector3 model;
    Vector3 viewpointPoint;      // R(p - O)
    Vector3 viewpointDirection;  // R(p)
};

const double kRoot3 = std::sqrt(3.0);

// frame.angle is pi/2 minus north, so north pi/2 turns nothing and north 0 turns a quarter. Points
// subtract the survey point before turning: (12, 20, 5) - (10, 20, 3) = (2, 0, 2), turned to (0,
// 2, 2). Directions only turn, so the same model vector gives (-20, 12, 5).
TEST(GeoConversion, PointsAndDirectionsGoToViewpointCoordinatesAndBack) {
    const ConversionCase cases[] = {
        {"north pi/2 at the origin: identity", kPi / 2, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {"north 0: x turns onto y", 0.0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
        {"north 0, survey point off the origin",
         0.0,
         {10, 20, 3},
         {12, 20, 5},
         {0, 2, 2},
         {-20, 12, 5}},
        {"north pi: a quarter turn clockwise", kPi, {0, 0, 0}, {1, 2, 3}, {2, -1, 3}, {2, -1, 3}},
        {"north -pi/2: half a turn", -kPi / 2, {0, 0, 0}, {1, 2, 3}, {-1, -2, 3}, {-1, -2, 3}},
        {"north pi/3: a twelfth of a turn",
         kPi / 3,
         {0, 0, 0},
         {2, 0, 0},
         {kRoot3, 1, 0},
         {kRoot3, 1, 0}},
        {"north pi/3 with an offset",
         kPi / 3,
         {1, 1, 1},
         {3, 1, 4},
         {kRoot3, 1, 3},
         {1.5 * kRoot3 - 0.5, 1.5 + 0.5 * kRoot3, 4}},
        {"straight down keeps its z whatever the offset",
         0.0,
         {10, 20, 3},
         {0, 0, -1},
         {20, -10, -4},
         {0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GeoFrame frame = GeoFrameFromGeoLocation(c.north, c.survey);
        EXPECT_NEAR(frame.angle, kPi / 2 - c.north, 1e-15);
        EXPECT_TRUE(Near(ModelToViewpointPoint(frame, c.model), c.viewpointPoint));
        // The model vector is also fed in as a direction, so each row checks both conversions of
        // one input. The last row shows (0, 0, -1) staying put as a direction but moving to (20,
        // -10, -4) as a point.
        EXPECT_TRUE(Near(ModelToViewpointDirection(frame, c.model), c.viewpointDirection));
        // The inverse conversions must return the model vector, so each pair is checked to go
        // there and back.
        EXPECT_TRUE(Near(ViewpointToModelPoint(frame, c.viewpointPoint), c.model));
        EXPECT_TRUE(Near(ViewpointToModelDirection(frame, c.viewpointDirection), c.model));
    }
}

}  // namespace
}  // namespace vessik::viewpointsmathtest
