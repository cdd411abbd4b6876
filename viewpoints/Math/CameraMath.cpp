/*
 * Converts cameras in both directions between host views in model coordinates and viewpoint values
 * in the geo-located frame. The capture functions turn perspective, parallel and plan view
 * descriptions into values whose optional fields stay empty when a quantity is non-finite or
 * degenerate. The restore functions turn values back into model-space points, roll angles and
 * window scales. ParallelWindowOffsets then places a restored parallel centre in the window.
 * Finite, NonZero and Divide are the filters most fields pass through.
 */
#include "Math/CameraMath.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace mirlec::viewpoints {

namespace {

// A view direction whose horizontal part is this small against its length looks straight up or
// down.
constexpr double kVerticalTolerance = 1e-9;

std::optional<double> Finite(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<Vector3> Finite(const Vector3& v) {
    if (!IsFinite(v)) return std::nullopt;
    return v;
}

// Also rejects the zero vector, such as an up vector that collapsed to nothing.
std::optional<Vector3> NonZero(const Vector3& v) {
    if (!IsFinite(v) || Dot(v, v) == 0.0) return std::nullopt;
    return v;
}

// Empty on a zero denominator and on an overflowing quotient: 1 divided by 1e-320 gives infinity,
// so the result is empty.
std::optional<double> Divide(double numerator, double denominator) {
    if (denominator == 0.0) return std::nullopt;
    return Finite(numerator / denominator);
}

// Rodrigues' turn of `v` about the unit axis `axis` by `angle`.
Vector3 TurnAbout(const Vector3& v, const Vector3& axis, double angle) {
    // The axis must have unit length. Example: v (1,0,0) turned about z by π/2 gives c 0 and s 1,
    // Cross (0,1,0) and Dot 0, so the result is (0,1,0).
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return c * v + s * Cross(axis, v) + ((1.0 - c) * Dot(axis, v)) * axis;
}

}  // namespace

PerspectiveCameraValues CapturePerspectiveCamera(const GeoFrame& frame,
                                                 const PerspectiveView& view) {
    PerspectiveCameraValues camera;
    // Degrees to radians: a 60° cone gives π/3, about 1.047.
    camera.fieldOfView = Finite(view.viewConeDegrees / 180.0 * std::numbers::pi);
    const Vector3 eye = ModelToViewpointPoint(frame, view.camera);
    camera.position = Finite(eye);

    const Vector3 target = ModelToViewpointPoint(frame, view.target);
    const Vector3 direction = target - eye;
    const double length = Length(direction);
    // When eye equals target, or the length is NaN, only fieldOfView and position are filled;
    // direction and up stay empty.
    if (!(length > 0.0) || !std::isfinite(length)) return camera;
    camera.direction = direction;

    // The length of side equals the horizontal part of direction. For direction (0,0,-5), side is
    // zero, which selects the vertical branch.
    const Vector3 side = Cross(direction, Vector3{0.0, 0.0, 1.0});
    if (Length(side) <= kVerticalTolerance * length) {
        // Straight up or down: the view's own up already carries the roll.
        camera.up = NonZero(ModelToViewpointDirection(frame, view.viewUp));
        return camera;
    }
    // This up is perpendicular to the view and leans toward +z. For direction (1,0,0), side is
    // (0,-1,0) and up becomes (0,0,1).
    Vector3 up = Cross(side, direction);
    if (view.rollDegrees != 0.0) {
        const double roll = view.rollDegrees * std::numbers::pi / 180.0;
        // Direction is divided by its length because TurnAbout needs a unit axis.
        up = TurnAbout(up, (1.0 / length) * direction, roll);
    }
    camera.up = NonZero(up);
    return camera;
}

// A non-positive scale falls back to 100. Example: width 800, offsetX 100 and scaleX 100 give x =
// 3; height 600, offsetY 0 and scaleY 100 give y = -3.
PlanePoint SightPlanePoint(const SightDrawing& drawing) {
    const double scaleX = drawing.scaleX > 0.0 ? drawing.scaleX : 100.0;
    const double scaleY = drawing.scaleY > 0.0 ? drawing.scaleY : 100.0;
    return PlanePoint{(drawing.width * 0.5 - drawing.offsetX) / scaleX,
                      (-drawing.height * 0.5 - drawing.offsetY) / scaleY};
}

OrthogonalCameraValues CaptureParallelCamera(const GeoFrame& frame, const ParallelView& view) {
    OrthogonalCameraValues camera;
    camera.position = Finite(ModelToViewpointPoint(frame, view.planeWorldPoint));
    camera.direction = ModelToViewpointDirection(frame, -view.towardViewer);
    camera.up = NonZero(ModelToViewpointDirection(frame, view.up));
    // A windowScale of 0 leaves both scale and height empty; otherwise height gets the same
    // number.
    camera.viewToWorldScale = Divide(kOrthogonalScaleNumerator, 2.0 * view.windowScale);
    camera.height = camera.viewToWorldScale;
    return camera;
}

std::int16_t PlanPictureWidth(std::int32_t workAreaWidth, double scaleFactor) {
    const double pixels = static_cast<double>(workAreaWidth) * std::trunc(scaleFactor);
    // The negated comparison also rejects NaN. The factor is truncated to a whole number, so 1200
    // × 2.7 counts as 2400.
    if (!(std::abs(pixels) < 2147483648.0)) return 0;
    // The host's pixel coordinates are 16-bit: the width is narrowed as it would be there.
    return static_cast<std::int16_t>(static_cast<std::int32_t>(pixels));
}

// Example: width 1000 and a box of x 0..20 and y 0..10 give 50 pixels per unit and a vertical of
// trunc(50 × 5) = 250, so the result is (500, 250). A zero-width box gives an empty result.
std::optional<PixelPoint> PlanCentrePixel(std::int16_t pictureWidth, const ZoomBox& box) {
    if (pictureWidth <= 0) return std::nullopt;
    const auto perUnit = Divide(pictureWidth, std::abs(box.xMax - box.xMin));
    if (!perUnit) return std::nullopt;
    const double vertical = std::trunc(*perUnit * std::abs((box.yMax - box.yMin) * 0.5));
    if (!(std::abs(vertical) <= std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return PixelPoint{pictureWidth / 2, static_cast<std::int32_t>(vertical)};
}

OrthogonalCameraValues CapturePlanCamera(const GeoFrame& frame, const PlanView& view) {
    OrthogonalCameraValues camera;
    if (view.centre) {
        // The camera sits at the view centre on the story level, and is only placed when the plan
        // has a centre.
        camera.position = Finite(
            ModelToViewpointPoint(frame, Vector3{view.centre->x, view.centre->y, view.storyLevel}));
    }
    camera.direction = Vector3{0.0, 0.0, -1.0};

    // The angle between north on the screen (0, 1) and the view's up (t1, t5), signed by t4.
    if (view.t1 != 0.0 || view.t5 != 0.0) {
        // atan2 of |t1| gives an angle from 0 to π, and t4 supplies the sign. When t1 and t5 are
        // both zero, up stays empty.
        double viewTurn = std::atan2(std::abs(view.t1), view.t5);
        if (view.t4 < 0.0) viewTurn = -viewTurn;
        const double upAngle = frame.angle + kQuarterTurn - viewTurn;
        camera.up = NonZero(Vector3{std::cos(upAngle), std::sin(upAngle), 0.0});
    }

    const double width = view.box.xMax - view.box.xMin;
    // Example: a box 20 wide and 10 high gives a width of twice the height.
    camera.viewToWorldScale = Divide(0.5 * kOrthogonalScaleNumerator * width, view.pictureWidth);
    camera.height = camera.viewToWorldScale;
    if (camera.height) camera.width = Divide(*camera.height * width, view.box.yMax - view.box.yMin);
    return camera;
}

}  // namespace mirlec::viewpoints

namespace mirlec::viewpoints {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// The view cones a window can have, in whole degrees.
constexpr double kSmallestViewCone = 1.0;
constexpr double kLargestViewCone = 179.0;

// A missing field of 0 rounds below 1 and gives an empty result. π/3 gives 60, and π rounds to
// 180, which is out of range.
std::optional<double> WholeDegreeViewCone(double fieldOfView) {
    const double degrees = fieldOfView * kDegreesPerRadian;
    // Compared as doubles: a value that is not a number, or far out, never becomes an integer.
    if (!std::isfinite(degrees)) return std::nullopt;
    const double whole = std::round(degrees);
    if (!(whole >= kSmallestViewCone && whole <= kLargestViewCone)) return std::nullopt;
    return whole;
}

// Callers pass only vectors whose length they have checked to be positive.
Vector3 Unit(const Vector3& v) {
    return (1.0 / Length(v)) * v;
}

// The signed angle, in degrees, that turns `from` onto `to` about the unit axis `axis` (both
// taken perpendicular to it).
std::optional<double> TurnDegrees(const Vector3& from, const Vector3& to, const Vector3& axis) {
    // Example: from (0,0,1) and to (0,1,0) about axis (1,0,0) give across -1 and along 0, so the
    // result is -90. When both are zero the angle is undefined and the result is empty.
    const double across = Dot(Cross(axis, from), to);
    const double along = Dot(from, to);
    if (!std::isfinite(across) || !std::isfinite(along) || (across == 0.0 && along == 0.0))
        return std::nullopt;
    // Millionths of a degree, rounded to the nearest: -30 stays -30, not -29.999999.
    return std::round(std::atan2(across, along) * kDegreesPerRadian * 1e6) / 1e6;
}

}  // namespace

PerspectiveRestore RestorePerspectiveCamera(const GeoFrame& frame,
                                            const PerspectiveCameraValues& camera,
                                            double azimuthDegrees) {
    PerspectiveRestore restore;
    const Vector3 direction =
        ViewpointToModelDirection(frame, camera.direction.value_or(Vector3{}));
    restore.camera = ViewpointToModelPoint(frame, camera.position.value_or(Vector3{}));
    restore.target = restore.camera + direction;
    restore.viewConeDegrees = WholeDegreeViewCone(camera.fieldOfView.value_or(0.0));

    const Vector3 up = ViewpointToModelDirection(frame, camera.up.value_or(Vector3{}));
    const double length = Length(direction);
    // With no usable direction or up, only camera, target and view cone are returned; the roll
    // stays empty.
    if (!(length > 0.0) || !std::isfinite(length) || !(Length(up) > 0.0)) return restore;
    const Vector3 forward = Unit(direction);

    // The up of the unrolled view, as the window derives it.
    Vector3 unrolled = Cross(Cross(forward, Vector3{0.0, 0.0, 1.0}), forward);
    // A vertical view has no horizontal part to derive an up from, so the azimuth gives it, with
    // the sign set by whether the view looks down or up. Looking down at azimuth 90 gives (0,1,0).
    if (Length(Cross(direction, Vector3{0.0, 0.0, 1.0})) <= kVerticalTolerance * length) {
        const double azimuth = azimuthDegrees / kDegreesPerRadian;
        const double sign = forward.z < 0.0 ? 1.0 : -1.0;
        unrolled = Vector3{sign * std::cos(azimuth), sign * std::sin(azimuth), 0.0};
    }
    restore.rollDegrees = TurnDegrees(unrolled, up, forward);
    return restore;
}

std::optional<ParallelRestore> RestoreParallelCamera(const GeoFrame& frame,
                                                     const OrthogonalCameraValues& camera) {
    const Vector3 direction = ViewpointToModelDirection(frame, camera.direction);
    const Vector3 up = ViewpointToModelDirection(frame, camera.up.value_or(Vector3{}));
    // An up parallel to the direction, or a zero up, makes right zero, and then nothing is
    // restored.
    const Vector3 right = Cross(direction, up);
    const double rightLength = Length(right);
    const double directionLength = Length(direction);
    if (!(rightLength > 0.0) || !std::isfinite(rightLength) || !(directionLength > 0.0) ||
        !std::isfinite(directionLength))
        return std::nullopt;

    ParallelRestore restore;
    restore.towardViewer = (-1.0 / directionLength) * direction;
    restore.right = (1.0 / rightLength) * right;
    // right is a unit vector perpendicular to the direction, so this up is a unit vector and the
    // three axes are orthonormal.
    restore.up = Cross(restore.right, (1.0 / directionLength) * direction);
    restore.centre = ViewpointToModelPoint(frame, camera.position.value_or(Vector3{}));
    if (!IsFinite(restore.centre)) return std::nullopt;

    // Restore inverts capture: capture turns window scale w into N/(2w), and restore turns that
    // back into N/(2 · N/(2w)) = w.
    const double shown = camera.viewToWorldScale.value_or(0.0) != 0.0
                             ? camera.viewToWorldScale.value_or(0.0)
                             : camera.height.value_or(0.0);
    if (shown > 0.0 && std::isfinite(shown)) {
        restore.windowScale = Divide(kOrthogonalScaleNumerator, 2.0 * shown);
        // Only a positive window scale is kept.
        if (restore.windowScale && !(*restore.windowScale > 0.0)) restore.windowScale.reset();
    }
    return restore;
}

}  // namespace mirlec::viewpoints

namespace mirlec::viewpoints {

// Example: right (1,0,0), up (0,1,0), a centre offset of (2,3,0), scale 10 and half sizes 400 and
// 300 give offsets (380, -330).
WindowOffsets ParallelWindowOffsets(const ParallelRestore& restore, const Vector3& viewOrigin,
                                    double scale, double halfWidth, double halfHeight) {
    const Vector3 shown = restore.centre - viewOrigin;
    return {halfWidth - scale * Dot(restore.right, shown),
            -halfHeight - scale * Dot(restore.up, shown)};
}

}  // namespace mirlec::viewpoints
