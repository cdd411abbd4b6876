/*
 * Records every automation request on the automation channel as its code, followed by a space and
 * param1's text when param1 is given. A request starting with "GOVW", when there is a host, then
 * opens the view of the navigator item whose GUID text is param1. param2 is ignored.
 */
#include "ACAPI/Automation.hpp"

#include <string>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/Guid.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"

GSErrCode ACAPI_AutomationRequest(const char* requestCode, const void* param1, const void*) {
    if (requestCode == nullptr) return GS::Error;
    // The injected failure is taken before anything is recorded, so a failed request leaves no log
    // entry.
    if (const GSErrCode injected = vhost::TakeInjectedFailure("ACAPI_AutomationRequest")) {
        return injected;
    }
    std::string entry = requestCode;
    if (param1 != nullptr) entry += std::string(" ") + static_cast<const char*>(param1);
    vhost::Record(vhost::channel::Automation, entry);
    // With a host, "GOVW" makes the navigator item's view the current one.
    if (entry.rfind("GOVW", 0) == 0 && vhost::Host::Current() != nullptr) {
        if (const GSErrCode err = vhost::EnterOperation("ACAPI_AutomationRequest GOVW")) return err;
        const GS::Guid item(param1 == nullptr ? "" : static_cast<const char*>(param1));
        if (!vhost::Host::Current()->GetModel().OpenView(item)) return APIERR_BADID;
    }
    return NoError;
}
