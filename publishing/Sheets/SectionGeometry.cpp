/*
 * Places a layout drawing in the model with plain arithmetic. SheetCentre turns the paper size and
 * origin into a model offset. PlanPlacement then turns that offset by the geo angle, while
 * SectionPlacement also turns and pushes it by the view's marker.
 */
#include "Sheets/SectionGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mirlec::publishing::sheets {

Point2 RotateAbout(Point2 point, Point2 centre, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double dx = point.x - centre.x;
    const double dy = point.y - centre.y;
    return {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

double DistanceToSegment(Point2 point, Point2 a, Point2 b) {
    const double vx = b.x - a.x;
    const double vy = b.y - a.y;
    const double lengthSquared = vx * vx + vy * vy;
    double t = 0.0;
    if (lengthSquared > 0.0)
        t = std::clamp(((point.x - a.x) * vx + (point.y - a.y) * vy) / lengthSquared, 0.0, 1.0);
    return std::hypot(point.x - (a.x + t * vx), point.y - (a.y + t * vy));
}

double AngleFromXAxis(Point2 v) {
    return std::atan2(v.y, v.x);
}

double SheetScale(const DrawingPlacement& drawing) {
    // For example, M 2, R 0.5 and H 300 give 1/2/0.5·300/1000 = 0.3.
    return 1.0 / drawing.magnification / drawing.ratio * drawing.paperHeight / 1000.0;
}

Point2 SheetCentre(const DrawingPlacement& d) {
    // The placement point cancels out; the terms are kept in the order the sheets were always
    // computed in, so the service sees the same rounding.
    const double x =
        ((d.placement.x - d.modelOrigin.x) * 100 - (d.placement.x * 100 - d.paperWidth / 20)) *
        (1 / d.ratio) / (d.magnification * 100);
    const double y =
        ((d.placement.y - d.modelOrigin.y) * 100 - (d.placement.y * 100 - d.paperHeight / 20)) *
        (1 / d.ratio) / (d.magnification * 100);
    return {x, y};
}

SheetPlacement PlanPlacement(const DrawingPlacement& drawing, const GeoFrame& geo,
                             std::optional<double> storyLevel) {
    const Point2 centre = SheetCentre(drawing);
    double x = centre.x - geo.offset.x;
    double y = centre.y - geo.offset.y;
    double z = 0 - geo.offset.z;
    // A story adds its level plus 1.1, e.g. level 3 with offset z 0.5 gives 3.6.
    if (storyLevel.has_value()) z = *storyLevel + z + 1.1;
    const Point2 turned = RotateAbout({x, y}, {0, 0}, geo.angle - drawing.angle);
    return {{turned.x, turned.y, z}, {-std::numbers::pi / 2, drawing.angle - geo.angle, 0}};
}

SheetPlacement SectionPlacement(const DrawingPlacement& drawing, const GeoFrame& geo,
                                const std::optional<MarkerPoints>& marker) {
    const Point2 p = RotateAbout(SheetCentre(drawing), {0, 0}, -drawing.angle);
    double s = 0.0;
    // Without a marker, the section keeps no turn and sits at distance 1.
    double d = 1.0;
    if (marker.has_value()) {
        const MarkerPoints& m = *marker;
        // A quarter turn about B0, exactly (sine 1, cosine 0).
        const Point2 b1{m.b0.x - (m.b1.y - m.b0.y), m.b0.y + (m.b1.x - m.b0.x)};
        d = DistanceToSegment({0, 0}, m.b0, b1);
        // A marker whose B2 − B0 points along +y gives s = 0.
        s = AngleFromXAxis({m.b2.x - m.b0.x, m.b2.y - m.b0.y}) - std::numbers::pi / 2;
    }
    const Point2 q = RotateAbout({p.x, d}, {0, 0}, s);
    const Point2 r = RotateAbout(q, {geo.offset.x, geo.offset.y}, geo.angle);
    // The height comes from the sheet centre's y after undoing the drawing's angle.
    return {{r.x - geo.offset.x, r.y - geo.offset.y, p.y - geo.offset.z},
            {0, drawing.angle, geo.angle + s}};
}

}  // namespace mirlec::publishing::sheets
