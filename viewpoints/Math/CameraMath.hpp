#pragma once

// The cameras of a viewpoint, computed from what the host's windows report. Inputs are in model
// coordinates; results are in viewpoint coordinates (GeoConversion). A member whose value would
// need a division by zero, or would not be finite, is left out rather than sent as NaN or
// infinity.

#include <cstdint>
#include <optional>

#include "Math/GeoConversion.hpp"
#include "Math/Vector3.hpp"

namespace mirlec::viewpoints {

// The scale numerator both orthogonal cameras use.
inline constexpr double kOrthogonalScaleNumerator = 1023.622047244082;

// The 3D window's perspective projection.
struct PerspectiveView {
    Vector3 camera;  // x, y and the camera height
    Vector3 target;  // x, y and the target height
    double rollDegrees = 0.0;
    double viewConeDegrees = 0.0;
    // The view's own up vector (the projection matrix's second row, roll included). Used only
    // when the view looks straight up or down, where the vertical gives no up vector.
    Vector3 viewUp;
};

struct PerspectiveCameraValues {
    std::optional<Vector3> position;
    std::optional<Vector3> direction;   // from the camera to the target, not normalised
    std::optional<Vector3> up;          // perpendicular to the direction, not normalised
    std::optional<double> fieldOfView;  // radians
};

PerspectiveCameraValues CapturePerspectiveCamera(const GeoFrame& frame,
                                                 const PerspectiveView& view);

// The drawing rectangle, scales and offsets of the 3D sight's camera.
struct SightDrawing {
    double width = 0.0;
    double height = 0.0;
    double scaleX = 0.0;
    double scaleY = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
};

struct PlanePoint {
    double x = 0.0;
    double y = 0.0;
};

// The point, in the sight plane's own frame, that a parallel camera is placed at. A scale that is
// not positive counts as 100.
PlanePoint SightPlanePoint(const SightDrawing& drawing);

// The 3D window's parallel projection.
struct ParallelView {
    Vector3 planeWorldPoint;   // SightPlanePoint carried onto the sight plane, in model coordinates
    Vector3 up;                // the matrix's second row
    Vector3 towardViewer;      // the matrix's third row: from the model towards the viewer
    double windowScale = 0.0;  // the 3D window's first scale value
};

struct OrthogonalCameraValues {
    std::optional<Vector3> position;
    Vector3 direction;
    std::optional<Vector3> up;
    std::optional<double> viewToWorldScale;
    std::optional<double> height;
    std::optional<double> width;
};

OrthogonalCameraValues CaptureParallelCamera(const GeoFrame& frame, const ParallelView& view);

// The floor plan window's visible box in model coordinates.
struct ZoomBox {
    double xMin = 0.0;
    double yMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;
};

struct PixelPoint {
    std::int32_t h = 0;
    std::int32_t v = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// The width in pixels of a picture of the plan: the frame window's work-area width times the
// integer part of its scale factor, kept as the host's 16-bit pixel coordinate.
std::int16_t PlanPictureWidth(std::int32_t workAreaWidth, double scaleFactor);

// The centre of a picture of the zoom box `pictureWidth` pixels wide; none when the picture or
// the box has no width.
std::optional<PixelPoint> PlanCentrePixel(std::int16_t pictureWidth, const ZoomBox& box);

// The floor plan window seen from above.
struct PlanView {
    // The model point (x, y) under PlanCentrePixel; none when it could not be found.
    std::optional<PlanePoint> centre;
    ZoomBox box;
    // The view transformation's t1, t4 and t5: (t1, t5) is where the view's up points.
    double t1 = 0.0;
    double t4 = 0.0;
    double t5 = 1.0;
    double storyLevel = 0.0;
    std::int16_t pictureWidth = 0;
};

OrthogonalCameraValues CapturePlanCamera(const GeoFrame& frame, const PlanView& view);

}  // namespace mirlec::viewpoints

namespace mirlec::viewpoints {

// ---- Restore: the inverse of the captures above. Inputs are a viewpoint's cameras in viewpoint
// coordinates (a member the service left out counts as 0); results are in model coordinates.

// The perspective to give the 3D window.
struct PerspectiveRestore {
    Vector3 camera;
    Vector3 target;  // the camera plus the viewpoint's direction
    // The field of view to the nearest whole degree; none (keep the window's) when it is not a
    // number or gives no view cone between 1 and 179 degrees.
    std::optional<double> viewConeDegrees;
    // The turn of the up vector about the view direction, signed, to the nearest millionth of a
    // degree; none (keep the window's) when the camera gives no direction or no up.
    std::optional<double> rollDegrees;
};

// `azimuthDegrees` is the window's azimuth, which it keeps for a view straight up or down: its
// plan direction is then the up of the unrolled view (looking down; the opposite looking up).
PerspectiveRestore RestorePerspectiveCamera(const GeoFrame& frame,
                                            const PerspectiveCameraValues& camera,
                                            double azimuthDegrees);

// The parallel projection to give the 3D window: the view's own frame and the model point shown
// at the window's centre.
struct ParallelRestore {
    Vector3 centre;
    Vector3 right;         // unit; direction x up
    Vector3 up;            // unit; the viewpoint's up made perpendicular to the direction
    Vector3 towardViewer;  // unit; the reversed direction
    // The 3D window's scale value (what it shows from bottom to top is the viewpoint's
    // ViewToWorldScale, else its Height); none (keep the window's) when neither is a positive
    // number.
    std::optional<double> windowScale;
};

// None when the direction and the up give no frame (either zero, or both along one line).
std::optional<ParallelRestore> RestoreParallelCamera(const GeoFrame& frame,
                                                     const OrthogonalCameraValues& camera);

}  // namespace mirlec::viewpoints

namespace mirlec::viewpoints {

// The 3D window's view offsets, in pixels, that show `restore.centre` at the centre of a window
// whose half width and half height are given, zoomed to `scale` pixels per model unit, for a
// parallel projection whose view origin is `viewOrigin`. The window's centre shows the view plane
// point ((halfWidth - x) / scale) along the view's right and ((-halfHeight - y) / scale) along its
// up from the view origin.
struct WindowOffsets {
    double x = 0.0;
    double y = 0.0;
};

WindowOffsets ParallelWindowOffsets(const ParallelRestore& restore, const Vector3& viewOrigin,
                                    double scale, double halfWidth, double halfHeight);

}  // namespace mirlec::viewpoints
