/*
 * Keeps a window's title and client size in the panel record from MutableRecord, and plays the
 * user's close and resize gestures by notifying the panel's observers. Each public mutator first
 * calls vhost::EnterOperation and does nothing when it reports an error; otherwise it logs an
 * event with AddEvent. ApplyClientSize is the one place that enforces the minimum client size, and
 * SetClientSize, SetMinClientSize and UserResize all go through it. Each dialog is in the
 * live-dialog registry from construction until destruction.
 */
#include "DG/Dialog.hpp"

#include <algorithm>
#include <string>

#include "DG/detail/UiRegistry.hpp"
#include "Host/detail/Host.hpp"

namespace DG {

namespace {

// Formats a size for event text; 640 and 480 give "640x480".
std::string SizeText(short width, short height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

Dialog::Dialog(PanelKind kind, GSResModule module, GSResID resourceId, const GS::Guid& guid)
    : Panel(kind, module, resourceId, guid) {
    // Registering here lets LiveWindows and GetDialogFromId find the dialog; the destructor
    // removes it so that no pointer to a dead dialog stays in the registry.
    vhost::ui::detail::AddLiveDialog(this);
}

Dialog::~Dialog() {
    vhost::ui::detail::RemoveLiveDialog(this);
}

void Dialog::SetTitle(const GS::UniString& title) {
    if (vhost::EnterOperation("DG::Dialog::SetTitle") != NoError) return;
    MutableRecord().title = title;
    AddEvent("title " + title.ToUtf8());
}

void Dialog::ApplyClientSize(short width, short height) {
    PanelRecord& record = MutableRecord();
    // Only a lower bound applies: a width of 100 with a minimum of 200 becomes 200.
    record.clientWidth = std::max(width, record.minClientWidth);
    record.clientHeight = std::max(height, record.minClientHeight);
}

void Dialog::SetClientSize(short width, short height, FixPoint fixPoint, bool /*animate*/) {
    if (vhost::EnterOperation("DG::Dialog::SetClientSize") != NoError) return;
    ApplyClientSize(width, height);
    // The logged size is the size after clamping, and fixPoint appears as its enum number (TopLeft
    // is 1).
    AddEvent("client size " + SizeText(GetClientWidth(), GetClientHeight()) + " fix " +
             std::to_string(static_cast<int>(fixPoint)));
}

void Dialog::SetMinClientSize(short width, short height) {
    if (vhost::EnterOperation("DG::Dialog::SetMinClientSize") != NoError) return;
    PanelRecord& record = MutableRecord();
    // Negative minima are stored as 0.
    record.minClientWidth = std::max<short>(width, 0);
    record.minClientHeight = std::max<short>(height, 0);
    // Reapplying the current size grows it to a larger new minimum; with a client size of 300x200
    // and a new minimum of 400x100, the size becomes 400x200.
    ApplyClientSize(record.clientWidth, record.clientHeight);
    AddEvent("min client size " + SizeText(record.minClientWidth, record.minClientHeight));
}

void Dialog::BeginMoveResizeItems() {
    if (vhost::EnterOperation("DG::Dialog::BeginMoveResizeItems") != NoError) return;
    // A depth counter, so nested Begin/End pairs stay in the batch until the outermost End.
    ++moveResizeDepth_;
    AddEvent("begin move-resize items");
}

void Dialog::EndMoveResizeItems() {
    if (vhost::EnterOperation("DG::Dialog::EndMoveResizeItems") != NoError) return;
    // An End without a matching Begin leaves the depth at 0.
    if (moveResizeDepth_ > 0) --moveResizeDepth_;
    AddEvent("end move-resize items");
}

bool Dialog::UserClose() {
    if (vhost::EnterOperation("DG::Dialog::UserClose") != NoError) return false;
    AddEvent("close request");
    // Observers receive a pointer to this flag and may clear it; its value after every observer
    // has run decides the outcome.
    bool accepted = true;
    const PanelCloseRequestEvent ev(this);
    NotifyObservers([&](PanelObserver& o) { o.PanelCloseRequested(ev, &accepted); });
    if (!accepted) {
        AddEvent("close refused");
        return false;
    }
    // The subclass's action runs only after no refusal.
    CloseAccepted();
    return true;
}

bool Dialog::UserResize(short horizontal, short vertical) {
    if (vhost::EnterOperation("DG::Dialog::UserResize") != NoError) return false;
    const short oldWidth = GetClientWidth();
    const short oldHeight = GetClientHeight();
    // The requested size is the old size plus the drag, truncated to short, and then limited by
    // the minimum.
    ApplyClientSize(static_cast<short>(oldWidth + horizontal),
                    static_cast<short>(oldHeight + vertical));
    // The deltas are measured after clamping; width 300 with minimum 250 and a drag of -100 gives
    // width 250 and dh -50.
    const auto dh = static_cast<short>(GetClientWidth() - oldWidth);
    const auto dv = static_cast<short>(GetClientHeight() - oldHeight);
    // When clamping absorbs the whole drag, there is no event and no notification.
    if (dh == 0 && dv == 0) return false;
    AddEvent("user resize " + SizeText(GetClientWidth(), GetClientHeight()));
    const PanelResizeEvent ev(this, dh, dv);
    // Both notifications carry the same event, PanelResizing first.
    NotifyObservers([&](PanelObserver& o) { o.PanelResizing(ev); });
    NotifyObservers([&](PanelObserver& o) { o.PanelResized(ev); });
    return true;
}

}  // namespace DG
