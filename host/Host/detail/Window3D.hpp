#pragma once

#include <vector>

#include "ACAPI/View3D.hpp"
#include "Geometry/Geometry.hpp"
#include "Modeler/Sight.hpp"

namespace vhost {

// How the 3D window maps model space onto its pixels: a camera frame (unit right, up and forward
// axes) and either a perspective from the eye or a parallel view along forward. Pixels count
// from the window's top left corner, x to the right, y down.
struct ViewFrame {
    bool perspective = true;
    Coord3D origin{};  // the eye (perspective) or the view axis point at the window's centre
    Vector3D right{1.0, 0.0, 0.0};
    Vector3D up{0.0, 0.0, 1.0};
    Vector3D forward{0.0, 1.0, 0.0};
    double pixelsPerUnit = 1.0;  // at distance 1 from the eye for a perspective
    Int32 width = 0;
    Int32 height = 0;
};

// The 3D window of the in-memory project: its size, its projection (a perspective or a parallel
// projection) and its cutting planes. Main thread only.
class Window3D {
public:
    Window3D();

    Int32 GetWidth() const { return width_; }
    Int32 GetHeight() const { return height_; }
    // False (nothing changes) unless both are 1 to 4096.
    bool SetSize(Int32 width, Int32 height);

    bool IsPerspective() const { return perspective_; }
    // A perspective from eye to target; viewCone is the vertical angle of view and roll the turn
    // about the view direction, both degrees (see API_PerspPars). False (nothing changes) when
    // eye and target coincide or the cone is not between 0 and 180. A view straight up or down
    // keeps the azimuth it had: the plan direction that is up in the window before the roll.
    bool SetPerspective(const Coord3D& eye, const Coord3D& target, double viewCone,
                        double roll = 0.0);
    // A parallel projection looking along direction from centre (the model point shown at the
    // window's centre), with up turned into the window's up and height model units shown from
    // the window's bottom to its top. False (nothing changes) for a zero direction, an up
    // parallel to it or a height that is not positive.
    bool SetParallel(const Coord3D& centre, const Vector3D& direction, const Vector3D& up,
                     double height, API_AxonoProjectionTypeID kind = API_CustomAxono);

    // What the C API writes ("CP3D", "CW3D"; ACAPI/View3D.hpp). False (nothing changes) for
    // values that do not make a view.
    bool SetProjection(const API_3DProjectionInfo& projection);
    bool SetWindowInfo(const API_3DWindowInfo& info);

    // What the C API reads (ACAPI/View3D.hpp).
    API_3DProjectionInfo GetProjection() const;
    API_3DWindowInfo GetWindowInfo() const;
    Modeler::Camera GetCamera() const;
    ViewFrame GetViewFrame() const;

    // Cutting planes: the half-space a plane's normal points into is cut away while they are on.
    bool GetCutPlanesOn() const { return cutPlanesOn_; }
    const std::vector<Geometry::PlaneEq>& GetCutPlanes() const { return cutPlanes_; }
    void SetCutPlanes(bool on, const std::vector<Geometry::PlaneEq>& planes);
    // The planes that cut now: none while they are off.
    std::vector<Geometry::PlaneEq> ActiveCutPlanes() const;

private:
    Int32 width_ = 640;
    Int32 height_ = 480;
    bool perspective_ = true;
    Coord3D eye_{-20.0, -25.0, 15.0};
    Coord3D target_{0.0, 0.0, 0.0};
    double viewCone_ = 60.0;
    double roll_ = 0.0;
    double azimuth_ = 90.0;  // degrees
    // Parallel projection.
    API_AxonoProjectionTypeID axonoKind_ = API_CustomAxono;
    Coord3D centre_{};
    Vector3D right_{1.0, 0.0, 0.0};
    Vector3D up_{0.0, 0.0, 1.0};
    Vector3D forward_{0.0, 1.0, 0.0};
    double viewHeight_ = 20.0;
    bool cutPlanesOn_ = false;
    std::vector<Geometry::PlaneEq> cutPlanes_;
};

// The host's drawing constant of parallel zooms (API_3DWindowInfo).
inline constexpr double ParallelZoomConstant = 1023.622047244082;

}  // namespace vhost
