#pragma once

// Page handlers: the cancel and close buttons of the dialogs. Each but "viewpointDialogCancel"
// closes its window through the installed window manager (nothing happens when none is
// installed).

namespace mirlec::services::WebIncommingInteractions {

// "editDialogCancel": drops the edited images, then closes "Edit Multiple Issues" during a
// multiple edit, else "Edit Issue"; true.
bool EditDialogCancel();

// "viewpointDialogCancel": true, and nothing changes: "Viewpoints" is a palette with a close
// control of its own.
bool ViewpointDialogCancel();

// "exp_CancelDialog": closes "Export"; true.
bool ExpCancelDialog();

// "exp_testBool": the export page's probe; true.
bool ExpTestBool();

// "exp_CloseExportStatus": closes "Export Overview"; the page gets an empty value.
void ExpCloseExportStatus();

// "crt_views_cancelDialog": closes "Create from views"; true.
bool CrtViewsCancelDialog();

}  // namespace mirlec::services::WebIncommingInteractions
