/*
 * Implements the one application object and its main frame, whose settings are plain fields that
 * the host sets and reads back.
 */
#include "DG/MainFrame.hpp"

#include "DG/detail/HostUi.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"

namespace DG {

Rect FrameWindow::GetWorkAreaRect(bool /*ofFrameScreen*/) const {
    return workArea_;
}

void FrameWindow::BringToForeground() {
    // A refused call neither counts nor records anything.
    if (vhost::EnterOperation("DG::FrameWindow::BringToForeground") != NoError) return;
    ++foregroundCount_;
    vhost::Record(vhost::ui::channel::Frame, "bring to foreground");
}

// Assigns a default-built frame: scale 1, the default work area and a zero count.
void FrameWindow::ResetForHost() {
    *this = FrameWindow();
}

Application& GetApplication() {
    static Application application;
    return application;
}

}  // namespace DG
