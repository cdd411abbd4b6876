#pragma once

#include <memory>
#include <optional>

#include "DG/Dialog.hpp"

namespace DG {

// A modal dialog: Invoke shows it and runs a nested loop of the host's event loop on the main
// thread (posted tasks and page calls keep running inside it) until a close request arrives.
//
// Stall guard: when no close request arrives within the stall time-out (10 s, or
// VESSIK_HOST_STALL_MS, or vhost::ui::SetModalStallTimeout), the loop ends as if closed with
// Cancel, the record is marked stalled, and "<title>" goes to the "dg.stall" channel and a
// "stall: ..." entry to the debug channel, so a test fails instead of hanging.
class ModalDialog : public Dialog {
public:
    // Assumed: the browser dialog's close request.
    enum ModalResponse { Accept = 1, Cancel = 2 };

    ModalDialog(GSResModule module, GSResID resourceId, GSResModule iconModule);
    ~ModalDialog() override;

    // Opens the dialog (observers hear PanelOpened), runs the nested loop until the close
    // request, closes it (PanelClosed) and answers whether it closed with Accept. A dialog that
    // is running already, or a call off the main thread, answers false at once.
    bool Invoke();
    // Asks the running loop to end with the response after the current task; the first request
    // wins. A request made before Invoke ends the loop as soon as the dialog has opened.
    void PostCloseRequest(ModalResponse response);

    bool IsModalRunning() const { return GetRecord().modalRunning; }

protected:
    void CloseAccepted() override;

private:
    struct LoopState {
        std::optional<ModalResponse> closeRequest;
        bool destroyed = false;
    };

    std::shared_ptr<LoopState> loop_ = std::make_shared<LoopState>();
};

}  // namespace DG
