/*
 * Keeps a log of named undoable commands: Begin opens one, Change appends each model operation to
 * it, and End closes it with its result. EnterModelChange first passes EnterOperation, then
 * records into the current host's model log.
 */
#include "Host/detail/UndoLog.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"

namespace vhost {

namespace {
constexpr const char* UndoChannel = "undo";
}

bool UndoLog::Begin(const std::string& name) {
    // Commands never nest: a second Begin before End answers false and leaves the open command as
    // it is.
    if (open_) return false;
    open_ = true;
    commands_.push_back(UndoCommand{name, {}, NoError, false});
    Record(UndoChannel, "begin " + name);
    return true;
}

void UndoLog::End(GSErrCode result) {
    if (!open_) return;
    open_ = false;
    UndoCommand& command = commands_.back();
    command.result = result;
    command.finished = true;
    Record(UndoChannel, "end " + command.name + ": " + std::to_string(result));
}

GSErrCode UndoLog::Change(const char* operation) {
    if (!open_) {
        Record(channel::Debug,
               std::string("model change outside an undoable command: ") + operation);
        return APIERR_NEEDSUNDOSCOPE;
    }
    commands_.back().changes.emplace_back(operation);
    Record(UndoChannel, commands_.back().name + ": " + operation);
    return NoError;
}

GSErrCode EnterModelChange(const char* operation) {
    if (const GSErrCode err = EnterOperation(operation)) return err;
    return Host::Current()->GetModel().Undo().Change(operation);
}

}  // namespace vhost
