#pragma once

#include "GSRoot/Definitions.hpp"
#include "GSRoot/RS.hpp"
#include "GSRoot/UniString.hpp"

// What an add-on module is to the host: its four entry points, its menu and module command
// registrations, and the keep-in-memory request.
//
// The module exports exactly the four entry points below (build it with hidden visibility; the
// declarations carry ACAPI_EXPORT). The host calls them on its main thread in this order:
// CheckEnvironment, RegisterInterface, Initialize and, when it unloads the module, FreeData.
// It goes on only while CheckEnvironment answers APIAddon_Normal and RegisterInterface and
// Initialize answer NoError; after a failed Initialize it still calls FreeData. An exception
// that leaves an entry point counts as APIERR_GENERAL (and is written to the debug channel).

// Assumed: the entry points, the menu and the module commands.
#define ACAPI_EXPORT __attribute__((visibility("default")))

// Assumed: the entry points, the menu and the module commands.
enum API_AddonType : Int32 {
    APIAddon_Unknown = 0,
    APIAddon_DontRegister = 1,
    APIAddon_Normal = 2,
};

// Assumed: the entry points, the menu and the module commands.
struct API_AddOnInfo {
    GS::UniString name;
    GS::UniString description;
};

// Assumed: the entry points, the menu and the module commands.
struct API_ServerApplicationInfo {
    Int32 mainVersion = 0;
    Int32 releaseVersion = 0;
    Int32 buildNum = 0;
};

// Assumed: the entry points, the menu and the module commands.
// The host's environment record: the add-on fills addOnInfo; the host fills serverInfo.
struct API_EnvirParams {
    API_AddOnInfo addOnInfo;
    API_ServerApplicationInfo serverInfo;
};

extern "C" {
ACAPI_EXPORT API_AddonType CheckEnvironment(API_EnvirParams* envir);
ACAPI_EXPORT GSErrCode RegisterInterface(void);
ACAPI_EXPORT GSErrCode Initialize(void);
ACAPI_EXPORT GSErrCode FreeData(void);
}

using CheckEnvironmentProc = API_AddonType(API_EnvirParams*);
using RegisterInterfaceProc = GSErrCode();
using InitializeProc = GSErrCode();
using FreeDataProc = GSErrCode();

// Assumed: the entry points, the menu and the module commands.
// The add-on's own resource module: the host read its resources from the module file when it
// loaded the module, before CheckEnvironment. The stand-in hosts one add-on per process: the
// module loaded last is the add-on.
GSResModule ACAPI_GetOwnResModule();

// Assumed: the entry points, the menu and the module commands.
// Asks the host to keep the module loaded between calls (on) or lets it go (off).
GSErrCode ACAPI_KeepInMemory(bool keepIt);

// ---- Menus --------------------------------------------------------------------------------

// Assumed: the entry points, the menu and the module commands.
// Where a menu goes: 0 is a menu of the add-on's own.
using APIMenuCodeID = Int32;
constexpr APIMenuCodeID MenuCode_UserDef = 0;

// Assumed: the entry points, the menu and the module commands.
// Menu item flags; 2 is the check mark.
constexpr GSFlags API_MenuItemDisabled = 1;
constexpr GSFlags API_MenuItemChecked = 2;

// Assumed: the entry points, the menu and the module commands.
struct API_MenuItemRef {
    Int16 menuResID = 0;
    Int16 itemIndex = 0;  // from 1
};

struct API_MenuParams {
    // Assumed: the entry points, the menu and the module commands.
    API_MenuItemRef menuItemRef;
};

// Assumed: the entry points, the menu and the module commands.
using APIMenuCommandProc = GSErrCode(const API_MenuParams* menuParams);

// Assumed: the entry points, the menu and the module commands.
// Registers a menu whose texts come from the add-on's own string lists: in the menu list the
// first string is the menu's title, the second its submenu's title, every further string an item
// (a trailing menu flag suffix such as "^ES^EE^EI^ED^EW^E3^EL" is not part of the item's name);
// the prompt list holds one prompt per string. APIERR_RESNOTFOUND when the menu list is missing
// or has no item, APIERR_REFUSEDCMD when the menu is registered already.
GSErrCode ACAPI_MenuItem_RegisterMenu(Int16 menuStrResID, Int16 promptStrResID,
                                      APIMenuCodeID menuPosCode, GSFlags menuFlags);
// APIERR_BADID when no such menu is registered.
GSErrCode ACAPI_MenuItem_InstallMenuHandler(Int16 menuStrResID, APIMenuCommandProc* handler);
// APIERR_BADID for an unknown menu, APIERR_BADINDEX for an unknown item.
GSErrCode ACAPI_MenuItem_GetMenuItemFlags(const API_MenuItemRef* menuItemRef, GSFlags* itemFlags);
GSErrCode ACAPI_MenuItem_SetMenuItemFlags(const API_MenuItemRef* menuItemRef,
                                          const GSFlags* itemFlags);

// ---- Module commands offered to other add-ons ---------------------------------------------

// Assumed: the entry points, the menu and the module commands.
// Four-character codes packed first character in the most significant byte.
using GSType = UInt32;
constexpr GSType FourCharCode(const char (&code)[5]) {
    return (static_cast<GSType>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<GSType>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<GSType>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<GSType>(static_cast<unsigned char>(code[3]));
}

// Assumed: the entry points, the menu and the module commands.
// A module command handler: the parameter list handle (ACAPI/ModuleCommand.hpp), the caller's
// result area and the caller's silent-mode flag.
using APIModulCommandProc = GSErrCode(GSHandle params, GSPtr resultData, bool silentMode);

// Assumed: the entry points, the menu and the module commands.
// Declares that the add-on offers the command in that version. APIERR_REFUSEDCMD when declared
// already.
GSErrCode ACAPI_ModuleCommand_Register(GSType cmdID, Int32 cmdVersion);
// Installs the handler of a declared command; APIERR_MODULCMDNOTSUPPORTED when not declared.
GSErrCode ACAPI_ModuleCommand_InstallHandler(GSType cmdID, Int32 cmdVersion,
                                             APIModulCommandProc* handler);
