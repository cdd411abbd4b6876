/*
 * Forwards each notification installation to the current host's add-on registry, which holds the
 * handlers. Every function first runs the entry check under its own name and returns any error it
 * gives, so an injected failure wins over a bad parameter. The handler pointer is handed on as
 * given; nothing here checks it.
 */
#include "ACAPI/Notification.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/Host.hpp"

GSErrCode ACAPI_ProjectOperation_CatchProjectEvent(GSFlags eventMask,
                                                   APIProjectEventHandlerProc* handler) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ProjectOperation_CatchProjectEvent")) {
        return err;
    }
    vhost::Host::Current()->AddOn().CatchProjectEvent(eventMask, handler);
    return NoError;
}

GSErrCode ACAPI_Notification_InstallElementObserver(APIElementEventHandlerProc* handler) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Notification_InstallElementObserver")) {
        return err;
    }
    vhost::Host::Current()->AddOn().InstallElementObserver(handler);
    return NoError;
}

GSErrCode ACAPI_Notification_CatchNewElement(const API_ElemType* elemType,
                                             APIElementEventHandlerProc* handler) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Notification_CatchNewElement")) {
        return err;
    }
    // The element type is the only pointer read here. It is copied into the registry by value, so
    // the caller's API_ElemType need not outlive the call.
    if (elemType == nullptr) return APIERR_BADPARS;
    vhost::Host::Current()->AddOn().CatchNewElement(*elemType, handler);
    return NoError;
}

GSErrCode ACAPI_Notification_CatchSelectionChange(APISelectionChangeHandlerProc* handler) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Notification_CatchSelectionChange")) {
        return err;
    }
    vhost::Host::Current()->AddOn().CatchSelectionChange(handler);
    return NoError;
}
