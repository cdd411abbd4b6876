#pragma once

#include "ACAPI/Element.hpp"
#include "GSRoot/Definitions.hpp"

// Notifications: the host calls the add-on's handlers on its main thread. Passing a null handler
// removes an installation.

// Assumed: project, element and selection notifications.
// Project events, one bit each.
using API_NotifyEventID = Int32;
constexpr API_NotifyEventID APINotify_New = 0x00000001;
constexpr API_NotifyEventID APINotify_NewAndReset = 0x00000002;
constexpr API_NotifyEventID APINotify_Open = 0x00000004;
constexpr API_NotifyEventID APINotify_PreSave = 0x00000008;
constexpr API_NotifyEventID APINotify_Save = 0x00000010;
constexpr API_NotifyEventID APINotify_Close = 0x00000020;
constexpr API_NotifyEventID APINotify_Quit = 0x00000040;
// The front window changed: another view or window kind became current.
constexpr API_NotifyEventID APINotify_ChangeWindow = 0x00080000;

using APIProjectEventHandlerProc = GSErrCode(API_NotifyEventID notifID, Int32 param);

// Assumed: project, element and selection notifications.
// Installs the add-on's project event handler for the events in the mask, replacing an earlier
// installation; a null handler removes it.
GSErrCode ACAPI_ProjectOperation_CatchProjectEvent(GSFlags eventMask,
                                                   APIProjectEventHandlerProc* handler);

// Assumed: project, element and selection notifications.
// Element events.
using API_ElementDBEventID = Int32;
constexpr API_ElementDBEventID APINotifyElement_New = 1;
constexpr API_ElementDBEventID APINotifyElement_Copy = 2;
constexpr API_ElementDBEventID APINotifyElement_Change = 3;
constexpr API_ElementDBEventID APINotifyElement_Edit = 4;
constexpr API_ElementDBEventID APINotifyElement_Delete = 5;

// Assumed: project, element and selection notifications.
struct API_NotifyElementType {
    API_ElementDBEventID notifID = 0;
    API_Elem_Head elemHead;
};

using APIElementEventHandlerProc = GSErrCode(const API_NotifyElementType* elemType);

// Assumed: project, element and selection notifications.
// The handler of the events of observed elements (ACAPI_Element_AttachObserver): one handler.
GSErrCode ACAPI_Notification_InstallElementObserver(APIElementEventHandlerProc* handler);
// The handler called when an element of the type is created. Variation 0 and a null
// classification match every element of the type number.
GSErrCode ACAPI_Notification_CatchNewElement(const API_ElemType* elemType,
                                             APIElementEventHandlerProc* handler);

// Assumed: project, element and selection notifications.
// Called when the selection changes, with the first selected element (kind APINeig_None when
// nothing is selected any more).
using APISelectionChangeHandlerProc = GSErrCode(const API_Neig* selElemNeig);
GSErrCode ACAPI_Notification_CatchSelectionChange(APISelectionChangeHandlerProc* handler);
