#include "Events/ElementEventHandler.hpp"

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Reporting.hpp"
#include "Rotation/RotationProvider.hpp"
#include "Shared/Boundary.hpp"
#include "Spheres/SphereTracker.hpp"

namespace {

GSErrCode FollowElementEvent(const API_NotifyElementType* elemType) {
    if (elemType == nullptr) return APIERR_BADPARS;
    const bool isObject = elemType->elemHead.type.typeID == API_ObjectID;
    switch (elemType->notifID) {
        case APINotifyElement_New:
            if (isObject) mirlec::services::RotationProvider::GetInstance();
            return NoError;
        case APINotifyElement_Delete:
            // A deleted sphere leaves the sphere table at once.
            if (isObject)
                mirlec::services::SphereTracker::GetInstance()->ForgetSphere(
                    elemType->elemHead.guid);
            return NoError;
        case APINotifyElement_Change:
        case APINotifyElement_Edit:
            return NoError;
        default:
            // The code alone does not say why; the kind the host sent does.
            DBPrintf(
                "ElementEventHandler: element event %d not followed: only new, changed, "
                "edited and deleted elements are followed\n",
                static_cast<int>(elemType->notifID));
            return APIERR_NOTSUPPORTED;
    }
}

}  // namespace

GSErrCode ElementEventHandler(const API_NotifyElementType* elemType) {
    // The host cannot act on an exception: a failure is written to the debug output.
    return mirlec::shared::RunGuarded("ElementEventHandler", mirlec::shared::ToDebugOutput,
                                      GSErrCode(APIERR_GENERAL),
                                      [elemType] { return FollowElementEvent(elemType); });
}
