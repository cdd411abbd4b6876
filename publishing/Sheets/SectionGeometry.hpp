#pragma once

#include <optional>

// Where a drawing placed on a layout sits in the model, as the service places a sheet: plain
// arithmetic on values read from the host, so the host-free tests can check it against numbers
// worked out by hand.

namespace mirlec::publishing::sheets {

struct Point2 {
    double x = 0.0;
    double y = 0.0;
};

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// One drawing on its layout: W and H the paper size, R the scale ratio, M the magnification, A
// the drawing's angle on the layout (radians), Q the layout position of the drawing's model
// origin, P its placement point.
struct DrawingPlacement {
    double paperWidth = 0.0;
    double paperHeight = 0.0;
    double ratio = 1.0;
    double magnification = 1.0;
    double angle = 0.0;
    Point2 modelOrigin;
    Point2 placement;
};

// The project's geo-location: the angle about the vertical axis and the offset; all zero without
// one.
struct GeoFrame {
    double angle = 0.0;
    Point3 offset;
};

// The first points of a section or elevation marker's three coordinate lists.
struct MarkerPoints {
    Point2 b0;
    Point2 b1;
    Point2 b2;
};

struct SheetPlacement {
    Point3 position;
    Point3 rotation;
};

// `point` turned by `angle` about `centre`.
Point2 RotateAbout(Point2 point, Point2 centre, double angle);

// The distance from `point` to the segment from `a` to `b`.
double DistanceToSegment(Point2 point, Point2 a, Point2 b);

// The angle from the vector (1, 0) to `v`, in (-pi, pi].
double AngleFromXAxis(Point2 v);

// The sheet's height in model units.
double SheetScale(const DrawingPlacement& drawing);

// The sheet's centre relative to the drawing's model origin, in model units.
Point2 SheetCentre(const DrawingPlacement& drawing);

// A plan drawing. `storyLevel` is the level of the story the view shows, absent when the view is
// not a story.
SheetPlacement PlanPlacement(const DrawingPlacement& drawing, const GeoFrame& geo,
                             std::optional<double> storyLevel);

// A section or elevation drawing, turned and moved by the marker of its view when one was found.
SheetPlacement SectionPlacement(const DrawingPlacement& drawing, const GeoFrame& geo,
                                const std::optional<MarkerPoints>& marker);

}  // namespace mirlec::publishing::sheets
