/*
 * Serves the point request: it records the prompt on the input channel, then takes the next point
 * from the model's point input. It answers APIERR_CANCEL and leaves pos untouched when no point is
 * left.
 */
#include "ACAPI/UserInput.hpp"

#include <cstring>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"

GSErrCode ACAPI_UserInput_GetPoint(API_GetPointType* pointInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_UserInput_GetPoint")) return err;
    if (pointInfo == nullptr) return APIERR_BADPARS;
    // strnlen bounds the prompt to its array, so a prompt with no terminating zero still gives at
    // most 256 bytes.
    const std::string prompt(pointInfo->prompt,
                             strnlen(pointInfo->prompt, sizeof pointInfo->prompt));
    vhost::Record("input", "pick: " + prompt);
    const auto point = vhost::Host::Current()->GetModel().GetPointInput().Take();
    if (!point) {
        vhost::Record("input", "pick cancelled");
        return APIERR_CANCEL;
    }
    pointInfo->pos = *point;
    return NoError;
}
