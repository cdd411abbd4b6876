#pragma once

#include "DG/ModelessBase.hpp"

namespace DG {

// A modeless dialog of the host or an add-on (for example a window of the host's own UI).
class ModelessDialog : public ModelessBase {
public:
    ModelessDialog(GSResModule module, GSResID resourceId, GSResModule iconModule);
};

}  // namespace DG
