/*
 * Both entry points go through SetHotKeys, which checks EnterOperation, records the verb and the
 * hex flags, and sets one shared switch.
 */
#include "DG/HotKeys.hpp"

#include <cstdio>
#include <string>

#include "DG/detail/HostUi.hpp"
#include "DG/detail/UiRegistry.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"

namespace {

void SetHotKeys(const char* operation, const char* verb, Int32 flags, bool enabled) {
    if (vhost::EnterOperation(operation) != NoError) return;
    char text[32];
    std::snprintf(text, sizeof text, "%s 0x%x", verb, static_cast<unsigned>(flags));
    vhost::Record(vhost::ui::channel::HotKeys, text);
    // The flags are only recorded, so a disable with 0x1 followed by an enable with 0x2 leaves the
    // keys enabled.
    vhost::ui::detail::SetHotKeysEnabled(enabled);
}

}  // namespace

void DGDisableHotKeys(Int32 flags) {
    SetHotKeys("DGDisableHotKeys", "disable", flags, false);
}

void DGEnableHotKeys(Int32 flags) {
    SetHotKeys("DGEnableHotKeys", "enable", flags, true);
}
