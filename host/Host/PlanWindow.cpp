/*
 * Maps between plan-window pixels and model coordinates using the zoom box, the window's rotation
 * angle and the main frame's work-area size multiplied by the frame's whole-number scale factor.
 */
#include "Host/detail/PlanWindow.hpp"

#include <cmath>

#include "DG/MainFrame.hpp"
#include "Geometry/Geometry.hpp"

namespace vhost {

namespace {

Int32 FrameScale() {
    const double factor = DG::GetApplication().GetMainFrame().GetScaleFactor();
    // The factor is truncated: 1.5 gives 1, 2.0 gives 2, anything below 1 gives 1.
    return factor >= 1.0 ? static_cast<Int32>(factor) : 1;
}

}  // namespace

bool PlanWindow::SetZoomBox(const API_Box& box) {
    // Empty and inverted boxes are rejected, and the !(a < b) form rejects NaN too.
    if (!(box.xMin < box.xMax) || !(box.yMin < box.yMax)) return false;
    box_ = box;
    return true;
}

API_Tranmat PlanWindow::GetTranmat() const {
    API_Tranmat m{};
    const double c = std::cos(angle_);
    const double s = std::sin(angle_);
    // A rotation by angle_ about the z axis with zero translation, as a row-major 3-by-4 matrix.
    const double values[12] = {c, -s, 0.0, 0.0, s, c, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    for (int i = 0; i < 12; ++i) m.tmx[i] = values[i];
    return m;
}

Int32 PlanWindow::GetPixelWidth() const {
    return DG::GetApplication().GetMainFrame().GetWorkAreaRect(true).GetWidth() * FrameScale();
}

Int32 PlanWindow::GetPixelHeight() const {
    return DG::GetApplication().GetMainFrame().GetWorkAreaRect(true).GetHeight() * FrameScale();
}

bool PlanWindow::PixelToModel(double h, double v, API_Coord* coord) const {
    const Int32 width = GetPixelWidth();
    if (width <= 0 || !(box_.xMax > box_.xMin) || coord == nullptr) return false;
    // The scale comes from the width alone, so both axes share it: a box 10 wide over 1000 pixels
    // gives 0.01, and pixel (500, 200) maps to (5, yMax - 2) before rotation, since v runs
    // downward.
    const double perPixel = (box_.xMax - box_.xMin) / width;
    const Coord view{box_.xMin + h * perPixel, box_.yMax - v * perPixel};
    *coord = Geometry::RotCoord({0.0, 0.0}, view, std::sin(-angle_), std::cos(-angle_));
    return true;
}

API_Coord PlanWindow::ModelToView(const API_Coord& model) const {
    return Geometry::RotCoord({0.0, 0.0}, model, std::sin(angle_), std::cos(angle_));
}

}  // namespace vhost
