#include "Host/Window3D.hpp"

#include <cmath>
#include <numbers>

namespace vhost {

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;

double Dot(const Vector3D& a, const Vector3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3D Minus(const Coord3D& a, const Coord3D& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3D Scaled(const Vector3D& v, double k) {
    return {v.x * k, v.y * k, v.z * k};
}

Vector3D Normalised(const Vector3D& v) {
    const double length = Geometry::LenVector3D(v);
    return length > 0.0 ? Scaled(v, 1.0 / length) : v;
}

void SetRow(API_Tranmat& m, int row, const Vector3D& axis, const Coord3D& origin) {
    m.tmx[4 * row + 0] = axis.x;
    m.tmx[4 * row + 1] = axis.y;
    m.tmx[4 * row + 2] = axis.z;
    m.tmx[4 * row + 3] = -Dot(axis, origin);
}

}  // namespace

Window3D::Window3D() = default;

bool Window3D::SetSize(Int32 width, Int32 height) {
    if (width < 1 || height < 1 || width > 4096 || height > 4096) return false;
    width_ = width;
    height_ = height;
    return true;
}

bool Window3D::SetPerspective(const Coord3D& eye, const Coord3D& target, double viewCone,
                              double roll) {
    const Vector3D d = Minus(target, eye);
    if (Geometry::LenVector3D(d) == 0.0 || !(viewCone > 0.0 && viewCone < 180.0) ||
        !std::isfinite(roll)) {
        return false;
    }
    perspective_ = true;
    eye_ = eye;
    target_ = target;
    viewCone_ = viewCone;
    roll_ = roll;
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
    if (Geometry::LenVector3D(side) < 1e-12 * std::max(1.0, Geometry::LenVector3D(up))) {
        return false;
    }
    perspective_ = false;
    axonoKind_ = kind;
    centre_ = centre;
    forward_ = forward;
    right_ = Normalised(side);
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
        frame.pixelsPerUnit = height_ / viewHeight_;
        return frame;
    }
    const Vector3D f = Normalised(Minus(target_, eye_));
    Vector3D unrolled;
    if (std::hypot(f.x, f.y) > 1e-9) {
        unrolled = Normalised(Geometry::MulvVectors3D(Geometry::MulvVectors3D(f, {0, 0, 1}), f));
    } else {
        // Straight down: up in the window is the plan direction of the azimuth; straight up: its
        // opposite (the limits of the tilted views on either side).
        const double sign = f.z < 0.0 ? 1.0 : -1.0;
        unrolled = {sign * std::cos(azimuth_ * DegToRad), sign * std::sin(azimuth_ * DegToRad), 0};
    }
    const double r = roll_ * DegToRad;
    const Vector3D side = Geometry::MulvVectors3D(f, unrolled);
    const Vector3D up = Normalised({std::cos(r) * unrolled.x + std::sin(r) * side.x,
                                    std::cos(r) * unrolled.y + std::sin(r) * side.y,
                                    std::cos(r) * unrolled.z + std::sin(r) * side.z});
    frame.origin = eye_;
    frame.forward = f;
    frame.up = up;
    frame.right = Geometry::MulvVectors3D(f, up);
    frame.pixelsPerUnit = (height_ * 0.5) / std::tan(viewCone_ * 0.5 * DegToRad);
    return frame;
}

API_3DProjectionInfo Window3D::GetProjection() const {
    API_3DProjectionInfo info{};
    info.isPersp = perspective_;
    const ViewFrame frame = GetViewFrame();
    SetRow(info.axono.tranmat, 0, frame.right, frame.origin);
    SetRow(info.axono.tranmat, 1, frame.up, frame.origin);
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

API_3DWindowInfo Window3D::GetWindowInfo() const {
    API_3DWindowInfo info{};
    info.hSize = width_;
    info.vSize = height_;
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
    return Modeler::Camera(rect, frame.pixelsPerUnit, frame.pixelsPerUnit, width_ * 0.5,
                           -height_ * 0.5, frame.origin, frame.forward, perspective_);
}

void Window3D::SetCutPlanes(bool on, const std::vector<Geometry::PlaneEq>& planes) {
    cutPlanesOn_ = on;
    cutPlanes_ = planes;
}

std::vector<Geometry::PlaneEq> Window3D::ActiveCutPlanes() const {
    return cutPlanesOn_ ? cutPlanes_ : std::vector<Geometry::PlaneEq>();
}

}  // namespace vhost
