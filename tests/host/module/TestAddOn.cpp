// A tiny add-on module for the host's tests: it exports the four entry points only, carries its
// resources in its file (TestAddOn.json), registers a menu and two module commands, and answers
// through the host's C API.

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/AddOn.hpp"
#include "ACAPI/ElementRecord.hpp"
#include "ACAPI/ModuleCommand.hpp"
#include "ACAPI/Notification.hpp"
#include "ACAPI/Reporting.hpp"
#include "ACAPI/Undo.hpp"
#include "DG/Browser.hpp"
#include "DG/ModalDialog.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "GSRoot/MessageLoopExecutor.hpp"
#include "GSRoot/RS.hpp"
#include "Host/detail/CallerCommandResult.hpp"
#include "Windows/ShellApi.hpp"

namespace {

constexpr Int16 MenuId = 32500;
constexpr Int16 PromptId = 32520;
constexpr GSType EchoCommand = FourCharCode("TA01");
constexpr GSType DeclaredOnly = FourCharCode("TA02");
constexpr GSErrCode MissingResult = -7003;

void* PointerParameter(GSHandle params, const char* name) {
    Int32 count = 0;
    if (ACAPI_ModuleCommand_GetParamNum(params, &count) != NoError) return nullptr;
    for (Int32 i = count; i >= 1; --i) {
        API_MDCLParameter par{};
        par.index = i;
        if (ACAPI_ModuleCommand_GetParameter(params, &par) != NoError) continue;
        if (std::strcmp(par.name, name) == 0 && par.type == MDCLPar_pointer) return par.ptr_par;
    }
    return nullptr;
}

GSErrCode EchoHandler(GSHandle params, GSPtr, bool) {
    auto* result = static_cast<vhost::CallerCommandResult*>(PointerParameter(params, "result"));
    if (result == nullptr) return MissingResult;
    const auto* text = static_cast<const std::string*>(PointerParameter(params, "parameterJson"));
    {
        std::lock_guard lock(*result->mutex);
        result->value.ok = text != nullptr;
        result->value.text = text != nullptr ? *text : "no parameterJson";
        result->ready = true;
    }
    result->condition->notify_all();
    return NoError;
}

class ReportTask : public GS::Runnable {
public:
    void Run() override { ACAPI_WriteReport("posted task ran", false); }
};

GSErrCode MenuHandler(const API_MenuParams* params) {
    switch (params->menuItemRef.itemIndex) {
        case 1: {  // Ping: toggles its check mark
            GSFlags flags = 0;
            ACAPI_MenuItem_GetMenuItemFlags(&params->menuItemRef, &flags);
            flags ^= API_MenuItemChecked;
            ACAPI_MenuItem_SetMenuItemFlags(&params->menuItemRef, &flags);
            DBPrintf("ping %s", (flags & API_MenuItemChecked) != 0 ? "checked" : "unchecked");
            break;
        }
        case 2:  // Post: work that must run after the handler returned
            GS::MessageLoopExecutor().Execute(
                GS::Ref<GS::Task>(new GS::RunnableTask(new ReportTask)),
                GS::Message::NormalPriority);
            DBPrintf("posted\n");  // as the add-on ends its entries
            break;
        case 3:
            ShellExecuteA(nullptr, "open", "https://help.example.test/hc/en-ca", nullptr, nullptr,
                          SW_SHOWNORMAL);
            break;
        default:
            break;
    }
    return NoError;
}

GSErrCode ProjectEventHandler(API_NotifyEventID event, Int32) {
    DBPrintf("project event 0x%X", static_cast<unsigned>(event));
    if (event == APINotify_New) {
        // A modal dialog: the script's next lines play inside its loop, above this handler.
        const GSResModule own = ACAPI_GetOwnResModule();
        DG::ModalDialog dialog(own, 32600, own);
        // Its page shows in the browser engine when devhost runs one.
        DG::Browser browser(dialog, 1);
        dialog.Invoke();
        DBPrintf("modal dialog closed");
    }
    return NoError;
}

GSErrCode ElementEventHandler(const API_NotifyElementType* event) {
    if (event->notifID < 1 || event->notifID > 5) return APIERR_NOTSUPPORTED;
    DBPrintf("element event %d type %d", static_cast<int>(event->notifID),
             static_cast<int>(event->elemHead.type.typeID));
    if (event->notifID != APINotifyElement_New) return NoError;
    if (event->elemHead.type.typeID != API_ObjectID) {
        ACAPI_Element_AttachObserver(event->elemHead.guid, 0);
        return NoError;
    }
    // A new object gets a tag of five bytes (a zero and a one among them), as markers do.
    ACAPI_Element_AttachObserver(event->elemHead.guid, 5);
    const API_Elem_Head head = event->elemHead;
    ACAPI_CallUndoableCommand("tagging", [&head] {
        static const char tag[] = {'t', 'a', 'g', 0, 1};
        API_ElementUserData data{};
        data.dataVersion = 10;
        data.platformSign = 1;
        if (BMPtrToHandle(tag, &data.dataHdl, sizeof tag) != NoError) return APIERR_MEMFULL;
        const GSErrCode err = ACAPI_Element_SetUserData(&head, &data);
        BMKillHandle(&data.dataHdl);
        return err;
    });
    return NoError;
}

GSErrCode SelectionHandler(const API_Neig* neig) {
    DBPrintf("selection %d", static_cast<int>(neig->neigID));
    return NoError;
}

}  // namespace

API_AddonType CheckEnvironment(API_EnvirParams* envir) {
    // The loader took the resources from the module file (TestAddOn.json).
    const GSResModule own = ACAPI_GetOwnResModule();
    RSGetIndString(&envir->addOnInfo.name, 32000, 1, own);
    RSGetIndString(&envir->addOnInfo.description, 32000, 2, own);
    return APIAddon_Normal;
}

GSErrCode RegisterInterface() {
    if (const GSErrCode err = ACAPI_MenuItem_RegisterMenu(MenuId, PromptId, MenuCode_UserDef, 0)) {
        DBPrintf("failed to register the menu");
        return err;
    }
    for (GSType code : {EchoCommand, DeclaredOnly}) {
        if (const GSErrCode err = ACAPI_ModuleCommand_Register(code, 1)) return err;
    }
    return NoError;
}

GSErrCode Initialize() {
    ACAPI_MenuItem_InstallMenuHandler(MenuId, MenuHandler);
    ACAPI_ModuleCommand_InstallHandler(EchoCommand, 1, EchoHandler);
    ACAPI_ProjectOperation_CatchProjectEvent(
        APINotify_New | APINotify_NewAndReset | APINotify_Open | APINotify_ChangeWindow,
        ProjectEventHandler);
    ACAPI_Notification_InstallElementObserver(ElementEventHandler);
    API_ElemType objects;
    objects.typeID = API_ObjectID;
    ACAPI_Notification_CatchNewElement(&objects, ElementEventHandler);
    ACAPI_Notification_CatchSelectionChange(SelectionHandler);
    if (std::getenv("VK_TEST_ADDON_FAIL_INITIALIZE") != nullptr) {
        // Fails after it queued work whose code is the module's.
        GS::MessageLoopExecutor().Execute(GS::Ref<GS::Task>(new GS::RunnableTask(new ReportTask)),
                                          GS::Message::NormalPriority);
        return APIERR_GENERAL;
    }
    return ACAPI_KeepInMemory(true);
}

GSErrCode FreeData() {
    DBPrintf("FreeData");
    return NoError;
}
