/*
 * Runs a modal dialog's nested loop and ends it on a close request, on a stall time-out or when
 * the dialog is destroyed inside it. The shared LoopState links the loop and the object. Invoke
 * and PostCloseRequest both act on its closeRequest, and the destructor sets its destroyed flag.
 */
#include "DG/ModalDialog.hpp"

#include <string>

#include "DG/detail/HostUi.hpp"
#include "DG/detail/UiRegistry.hpp"
#include "Host/detail/EventLoop.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"

namespace DG {

// Only palettes carry an identity, so a modal dialog passes the null Guid.
ModalDialog::ModalDialog(GSResModule module, GSResID resourceId, GSResModule /*iconModule*/)
    : Dialog(PanelKind::ModalDialog, module, resourceId, GS::NULLGuid) {}

ModalDialog::~ModalDialog() {
    // Destroyed from inside its own loop: end that loop without touching this object again.
    vhost::ui::detail::PopModal(this);
    loop_->destroyed = true;
    // Any stored request makes the RunUntil condition true, so the loop ends. Cancel is used only
    // if no request came first.
    if (!loop_->closeRequest) loop_->closeRequest = Cancel;
}

bool ModalDialog::Invoke() {
    if (vhost::EnterOperation("DG::ModalDialog::Invoke") != NoError) return false;
    // Nested Invoke on the same dialog is rejected and logged, not queued.
    if (IsModalRunning()) {
        vhost::Record(vhost::channel::Debug,
                      "modal dialog invoked while running: " + GetTitle().ToUtf8());
        return false;
    }
    // This copy keeps LoopState alive even if the dialog is deleted inside the loop.
    const std::shared_ptr<LoopState> state = loop_;
    PanelRecord& record = MutableRecord();
    record.visible = true;
    record.modalRunning = true;
    // Clears the mark left by an earlier stalled Invoke.
    record.stalled = false;
    AddEvent("open");
    vhost::ui::detail::PushModal(this);

    const PanelOpenEvent openEvent(this);
    NotifyObservers([&](PanelObserver& o) { o.PanelOpened(openEvent); });
    // Observers run first, then hooks, both before the loop starts.
    vhost::ui::detail::RunModalOpenedHooks(*this);

    const auto timeout = vhost::ui::GetModalStallTimeout();
    const bool closed =
        vhost::MainLoop()->RunUntil([&state] { return state->closeRequest.has_value(); }, timeout);
    // The dialog is gone, so this returns without touching any member.
    if (state->destroyed) return false;

    vhost::ui::detail::PopModal(this);
    if (!closed) {
        record.stalled = true;
        AddEvent("stall");
        vhost::Record(vhost::ui::channel::Stall, GetTitle().ToUtf8());
        vhost::Record(vhost::channel::Debug, "stall: modal dialog \"" + GetTitle().ToUtf8() +
                                                 "\" had no close request after " +
                                                 std::to_string(timeout.count()) + " ms");
    }
    // For example, a posted Accept gives Accept and true. A stall gives Cancel and false.
    const ModalResponse response = closed ? *state->closeRequest : Cancel;
    // Without this reset, a stale request would end the next Invoke's loop at once.
    state->closeRequest.reset();
    record.modalRunning = false;
    record.visible = false;
    record.modalResult = response;
    // Records "close 1" for Accept and "close 2" for Cancel.
    AddEvent("close " + std::to_string(static_cast<int>(response)));

    const PanelCloseEvent closeEvent(this, response == Accept);
    NotifyObservers([&](PanelObserver& o) { o.PanelClosed(closeEvent); });
    return response == Accept;
}

void ModalDialog::PostCloseRequest(ModalResponse response) {
    if (vhost::EnterOperation("DG::ModalDialog::PostCloseRequest") != NoError) return;
    // Every request is logged, even ones that are ignored. Accept then Cancel logs both, but
    // Accept wins.
    AddEvent("close request " + std::to_string(static_cast<int>(response)));
    if (!loop_->closeRequest) loop_->closeRequest = response;
}

void ModalDialog::CloseAccepted() {
    // Closing with the close control counts as Cancel.
    PostCloseRequest(Cancel);
}

}  // namespace DG
