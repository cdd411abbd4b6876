#include "DG/Palette.hpp"

namespace DG {

// The Guid is stored in the panel record, where GetGuid reads it.
Palette::Palette(GSResModule module, GSResID resourceId, GSResModule /*iconModule*/,
                 const GS::Guid& guid)
    : ModelessBase(PanelKind::Palette, module, resourceId, guid) {}

}  // namespace DG
