#pragma once

#include "ACAPI/APIGeometry.hpp"

namespace vhost {

// The floor plan window of the in-memory project: its zoom box (in view coordinates) and its
// rotation. It fills the main frame's work area (see ACAPI/PlanView.hpp). Main thread only.
class PlanWindow {
public:
    const API_Box& GetZoomBox() const { return box_; }
    // False (nothing changes) unless xMin < xMax and yMin < yMax.
    bool SetZoomBox(const API_Box& box);
    // The view's rotation, radians counter-clockwise (model to view).
    double GetAngle() const { return angle_; }
    void SetAngle(double angle) { angle_ = angle; }
    API_Tranmat GetTranmat() const;

    // The window's size in pixels: the frame's work area times the integer part of its scale.
    Int32 GetPixelWidth() const;
    Int32 GetPixelHeight() const;
    // False when the zoom box or the window has no width.
    bool PixelToModel(double h, double v, API_Coord* coord) const;
    // The model point's view coordinates.
    API_Coord ModelToView(const API_Coord& model) const;

private:
    API_Box box_{-20.0, -12.0, 20.0, 12.0};
    double angle_ = 0.0;
};

}  // namespace vhost
