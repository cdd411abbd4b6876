/*
 * Keeps the progress window's state in the current model's ProcessWindowState and records each
 * successful call on the process channel. Init opens the window, or retitles one already open, and
 * stores the phase count. The phase and value calls need the window open and only log. Close
 * clears the open flag. The expected order is Init, then any number of phase and value calls, then
 * Close.
 */
#include "ACAPI/ProcessWindow.hpp"

#include <string>

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"

namespace {

vhost::ProcessWindowState& TheWindow() {
    return vhost::Host::Current()->GetModel().GetProcessWindow();
}

}  // namespace

GSErrCode ACAPI_ProcessWindow_InitProcessWindow(const GS::UniString* title, const Int32* nPhase) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ProcessWindow_InitProcessWindow")) {
        return err;
    }
    // A phase count of zero is accepted; only a negative count is rejected. Calling Init again
    // overwrites the title and phase count.
    if (title == nullptr || nPhase == nullptr || *nPhase < 0) return APIERR_BADPARS;
    vhost::ProcessWindowState& window = TheWindow();
    window.open = true;
    window.title = *title;
    window.phases = *nPhase;
    vhost::Record(vhost::channel::Process,
                  "open " + title->ToUtf8() + " phases " + std::to_string(*nPhase));
    return NoError;
}

GSErrCode ACAPI_ProcessWindow_SetNextProcessPhase(const GS::UniString* title,
                                                  const Int32* maxValue) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ProcessWindow_SetNextProcessPhase")) {
        return err;
    }
    // Neither maxValue nor the number of phases begun is checked against the stored phase count.
    // Starting more phases than Init announced still succeeds.
    if (title == nullptr || maxValue == nullptr) return APIERR_BADPARS;
    if (!TheWindow().open) return APIERR_GENERAL;
    vhost::Record(vhost::channel::Process,
                  "phase " + title->ToUtf8() + " max " + std::to_string(*maxValue));
    return NoError;
}

GSErrCode ACAPI_ProcessWindow_SetProcessValue(const Int32* value) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ProcessWindow_SetProcessValue")) {
        return err;
    }
    if (value == nullptr) return APIERR_BADPARS;
    // The value is not compared with the phase's maximum, so any Int32 is recorded as given.
    if (!TheWindow().open) return APIERR_GENERAL;
    vhost::Record(vhost::channel::Process, "value " + std::to_string(*value));
    return NoError;
}

GSErrCode ACAPI_ProcessWindow_CloseProcessWindow() {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ProcessWindow_CloseProcessWindow")) {
        return err;
    }
    vhost::ProcessWindowState& window = TheWindow();
    // A second close returns NoError without logging, so the log holds one "close" per opening.
    if (!window.open) return NoError;
    window.open = false;
    vhost::Record(vhost::channel::Process, "close");
    return NoError;
}
