/*
 * Implements the host's add-on calls by forwarding each to the current host's add-on registry.
 * Every call except ACAPI_GetOwnResModule first passes its own name to vhost::EnterOperation and
 * returns any nonzero error from it unchanged. The flag calls then reject null pointers before
 * reaching the registry. The registry is looked up afresh on each call through Host::Current, so
 * nothing is cached between calls.
 */
#include "ACAPI/AddOn.hpp"

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/detail/ResourceModules.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/Host.hpp"

namespace {

// Each use follows a successful EnterOperation, so the host is reached only for a call that was
// let through.
vhost::AddOnRegistry& Registry() {
    return vhost::Host::Current()->AddOn();
}

}  // namespace

GSResModule ACAPI_GetOwnResModule() {
    // Has no operation check: it answers whichever resource module was loaded last.
    return vhost::LastResourceModule();
}

GSErrCode ACAPI_KeepInMemory(bool keepIt) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_KeepInMemory")) return err;
    Registry().SetKeepInMemory(keepIt);
    return NoError;
}

GSErrCode ACAPI_MenuItem_RegisterMenu(Int16 menuStrResID, Int16 promptStrResID,
                                      APIMenuCodeID menuPosCode, GSFlags menuFlags) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_MenuItem_RegisterMenu")) return err;
    return Registry().RegisterMenu(menuStrResID, promptStrResID, menuPosCode, menuFlags);
}

GSErrCode ACAPI_MenuItem_InstallMenuHandler(Int16 menuStrResID, APIMenuCommandProc* handler) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_MenuItem_InstallMenuHandler")) {
        return err;
    }
    return Registry().InstallMenuHandler(menuStrResID, handler);
}

GSErrCode ACAPI_MenuItem_GetMenuItemFlags(const API_MenuItemRef* menuItemRef, GSFlags* itemFlags) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_MenuItem_GetMenuItemFlags")) return err;
    // Null pointers answer APIERR_BADPARS only after the operation check, so a refused call
    // reports that error first.
    if (menuItemRef == nullptr || itemFlags == nullptr) return APIERR_BADPARS;
    return Registry().GetMenuItemFlags(*menuItemRef, itemFlags);
}

GSErrCode ACAPI_MenuItem_SetMenuItemFlags(const API_MenuItemRef* menuItemRef,
                                          const GSFlags* itemFlags) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_MenuItem_SetMenuItemFlags")) return err;
    if (menuItemRef == nullptr || itemFlags == nullptr) return APIERR_BADPARS;
    return Registry().SetMenuItemFlags(*menuItemRef, *itemFlags);
}

GSErrCode ACAPI_ModuleCommand_Register(GSType cmdID, Int32 cmdVersion) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ModuleCommand_Register")) return err;
    return Registry().DeclareCommand(cmdID, cmdVersion);
}

GSErrCode ACAPI_ModuleCommand_InstallHandler(GSType cmdID, Int32 cmdVersion,
                                             APIModulCommandProc* handler) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ModuleCommand_InstallHandler")) {
        return err;
    }
    return Registry().InstallCommandHandler(cmdID, cmdVersion, handler);
}
