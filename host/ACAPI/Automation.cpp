#include "ACAPI/Automation.hpp"

#include <string>

#include "Host/HostLog.hpp"

GSErrCode ACAPI_AutomationRequest(const char* requestCode, const void* param1, const void*)
{
    if (requestCode == nullptr) return GS::Error;
    if (const GSErrCode injected = vhost::TakeInjectedFailure("ACAPI_AutomationRequest")) {
        return injected;
    }
    std::string entry = requestCode;
    if (param1 != nullptr) entry += std::string(" ") + static_cast<const char*>(param1);
    vhost::Record(vhost::channel::Automation, entry);
    return NoError;
}
