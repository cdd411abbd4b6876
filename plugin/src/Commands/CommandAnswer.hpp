#pragma once

#include <string>
#include <utility>

#include "ACAPI/APIErrors.hpp"
#include "Commands/CallbackHandlers.hpp"
#include "Commands/CommandResult.hpp"
#include "GSRoot/Definitions.hpp"
#include "Shared/Boundary.hpp"

// What one module command call gives its caller through "result".
struct CommandAnswer {
    bool ok = false;
    std::string text;

    static CommandAnswer Ok(std::string text = {}) { return {true, std::move(text)}; }
    static CommandAnswer Fail(std::string text) { return {false, std::move(text)}; }
};

// The frame of a module command: without a "result" parameter nothing runs and the command
// answers CommandWithoutResultError; otherwise `body` runs, its answer goes to the caller through
// "result" (once), and the command answers NoError.
// All of it runs inside the boundary guard: an exception would cross into the host. It is written
// to the debug output ("module command failed: <what>"), and a caller still waiting on "result"
// gets ok false with "failed"; once that answer is given the command answers NoError, as for any
// other failure it answers, and APIERR_GENERAL only when no answer could be given.
template <typename Body>
GSErrCode AnswerThroughResult(GSHandle params, Body&& body) {
    CommandResult* result = nullptr;
    bool answered = false;
    const GSErrCode code = mirlec::shared::RunGuarded(
        "module command", mirlec::shared::ToDebugOutput, GSErrCode(APIERR_GENERAL), [&] {
            result = static_cast<CommandResult*>(
                CallbackHandlers::GetPointerParameter("result", params));
            if (result == nullptr) return CommandWithoutResultError;
            CommandAnswer answer = std::forward<Body>(body)();
            answered = true;
            result->SetResult(answer.ok, std::move(answer.text));
            return GSErrCode(NoError);
        });
    if (code == APIERR_GENERAL && result != nullptr && !answered) {
        const bool failureAnswered =
            mirlec::shared::RunGuarded("module command", mirlec::shared::ToDebugOutput,
                                       [result] { result->SetResult(false, "failed"); });
        if (failureAnswered) return NoError;
    }
    return code;
}
