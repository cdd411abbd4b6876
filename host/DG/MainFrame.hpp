#pragma once

#include "GSRoot/Definitions.hpp"

namespace DG {

// Assumed: the main frame window.
// A rectangle in screen pixels; right and bottom are exclusive.
class Rect {
public:
    Rect() = default;
    Rect(Int32 left, Int32 top, Int32 right, Int32 bottom)
        : left_(left), top_(top), right_(right), bottom_(bottom) {}
    Int32 GetLeft() const { return left_; }
    Int32 GetTop() const { return top_; }
    Int32 GetRight() const { return right_; }
    Int32 GetBottom() const { return bottom_; }
    Int32 GetWidth() const { return right_ - left_; }
    Int32 GetHeight() const { return bottom_ - top_; }
    bool operator==(const Rect&) const = default;

private:
    Int32 left_ = 0;
    Int32 top_ = 0;
    Int32 right_ = 0;
    Int32 bottom_ = 0;
};

// The host application's main frame window. This host has one screen; tests and devhost set
// its scale factor and work area. Defaults: scale 1, work area (0, 0, 1920, 1040).
class FrameWindow {
public:
    double GetScaleFactor() const { return scaleFactor_; }
    // The work area of the screen: without task bars and docks. `ofFrameScreen` asks for the
    // screen that shows the frame, which is the only screen here.
    Rect GetWorkAreaRect(bool ofFrameScreen) const;
    // Brings the frame in front of other applications' windows; recorded on the "dg.frame"
    // channel.
    void BringToForeground();

    // --- the host's side ---
    void SetScaleFactor(double factor) { scaleFactor_ = factor; }
    void SetWorkAreaRect(const Rect& rect) { workArea_ = rect; }
    UInt32 GetBringToForegroundCount() const { return foregroundCount_; }
    void ResetForHost();

private:
    double scaleFactor_ = 1.0;
    Rect workArea_{0, 0, 1920, 1040};
    UInt32 foregroundCount_ = 0;
};

class Application {
public:
    // Assumed: the main frame window.
    FrameWindow& GetMainFrame() { return mainFrame_; }

private:
    FrameWindow mainFrame_;
};

// Assumed: the main frame window.
// The host application.
Application& GetApplication();

}  // namespace DG
