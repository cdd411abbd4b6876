#pragma once

#include <memory>

#include "GSRoot/Definitions.hpp"
#include "Geometry/Coord.hpp"

namespace Modeler {

// Assumed: the 3D camera.
// A rectangle in drawing coordinates (pixels); right and bottom exclusive.
struct DrawRect {
    Int32 left = 0;
    Int32 top = 0;
    Int32 right = 0;
    Int32 bottom = 0;
    Int32 GetWidth() const { return right - left; }
    Int32 GetHeight() const { return bottom - top; }
};

// How the 3D window draws: a view plane through the view point, perpendicular to the view
// vector, mapped onto the window.
//
// Drawing coordinates have their origin at the drawing rectangle's top left corner, x to the
// right and y up, so the window spans y from 0 down to -height. A point of the view plane at
// (u, v) along the window's right and up axes draws at (u * scaleX + offsetX, v * scaleY +
// offsetY); for a view that is neither rolled nor vertical those axes are the x and y axes of
// Geometry::Plane made from the view point and the reversed view vector. The view point is the
// centre of the window: the offsets are (width / 2, -height / 2).
// - parallel projection: the view point is the point of the view axis at the window's centre,
//   the scales are pixels per model unit;
// - perspective: the view point is the eye, the scales are pixels per model unit at a distance
//   of one model unit from the eye (the focal length in pixels).
class Camera {
public:
    Camera() = default;
    Camera(const DrawRect& drawRect, double scaleX, double scaleY, double offsetX, double offsetY,
           const Coord3D& viewPoint, const Vector3D& viewVector, bool perspective)
        : drawRect_(drawRect),
          scaleX_(scaleX),
          scaleY_(scaleY),
          offsetX_(offsetX),
          offsetY_(offsetY),
          viewPoint_(viewPoint),
          viewVector_(viewVector),
          perspective_(perspective) {}

    const DrawRect& GetDrawRect() const { return drawRect_; }

    // Assumed: the 3D camera.
    double GetDrawScaleX() const { return scaleX_; }
    double GetDrawScaleY() const { return scaleY_; }
    double GetDrawOffsetX() const { return offsetX_; }
    double GetDrawOffsetY() const { return offsetY_; }

    const Coord3D& GetViewPoint() const { return viewPoint_; }
    // The unit vector the camera looks along.
    const Vector3D& GetViewVector() const { return viewVector_; }

    // Assumed: the 3D camera.
    bool IsPerspective() const { return perspective_; }

private:
    DrawRect drawRect_;
    double scaleX_ = 0.0;
    double scaleY_ = 0.0;
    double offsetX_ = 0.0;
    double offsetY_ = 0.0;
    Coord3D viewPoint_{};
    Vector3D viewVector_{0.0, 1.0, 0.0};
    bool perspective_ = false;
};

// What the 3D window sees. A sight handed out by the host is a snapshot: later changes of the
// 3D window do not reach it.
class Sight {
public:
    explicit Sight(const Camera& camera) : camera_(camera) {}
    const Camera& GetCamera() const { return camera_; }

private:
    Camera camera_;
};

// Assumed: the 3D camera.
using SightPtr = std::shared_ptr<const Sight>;

}  // namespace Modeler
