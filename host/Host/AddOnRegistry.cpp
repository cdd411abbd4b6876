/*
 * Keeps what a loaded add-on registers with the host (menus with their items, module commands and
 * event handlers) and dispatches host actions to them. Registration calls fill the lists. Lookups
 * find entries by menu resource id and 1-based item index, or by command code and version. The
 * Choose, Fire and Deliver methods call the stored handlers and log each result. Only the command
 * list is guarded by a mutex, and Clear empties the lists, drops every handler and draws a new
 * token.
 */
#include "Host/detail/AddOnRegistry.hpp"

#include <cstdio>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/detail/ResourceModules.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"

namespace vhost {

namespace {

// Prints the bits as unsigned hexadecimal, so -1 appears as 0xFFFFFFFF; 16 bytes hold "0x", eight
// digits and the terminator.
std::string Hex(Int32 value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<UInt32>(value));
    return text;
}

// A menu item's text without the host's trailing flag codes ("^E" and one character, repeated).
GS::UniString WithoutMenuFlags(const GS::UniString& text) {
    // Only trailing codes are cut: "Export^E3^ES" loses "^ES", then "^E3", and becomes "Export",
    // while a "^E" earlier in the text stays.
    std::string s = text.ToUtf8();
    while (s.size() >= 3 && s[s.size() - 3] == '^' && s[s.size() - 2] == 'E')
        s.resize(s.size() - 3);
    return GS::UniString(s, CC_UTF8);
}

}  // namespace

// Reads the code high byte first, so 0x41424344 gives "ABCD"; a byte outside printable ASCII shows
// as '?', so such text parses back to a different code.
std::string FourCharCodeText(GSType code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// Accepts exactly four printable ASCII characters, high byte first: "ABCD" gives 0x41424344. Any
// other length or byte returns false and leaves *code untouched.
bool ParseFourCharCode(const std::string& text, GSType* code) {
    if (text.size() != 4) return false;
    GSType value = 0;
    for (const char c : text) {
        if (c < 0x20 || c >= 0x7F) return false;
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    *code = value;
    return true;
}

Menu* AddOnRegistry::FindMenu(Int16 resId) {
    for (Menu& menu : menus_) {
        if (menu.resId == resId) return &menu;
    }
    return nullptr;
}

const Menu* AddOnRegistry::FindMenu(Int16 resId) const {
    return const_cast<AddOnRegistry*>(this)->FindMenu(resId);
}

GSErrCode AddOnRegistry::RegisterMenu(Int16 menuResId, Int16 promptResId, APIMenuCodeID position,
                                      GSFlags flags) {
    // A resource id can be registered only once; a second attempt is refused and leaves the first
    // menu as it was.
    if (FindMenu(menuResId) != nullptr) return APIERR_REFUSEDCMD;
    const GSResModule module = ACAPI_GetOwnResModule();
    const Int32 count = RSGetStringListCount(menuResId, module);
    if (count < 3) return APIERR_RESNOTFOUND;  // a title, a submenu title and at least one item

    Menu menu;
    menu.resId = menuResId;
    menu.promptResId = promptResId;
    menu.position = position;
    menu.flags = flags;
    RSGetIndString(&menu.title, menuResId, 1, module);
    RSGetIndString(&menu.submenuTitle, menuResId, 2, module);
    // Item indices are 1-based: with five strings, strings 3 to 5 become items 1 to 3, and each
    // item's prompt is taken from the same position in the prompt list.
    for (Int32 i = 3; i <= count; ++i) {
        MenuItem item;
        item.index = static_cast<Int16>(i - 2);
        GS::UniString text;
        RSGetIndString(&text, menuResId, i, module);
        item.name = WithoutMenuFlags(text);
        RSGetIndString(&item.prompt, promptResId, i, module);
        menu.items.push_back(item);
    }
    std::string entry = "menu " + std::to_string(menuResId) + " \"" + menu.title.ToUtf8() +
                        "\" > \"" + menu.submenuTitle.ToUtf8() + "\":";
    for (const MenuItem& item : menu.items) entry += " \"" + item.name.ToUtf8() + "\"";
    Record(channel::AddOn, entry);
    // The menu joins the list only after all its strings are read, so the early returns above
    // leave no half-built entry.
    menus_.push_back(std::move(menu));
    return NoError;
}

GSErrCode AddOnRegistry::InstallMenuHandler(Int16 menuResId, APIMenuCommandProc* handler) {
    Menu* menu = FindMenu(menuResId);
    if (menu == nullptr) return APIERR_BADID;
    menu->handler = handler;
    return NoError;
}

GSErrCode AddOnRegistry::GetMenuItemFlags(const API_MenuItemRef& ref, GSFlags* flags) const {
    const Menu* menu = FindMenu(ref.menuResID);
    if (menu == nullptr) return APIERR_BADID;
    // itemIndex is 1-based and must lie in 1..items.size(); the vector slot used is itemIndex - 1.
    if (ref.itemIndex < 1 || static_cast<std::size_t>(ref.itemIndex) > menu->items.size()) {
        return APIERR_BADINDEX;
    }
    *flags = menu->items[static_cast<std::size_t>(ref.itemIndex) - 1].flags;
    return NoError;
}

GSErrCode AddOnRegistry::SetMenuItemFlags(const API_MenuItemRef& ref, GSFlags flags) {
    Menu* menu = FindMenu(ref.menuResID);
    if (menu == nullptr) return APIERR_BADID;
    if (ref.itemIndex < 1 || static_cast<std::size_t>(ref.itemIndex) > menu->items.size()) {
        return APIERR_BADINDEX;
    }
    menu->items[static_cast<std::size_t>(ref.itemIndex) - 1].flags = flags;
    return NoError;
}

GSErrCode AddOnRegistry::DeclareCommand(GSType code, Int32 version) {
    std::lock_guard lock(commandsMutex_);
    // A command is identified by code and version together, so the same code may be declared once
    // per version; its handler stays null until InstallCommandHandler sets it.
    for (const ModuleCommand& c : commands_) {
        if (c.code == code && c.version == version) return APIERR_REFUSEDCMD;
    }
    commands_.push_back({code, version, nullptr});
    Record(channel::AddOn,
           "command " + FourCharCodeText(code) + " v" + std::to_string(version) + " declared");
    return NoError;
}

GSErrCode AddOnRegistry::InstallCommandHandler(GSType code, Int32 version,
                                               APIModulCommandProc* handler) {
    std::lock_guard lock(commandsMutex_);
    for (ModuleCommand& c : commands_) {
        if (c.code == code && c.version == version) {
            c.handler = handler;
            return NoError;
        }
    }
    return APIERR_MODULCMDNOTSUPPORTED;
}

GSErrCode AddOnRegistry::FindCommandHandler(const API_ModulID& mdid, GSType code, Int32 version,
                                            APIModulCommandProc** handler) const {
    API_ModulID own;
    // Only the add-on's own identity is served; a call naming any other developer or local id is
    // answered as not installed before the list is searched.
    if (ACAPI_GetOwnIdentity(&own) != NoError || own.developerID != mdid.developerID ||
        own.localID != mdid.localID) {
        return APIERR_MODULNOTINSTALLED;
    }
    std::lock_guard lock(commandsMutex_);
    for (const ModuleCommand& c : commands_) {
        if (c.code == code && c.version == version) {
            // A declared command without a handler and an undeclared one give different errors;
            // *handler is written only on success.
            if (c.handler == nullptr) return APIERR_MODULCMDNOHANDLER;
            *handler = c.handler;
            return NoError;
        }
    }
    return APIERR_MODULCMDNOTSUPPORTED;
}

void AddOnRegistry::Clear() {
    menus_.clear();
    {
        std::lock_guard lock(commandsMutex_);
        commands_.clear();
    }
    keepInMemory_ = false;
    // A freshly generated GUID, so a token read before Clear differs from the new one.
    token_ = GSGuid2APIGuid(GS::Guid::Generate());
    projectEventMask_ = 0;
    projectEventHandler_ = nullptr;
    elementObserver_ = nullptr;
    newElementCatches_.clear();
    selectionHandler_ = nullptr;
}

std::vector<ModuleCommand> AddOnRegistry::Commands() const {
    std::lock_guard lock(commandsMutex_);
    // Returns a copy made under the lock, so the caller can walk it while other threads declare or
    // install commands.
    return commands_;
}

void AddOnRegistry::SetKeepInMemory(bool keepIt) {
    keepInMemory_ = keepIt;
    Record(channel::AddOn, keepIt ? "keep in memory on" : "keep in memory off");
}

void AddOnRegistry::CatchProjectEvent(GSFlags mask, APIProjectEventHandlerProc* handler) {
    // A null handler also zeroes the mask, so no event bit stays set without a handler to call.
    projectEventMask_ = handler == nullptr ? 0 : mask;
    projectEventHandler_ = handler;
}

void AddOnRegistry::CatchNewElement(const API_ElemType& type, APIElementEventHandlerProc* handler) {
    // At most one catch exists for each exact type, variation and classification. A new
    // registration removes the old one and appends itself at the end, and a null handler only
    // removes.
    for (auto it = newElementCatches_.begin(); it != newElementCatches_.end(); ++it) {
        if (it->type.typeID == type.typeID && it->type.variationID == type.variationID &&
            it->type.classificationID == type.classificationID) {
            newElementCatches_.erase(it);
            break;
        }
    }
    if (handler != nullptr) newElementCatches_.push_back({type, handler});
}

bool AddOnRegistry::FindMenuItem(const GS::UniString& name, API_MenuItemRef* ref) const {
    for (const Menu& menu : menus_) {
        for (const MenuItem& item : menu.items) {
            if (item.name == name) {
                ref->menuResID = menu.resId;
                ref->itemIndex = item.index;
                return true;
            }
        }
    }
    return false;
}

GSErrCode AddOnRegistry::ChooseMenuItem(const API_MenuItemRef& ref) {
    const Menu* menu = FindMenu(ref.menuResID);
    if (menu == nullptr) return APIERR_BADID;
    if (ref.itemIndex < 1 || static_cast<std::size_t>(ref.itemIndex) > menu->items.size()) {
        return APIERR_BADINDEX;
    }
    const std::string name = menu->items[static_cast<std::size_t>(ref.itemIndex) - 1].name.ToUtf8();
    if (menu->handler == nullptr) {
        Record(channel::Menu, "\"" + name + "\": no handler");
        return APIERR_MODULCMDNOHANDLER;
    }
    APIMenuCommandProc* handler = menu->handler;  // the handler may register or change menus
    API_MenuParams params;
    params.menuItemRef = ref;
    const GSErrCode result = handler(&params);
    Record(channel::Menu, "\"" + name + "\" -> " + std::to_string(result));
    return result;
}

void AddOnRegistry::FireProjectEvent(API_NotifyEventID event, Int32 param) {
    // The event id is tested as a bit against the mask given to CatchProjectEvent; events outside
    // the mask are dropped without a log line.
    if (projectEventHandler_ == nullptr || (projectEventMask_ & static_cast<GSFlags>(event)) == 0) {
        return;
    }
    const GSErrCode result = projectEventHandler_(event, param);
    Record(channel::Notify, "project event " + Hex(event) + " -> " + std::to_string(result));
}

void AddOnRegistry::DeliverElementEvent(const API_NotifyElementType& event) {
    if (elementObserver_ == nullptr) return;
    const GSErrCode result = elementObserver_(&event);
    Record(channel::Notify, "element event " + std::to_string(event.notifID) + " type " +
                                std::to_string(event.elemHead.type.typeID) + " " +
                                APIGuidToString(event.elemHead.guid).ToUtf8() + " -> " +
                                std::to_string(result));
}

void AddOnRegistry::DeliverNewElement(const API_NotifyElementType& event) {
    // Iterates over a copy, so a handler that calls CatchNewElement cannot invalidate the loop;
    // catches added or removed during delivery take effect from the next event.
    const auto catches = newElementCatches_;
    for (const NewElementCatch& c : catches) {
        const API_ElemType& t = event.elemHead.type;
        if (c.type.typeID != t.typeID) continue;
        // A generic variation or a null classification in a catch matches any value, so one event
        // can reach several catches, in list order.
        if (c.type.variationID != APIVarId_Generic && c.type.variationID != t.variationID) continue;
        if (!IsNullAPIGuid(c.type.classificationID) &&
            c.type.classificationID != t.classificationID) {
            continue;
        }
        const GSErrCode result = c.handler(&event);
        Record(channel::Notify, "new element type " + std::to_string(t.typeID) + " " +
                                    APIGuidToString(event.elemHead.guid).ToUtf8() + " -> " +
                                    std::to_string(result));
    }
}

void AddOnRegistry::DeliverSelectionChange(const API_Neig& neig) {
    if (selectionHandler_ == nullptr) return;
    const GSErrCode result = selectionHandler_(&neig);
    Record(channel::Notify,
           "selection change " + std::to_string(neig.neigID) + " -> " + std::to_string(result));
}

}  // namespace vhost
