#pragma once

#include "GSRoot/Definitions.hpp"

// Switches the host's keyboard shortcuts off and on (for example while a page takes the
// keyboard). Recorded on the "dg.hotkeys" channel as "disable 0x8000" / "enable 0x8000";
// vhost::ui::HotKeysEnabled() tells the current state.
void DGDisableHotKeys(Int32 flags);
void DGEnableHotKeys(Int32 flags);
