/*
 * Holds a 3D window's view: either a perspective camera (eye, target, view cone, roll, azimuth) or
 * a parallel view (centre, right/up/forward axes, shown height), plus its pixel size and cut
 * planes. GetViewFrame turns either kind into one frame of origin, axes and pixels per unit, and
 * GetProjection and GetCamera build their records from that frame. SetProjection and SetWindowInfo
 * go the other way: they check every value before SetPerspective or SetParallel change anything,
 * so a rejected record leaves the window unchanged.
 */
#include "Host/detail/Window3D.hpp"

#include <cmath>
#include <numbers>

namespace vhost {

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;

double DotProduct(const Vector3D& a, const Vector3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3D Minus(const Coord3D& a, const Coord3D& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3D Scaled(const Vector3D& v, double k) {
    return {v.x * k, v.y * k, v.z * k};
}

// A zero-length vector is returned as is instead of being divided by zero.
Vector3D Normalised(const Vector3D& v) {
    const double length = Geometry::LenVector3D(v);
    return length > 0.0 ? Scaled(v, 1.0 / length) : v;
}

// Writes one row of a 3x4 world-to-view matrix: the axis, then -axis·origin, so the origin maps to
// 0 along that axis. Example: axis (1,0,0) and origin (5,2,0) give the row (1,0,0,-5).
void SetRow(API_Tranmat& m, int row, const Vector3D& axis, const Coord3D& origin) {
    m.tmx[4 * row + 0] = axis.x;
    m.tmx[4 * row + 1] = axis.y;
    m.tmx[4 * row + 2] = axis.z;
    m.tmx[4 * row + 3] = -DotProduct(axis, origin);
}

}  // namespace

Window3D::Window3D() = default;

bool Window3D::SetSize(Int32 width, Int32 height) {
    // Both sides must lie in 1..4096 pixels; on failure the old size stays.
    if (width < 1 || height < 1 || width > 4096 || height > 4096) return false;
    width_ = width;
    height_ = height;
    return true;
}

bool Window3D::SetPerspective(const Coord3D& eye, const Coord3D& target, double viewCone,
                              double roll) {
    const Vector3D d = Minus(target, eye);
    // Rejects an eye equal to the target, a view cone outside the open range 0..180 degrees (NaN
    // fails the comparison too) and a non-finite roll, before any field changes.
    if (Geometry::LenVector3D(d) == 0.0 || !(viewCone > 0.0 && viewCone < 180.0) ||
        !std::isfinite(roll)) {
        return false;
    }
    perspective_ = true;
    eye_ = eye;
    target_ = target;
    viewCone_ = viewCone;
    roll_ = roll;
    // The azimuth (degrees in plan from +x) is only updated when the direction has a plan part. A
    // vertical view keeps the previous azimuth, which GetViewFrame uses to orient it. Example: d =
    // (0,1,-1) gives 90.
    if (std::hypot(d.x, d.y) > 1e-9 * Geometry::LenVector3D(d)) {
        azimuth_ = std::atan2(d.y, d.x) / DegToRad;
    }
    return true;
}

bool Window3D::SetParallel(const Coord3D& centre, const Vector3D& direction, const Vector3D& up,
                           double height, API_AxonoProjectionTypeID kind) {
    if (Geometry::LenVector3D(direction) == 0.0 || !(height > 0.0) || !std::isfinite(height)) {
        return false;
    }
    const Vector3D forward = Normalised(direction);
    const Vector3D side = Geometry::MulvVectors3D(forward, up);
    // A near-zero cross product means up is parallel to the view direction, which fixes no window
    // orientation, so the call fails.
    if (Geometry::LenVector3D(side) < 1e-12 * std::max(1.0, Geometry::LenVector3D(up))) {
        return false;
    }
    perspective_ = false;
    axonoKind_ = kind;
    centre_ = centre;
    forward_ = forward;
    right_ = Normalised(side);
    // Up is rebuilt as right × forward, so the three axes are orthonormal even when the given up
    // was not perpendicular to the direction.
    up_ = Geometry::MulvVectors3D(right_, forward_);
    viewHeight_ = height;
    return true;
}

ViewFrame Window3D::GetViewFrame() const {
    ViewFrame frame;
    frame.perspective = perspective_;
    frame.width = width_;
    frame.height = height_;
    if (!perspective_) {
        frame.origin = centre_;
        frame.right = right_;
        frame.up = up_;
        frame.forward = forward_;
        // Window height in pixels over the shown model height: 800 px showing 20 units gives 40.
        frame.pixelsPerUnit = height_ / viewHeight_;
        return frame;
    }
    const Vector3D f = Normalised(Minus(target_, eye_));
    Vector3D unrolled;
    if (std::hypot(f.x, f.y) > 1e-9) {
        // Without roll, window up is (f × z) × f, the part of world z perpendicular to f. Example:
        // f = (1,0,0) gives f × z = (0,-1,0), then up = (0,0,1).
        unrolled = Normalised(Geometry::MulvVectors3D(Geometry::MulvVectors3D(f, {0, 0, 1}), f));
    } else {
        // Straight down: up in the window is the plan direction of the azimuth; straight up: its
        // opposite (the limits of the tilted views on either side).
        const double sign = f.z < 0.0 ? 1.0 : -1.0;
        unrolled = {sign * std::cos(azimuth_ * DegToRad), sign * std::sin(azimuth_ * DegToRad), 0};
    }
    const double r = roll_ * DegToRad;
    const Vector3D side = Geometry::MulvVectors3D(f, unrolled);
    // Roll turns the unrolled up about f toward side = f × unrolled: up = cos r·unrolled + sin
    // r·side.
    const Vector3D up = Normalised({std::cos(r) * unrolled.x + std::sin(r) * side.x,
                                    std::cos(r) * unrolled.y + std::sin(r) * side.y,
                                    std::cos(r) * unrolled.z + std::sin(r) * side.z});
    frame.origin = eye_;
    frame.forward = f;
    frame.up = up;
    frame.right = Geometry::MulvVectors3D(f, up);
    // Focal length in pixels, so the cone spans the window height: 600 px high with a 90° cone
    // gives 300.
    frame.pixelsPerUnit = (height_ * 0.5) / std::tan(viewCone_ * 0.5 * DegToRad);
    return frame;
}

API_3DProjectionInfo Window3D::GetProjection() const {
    API_3DProjectionInfo info{};
    info.isPersp = perspective_;
    const ViewFrame frame = GetViewFrame();
    SetRow(info.axono.tranmat, 0, frame.right, frame.origin);
    SetRow(info.axono.tranmat, 1, frame.up, frame.origin);
    // The third row uses -forward, so points in front of the view get negative view z.
    SetRow(info.axono.tranmat, 2, Scaled(frame.forward, -1.0), frame.origin);
    info.axono.projMod = perspective_ ? API_CustomAxono : axonoKind_;
    if (perspective_) {
        info.persp.pos = {eye_.x, eye_.y};
        info.persp.cameraZ = eye_.z;
        info.persp.target = {target_.x, target_.y};
        info.persp.targetZ = target_.z;
        info.persp.viewCone = viewCone_;
        info.persp.rollAngle = roll_;
        info.persp.azimuth = azimuth_;
        info.persp.distance = Geometry::LenVector3D(Minus(target_, eye_));
    }
    return info;
}

bool Window3D::SetProjection(const API_3DProjectionInfo& projection) {
    if (projection.isPersp) {
        const API_PerspPars& p = projection.persp;
        for (double v : {p.pos.x, p.pos.y, p.cameraZ, p.target.x, p.target.y, p.targetZ, p.viewCone,
                         p.rollAngle}) {
            if (!std::isfinite(v)) return false;
        }
        const Coord3D eye{p.pos.x, p.pos.y, p.cameraZ};
        const Coord3D target{p.target.x, p.target.y, p.targetZ};
        // The azimuth is written before SetPerspective checks the record; restoring it on failure
        // keeps a rejected record from changing anything.
        const double savedAzimuth = azimuth_;
        const Vector3D d = Minus(target, eye);
        // A vertical view takes its plan direction from the record.
        if (std::hypot(d.x, d.y) <= 1e-9 * Geometry::LenVector3D(d) && std::isfinite(p.azimuth)) {
            azimuth_ = p.azimuth;
        }
        if (!SetPerspective(eye, target, p.viewCone, p.rollAngle)) {
            azimuth_ = savedAzimuth;
            return false;
        }
        return true;
    }
    const double* m = projection.axono.tranmat.tmx;
    for (int i = 0; i < 12; ++i) {
        if (!std::isfinite(m[i])) return false;
    }
    const Vector3D row0{m[0], m[1], m[2]};
    const Vector3D row1{m[4], m[5], m[6]};
    const Vector3D row2{m[8], m[9], m[10]};
    // The view origin p solves row_i . p + t_i = 0 (Cramer's rule).
    Coord3D origin{};
    const double t[3] = {-m[3], -m[7], -m[11]};
    // With all translations zero the origin stays at the world origin and the determinant is not
    // checked.
    if (t[0] != 0.0 || t[1] != 0.0 || t[2] != 0.0) {
        const double det = DotProduct(row0, Geometry::MulvVectors3D(row1, row2));
        // The negated comparison also rejects a NaN determinant; a near-singular matrix gives no
        // single origin.
        if (!(std::fabs(det) > 1e-12)) return false;
        const Vector3D c0 = Geometry::MulvVectors3D(row1, row2);
        const Vector3D c1 = Geometry::MulvVectors3D(row2, row0);
        const Vector3D c2 = Geometry::MulvVectors3D(row0, row1);
        origin = {(t[0] * c0.x + t[1] * c1.x + t[2] * c2.x) / det,
                  (t[0] * c0.y + t[1] * c1.y + t[2] * c2.y) / det,
                  (t[0] * c0.z + t[1] * c1.z + t[2] * c2.z) / det};
    }
    // The direction is -row2, matching GetProjection's third row. The matrix carries no zoom, so
    // the current shown height is kept.
    return SetParallel(origin, Scaled(row2, -1.0), row1, viewHeight_, projection.axono.projMod);
}

bool Window3D::SetWindowInfo(const API_3DWindowInfo& info) {
    if (info.hSize < 1 || info.vSize < 1 || info.hSize > 4096 || info.vSize > 4096) return false;
    // Offsets are only read and applied when the Centred flag is clear.
    const bool offsets = (info.flags & API_3DWindow_Centred) == 0;
    if (info.applyScale &&
        !(info.hScale > 0.0 && std::isfinite(info.hScale) && info.hScale == info.vScale)) {
        return false;
    }
    if (offsets && !(std::isfinite(info.xOffset) && std::isfinite(info.yOffset))) return false;
    width_ = info.hSize;
    height_ = info.vSize;
    // A perspective takes only the new size; scale and offsets apply to parallel views.
    if (perspective_) return true;
    // Inverse of GetWindowInfo's scale = ParallelZoomConstant / (2·shown height).
    if (info.applyScale) viewHeight_ = ParallelZoomConstant / (2.0 * info.hScale);
    if (offsets) {
        const double scale = ParallelZoomConstant / (2.0 * viewHeight_);
        // The centred offsets (width/2, -height/2) that GetWindowInfo reports move nothing; each
        // pixel of difference moves the centre 1/scale units. Example: width 800, xOffset 300 and
        // scale 10 shift it 10 units along right.
        const double alongRight = (width_ / 2.0 - info.xOffset) / scale;
        const double alongUp = (-height_ / 2.0 - info.yOffset) / scale;
        centre_ = {centre_.x + alongRight * right_.x + alongUp * up_.x,
                   centre_.y + alongRight * right_.y + alongUp * up_.y,
                   centre_.z + alongRight * right_.z + alongUp * up_.z};
    }
    return true;
}

API_3DWindowInfo Window3D::GetWindowInfo() const {
    API_3DWindowInfo info{};
    info.hSize = width_;
    info.vSize = height_;
    info.xOffset = width_ / 2.0;
    info.yOffset = -height_ / 2.0;
    info.flags = API_3DWindow_Centred;
    // A perspective's zoom is that of the parallel view showing the same height at the target.
    const double shownHeight = perspective_ ? 2.0 * Geometry::LenVector3D(Minus(target_, eye_)) *
                                                  std::tan(viewCone_ * 0.5 * DegToRad)
                                            : viewHeight_;
    info.hScale = info.vScale = ParallelZoomConstant / (2.0 * shownHeight);
    return info;
}

Modeler::Camera Window3D::GetCamera() const {
    const ViewFrame frame = GetViewFrame();
    const Modeler::DrawRect rect{0, 0, width_, height_};
    // The same pixels per unit on both axes, with the view centre at pixel (width/2, -height/2).
    return Modeler::Camera(rect, frame.pixelsPerUnit, frame.pixelsPerUnit, width_ * 0.5,
                           -height_ * 0.5, frame.origin, frame.forward, perspective_);
}

void Window3D::SetCutPlanes(bool on, const std::vector<Geometry::PlaneEq>& planes) {
    cutPlanesOn_ = on;
    cutPlanes_ = planes;
}

std::vector<Geometry::PlaneEq> Window3D::ActiveCutPlanes() const {
    // With cut planes off an empty list is returned, while the stored planes are kept.
    return cutPlanesOn_ ? cutPlanes_ : std::vector<Geometry::PlaneEq>();
}

}  // namespace vhost
