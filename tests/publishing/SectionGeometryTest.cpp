#include <cmath>
#include <numbers>
#include <optional>

#include <gtest/gtest.h>

#include "Sheets/SectionGeometry.hpp"

namespace {

using namespace mirlec::publishing::sheets;

constexpr double Pi = std::numbers::pi;
const double Root2 = std::sqrt(2.0);

// A3 landscape at 1:100: the sheet centre is (-79, -185.15) from the drawing's origin.
DrawingPlacement A3AtHundred(double angle = 0.0) {
    return {420.0, 297.0, 0.01, 1.0, angle, {1.0, 2.0}, {5.0, 5.0}};
}

// The same paper at 1:100 magnified twice: the sheet centre is (10, 5).
DrawingPlacement A3Magnified(double angle) {
    return {420.0, 297.0, 0.01, 2.0, angle, {0.01, 0.0485}, {3.0, -7.0}};
}

struct Case {
    const char* name;
    bool plan;
    DrawingPlacement drawing;
    GeoFrame geo;
    std::optional<double> storyLevel;
    std::optional<MarkerPoints> marker;
    double scale;
    Point3 position;
    Point3 rotation;
};

// Each expected value worked out by hand from the placement rules, not by running the code.
const Case Cases[] = {
    {"plan, no story, no geo-location",
     true,
     A3AtHundred(),
     {},
     std::nullopt,
     std::nullopt,
     29.7,
     {-79.0, -185.15, 0.0},
     {-Pi / 2, 0.0, 0.0}},
    {"plan on a story at 3.0",
     true,
     A3AtHundred(),
     {},
     3.0,
     std::nullopt,
     29.7,
     {-79.0, -185.15, 4.1},
     {-Pi / 2, 0.0, 0.0}},
    // x, y = (-89, -205.15) turned a quarter: (205.15, -89); z = 3 + (0 - 1) + 1.1.
    {"plan on a story, geo-location a quarter turn",
     true,
     A3AtHundred(),
     {Pi / 2, {10.0, 20.0, 1.0}},
     3.0,
     std::nullopt,
     29.7,
     {205.15, -89.0, 3.1},
     {-Pi / 2, -Pi / 2, 0.0}},
    // Turned by a - A = 0: the offset is only subtracted; z = -oz off a story.
    {"plan turned as the geo-location",
     true,
     A3AtHundred(Pi / 2),
     {Pi / 2, {1.0, 2.0, 0.5}},
     std::nullopt,
     std::nullopt,
     29.7,
     {-80.0, -187.15, -0.5},
     {-Pi / 2, 0.0, 0.0}},
    // No marker: d = 1, s = 0, so (px, 1) with z = py.
    {"section without marker",
     false,
     A3AtHundred(),
     {},
     std::nullopt,
     std::nullopt,
     29.7,
     {-79.0, 1.0, -185.15},
     {0.0, 0.0, 0.0}},
    // (10, 5) turned by -A = -pi/2 gives (5, -10); the marker from (0, 2) facing +y: B1' = (0, 3),
    // d = 2, s = pi/2 - pi/2 = 0.
    {"section with marker, drawing turned",
     false,
     A3Magnified(Pi / 2),
     {},
     std::nullopt,
     MarkerPoints{{0.0, 2.0}, {1.0, 2.0}, {0.0, 3.0}},
     14.85,
     {5.0, 2.0, -10.0},
     {0.0, Pi / 2, 0.0}},
    // Marker from (1, 1) facing +x: B1' = (1, 2), d = sqrt 2, s = -pi/2; q = (10, sqrt 2) turned by
    // -pi/2 = (sqrt 2, -10); turned by pi about (1, 2) = (2 - sqrt 2, 14); minus the offset.
    {"elevation with marker and geo-location",
     false,
     A3Magnified(0.0),
     {Pi, {1.0, 2.0, 3.0}},
     std::nullopt,
     MarkerPoints{{1.0, 1.0}, {2.0, 1.0}, {2.0, 1.0}},
     14.85,
     {1.0 - Root2, 12.0, 2.0},
     {0.0, 0.0, Pi / 2}},
};

void ExpectNear(const Point3& actual, const Point3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

TEST(SectionGeometry, PlacementsMatchTheHandWorkedTable) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(SheetScale(c.drawing), c.scale, 1e-12);
        const SheetPlacement placed = c.plan ? PlanPlacement(c.drawing, c.geo, c.storyLevel)
                                             : SectionPlacement(c.drawing, c.geo, c.marker);
        ExpectNear(placed.position, c.position, "position");
        ExpectNear(placed.rotation, c.rotation, "rotation");
    }
}

TEST(SectionGeometry, SheetCentreDoesNotDependOnThePlacementPoint) {
    DrawingPlacement drawing = A3AtHundred();
    const Point2 first = SheetCentre(drawing);
    drawing.placement = {123.0, -45.0};
    const Point2 second = SheetCentre(drawing);
    EXPECT_NEAR(first.x, -79.0, 1e-9);
    EXPECT_NEAR(first.y, -185.15, 1e-9);
    EXPECT_NEAR(second.x, first.x, 1e-9);
    EXPECT_NEAR(second.y, first.y, 1e-9);
}

TEST(SectionGeometry, DistanceToSegmentClampsToItsEnds) {
    EXPECT_DOUBLE_EQ(DistanceToSegment({0, 0}, {-1, 2}, {1, 2}), 2.0);
    EXPECT_DOUBLE_EQ(DistanceToSegment({0, 0}, {3, 4}, {6, 8}), 5.0);
    EXPECT_DOUBLE_EQ(DistanceToSegment({0, 0}, {3, 4}, {3, 4}), 5.0);
}

}  // namespace
