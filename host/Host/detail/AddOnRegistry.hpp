#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "ACAPI/AddOn.hpp"
#include "ACAPI/ModuleCommand.hpp"
#include "ACAPI/Notification.hpp"
#include "ACAPI/Token.hpp"
#include "GSRoot/UniString.hpp"

namespace vhost {

struct MenuItem {
    Int16 index = 0;  // from 1
    GS::UniString name;
    GS::UniString prompt;
    GSFlags flags = 0;
};

struct Menu {
    Int16 resId = 0;
    Int16 promptResId = 0;
    APIMenuCodeID position = MenuCode_UserDef;
    GSFlags flags = 0;
    GS::UniString title;
    GS::UniString submenuTitle;
    std::vector<MenuItem> items;
    APIMenuCommandProc* handler = nullptr;
};

struct ModuleCommand {
    GSType code = 0;
    Int32 version = 0;
    APIModulCommandProc* handler = nullptr;
};

// Four-character code as text ("KX01"); non-printable bytes as '?'.
std::string FourCharCodeText(GSType code);
// "KX01" -> its code; false unless the text is four printable characters.
bool ParseFourCharCode(const std::string& text, GSType* code);

// What the loaded add-on registered with the host: menus, module commands, notification
// handlers, the keep-in-memory request; and the host side of using them: choosing menu items,
// delivering notifications. Registrations happen on the main thread; the command table is also
// read by other threads (queued module command calls), so it is locked.
class AddOnRegistry {
public:
    // ---- Registrations (the C API calls these)
    GSErrCode RegisterMenu(Int16 menuResId, Int16 promptResId, APIMenuCodeID position,
                           GSFlags flags);
    GSErrCode InstallMenuHandler(Int16 menuResId, APIMenuCommandProc* handler);
    GSErrCode GetMenuItemFlags(const API_MenuItemRef& ref, GSFlags* flags) const;
    GSErrCode SetMenuItemFlags(const API_MenuItemRef& ref, GSFlags flags);

    GSErrCode DeclareCommand(GSType code, Int32 version);
    GSErrCode InstallCommandHandler(GSType code, Int32 version, APIModulCommandProc* handler);
    // Thread-safe. The handler of the loaded add-on's command, or the API error a call answers.
    GSErrCode FindCommandHandler(const API_ModulID& mdid, GSType code, Int32 version,
                                 APIModulCommandProc** handler) const;

    void SetKeepInMemory(bool keepIt);
    bool GetKeepInMemory() const { return keepInMemory_; }
    // The token the host gave the add-on; a new one after Clear (the next load).
    const API_Token& GetToken() const { return token_; }

    void CatchProjectEvent(GSFlags mask, APIProjectEventHandlerProc* handler);
    void InstallElementObserver(APIElementEventHandlerProc* handler) { elementObserver_ = handler; }
    void CatchNewElement(const API_ElemType& type, APIElementEventHandlerProc* handler);
    void CatchSelectionChange(APISelectionChangeHandlerProc* handler) {
        selectionHandler_ = handler;
    }

    // ---- The host's side
    // Forgets every registration (the module is being unloaded; its code goes away).
    void Clear();
    const std::vector<Menu>& Menus() const { return menus_; }
    std::vector<ModuleCommand> Commands() const;
    // Finds an item by its name (as shown, without flag suffix) in any menu.
    bool FindMenuItem(const GS::UniString& name, API_MenuItemRef* ref) const;
    // The user chose the item: runs the menu's handler now and answers its result
    // (APIERR_BADID / APIERR_BADINDEX / APIERR_MODULCMDNOHANDLER when it cannot run).
    GSErrCode ChooseMenuItem(const API_MenuItemRef& ref);

    // Calls the project event handler when its mask holds the event.
    void FireProjectEvent(API_NotifyEventID event, Int32 param);
    // Calls the element observer with the event (the model decides the element is observed).
    void DeliverElementEvent(const API_NotifyElementType& event);
    // Calls the new-element handlers whose type matches the new element.
    void DeliverNewElement(const API_NotifyElementType& event);
    void DeliverSelectionChange(const API_Neig& neig);

private:
    struct NewElementCatch {
        API_ElemType type;
        APIElementEventHandlerProc* handler = nullptr;
    };

    Menu* FindMenu(Int16 resId);
    const Menu* FindMenu(Int16 resId) const;

    std::vector<Menu> menus_;
    mutable std::mutex commandsMutex_;
    std::vector<ModuleCommand> commands_;
    bool keepInMemory_ = false;
    API_Token token_ = GSGuid2APIGuid(GS::Guid::Generate());
    GSFlags projectEventMask_ = 0;
    APIProjectEventHandlerProc* projectEventHandler_ = nullptr;
    APIElementEventHandlerProc* elementObserver_ = nullptr;
    std::vector<NewElementCatch> newElementCatches_;
    APISelectionChangeHandlerProc* selectionHandler_ = nullptr;
};

}  // namespace vhost
