#pragma once

#include "DG/Dialog.hpp"

namespace DG {

// A window that stays on screen beside the host's own: shown and hidden, never modal.
class ModelessBase : public Dialog {
public:
    // Shows the window (a visible one stays as it is). `refDialogId` names the window to show it
    // next to; this host only records it.
    void Show(short refDialogId);
    void Hide();
    bool IsVisible() const { return GetRecord().visible; }

    void Activate();

    // Assumed: palettes.
    void BringToFront();

    // The window starts taking the host's events (page calls are not held back here).
    void BeginEventProcessing();

    // Assumed: palettes.
    void EndEventProcessing();

protected:
    using Dialog::Dialog;

    // An accepted close request hides the window; the object stays with its owner.
    void CloseAccepted() override;
};

}  // namespace DG
