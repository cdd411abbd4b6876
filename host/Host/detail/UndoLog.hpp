#pragma once

#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"

namespace vhost {

// One undoable command: its name, the model changes made inside it (operation names) and what
// it answered.
struct UndoCommand {
    std::string name;
    std::vector<std::string> changes;
    GSErrCode result = NoError;
    bool finished = false;
};

// The undoable commands of the project and the gate of every model change (ACAPI/Undo.hpp).
// Main thread only.
class UndoLog {
public:
    // Starts a command; false while one runs.
    bool Begin(const std::string& name);
    void End(GSErrCode result);
    bool IsOpen() const { return open_; }

    // NoError inside a command (the change is logged), else APIERR_NEEDSUNDOSCOPE with a debug
    // entry "model change outside an undoable command: <operation>".
    GSErrCode Change(const char* operation);

    // Every command so far, oldest first.
    const std::vector<UndoCommand>& Commands() const { return commands_; }

private:
    std::vector<UndoCommand> commands_;
    bool open_ = false;
};

// The gate of a model change through the C API: EnterOperation (main thread, injected failures),
// then the undo scope.
GSErrCode EnterModelChange(const char* operation);

}  // namespace vhost
