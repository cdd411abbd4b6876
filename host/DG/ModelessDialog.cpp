/*
 * A modeless dialog kind with no identity of its own: null Guid.
 */
#include "DG/ModelessDialog.hpp"

namespace DG {

ModelessDialog::ModelessDialog(GSResModule module, GSResID resourceId, GSResModule /*iconModule*/)
    : ModelessBase(PanelKind::ModelessDialog, module, resourceId, GS::NULLGuid) {}

}  // namespace DG
