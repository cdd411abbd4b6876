/*
 * Runs a caller's command between the model's UndoLog Begin and End calls. A local guard calls End
 * with the command's result, or with APIERR_GENERAL when the command throws.
 */
#include "ACAPI/Undo.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"

GSErrCode ACAPI_CallUndoableCommand(const GS::UniString& undoString,
                                    const std::function<GSErrCode()>& command) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_CallUndoableCommand")) return err;
    if (!command) return APIERR_BADPARS;
    vhost::UndoLog& undo = vhost::Host::Current()->GetModel().Undo();
    // Begin refusing means another command is still open; this one never runs and End is not
    // called.
    if (!undo.Begin(undoString.ToUtf8())) {
        vhost::Record(vhost::channel::Debug,
                      "undoable command inside another: " + undoString.ToUtf8());
        return APIERR_REFUSEDCMD;
    }
    // Ends the command also when an exception leaves it.
    struct Scope {
        vhost::UndoLog& undo;
        GSErrCode result = APIERR_GENERAL;
        ~Scope() { undo.End(result); }
    } scope{undo};
    scope.result = command();
    return scope.result;
}
