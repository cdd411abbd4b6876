/*
 * Finds a live window by its position among the matching windows, counting from the newest live
 * window back to the oldest.
 */
#include "DG/DialogLookup.hpp"

#include <vector>

#include "DG/Dialog.hpp"
#include "DG/detail/HostUi.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"

namespace {

// Maps a record's kind to its bit so that it can be tested against the caller's kind mask; an
// unlisted kind gives 0 and never matches.
short KindOf(const DG::PanelRecord& record) {
    switch (record.kind) {
        case DG::PanelKind::Palette:
            return DG_KIND_PALETTE;
        case DG::PanelKind::ModalDialog:
            return DG_KIND_MODAL;
        case DG::PanelKind::ModelessDialog:
            return DG_KIND_MODELESS;
    }
    return 0;
}

}  // namespace

short DGGetDialogId(short, short position, short kind) {
    if (!vhost::IsMainThread()) {
        vhost::Record(vhost::channel::Debug, "off-main-thread call: DGGetDialogId");
        return 0;
    }
    // This host keeps no z-order: the newest visible window is the frontmost.
    const std::vector<DG::Dialog*> windows = vhost::ui::LiveWindows();
    // DG_TOP_WINDOW means the first match; any other position below 1 finds nothing.
    short wanted = position == DG_TOP_WINDOW ? 1 : position;
    if (wanted < 1) return 0;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const DG::PanelRecord& record = (*it)->GetRecord();
        // With kind DG_KIND_PALETTE | DG_KIND_MODAL (6), modeless dialogs are skipped.
        if ((KindOf(record) & kind) == 0) continue;
        // A running modal dialog counts even when it is not marked visible.
        if (!record.visible && !record.modalRunning) continue;
        if (--wanted == 0) return record.id;
    }
    return 0;
}
