#pragma once

#include <string>
#include <utility>

#include "Commands/CallbackHandlers.hpp"
#include "Commands/CommandResult.hpp"
#include "GSRoot/Definitions.hpp"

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
template <typename Body>
GSErrCode AnswerThroughResult(GSHandle params, Body&& body) {
    auto* result =
        static_cast<CommandResult*>(CallbackHandlers::GetPointerParameter("result", params));
    if (result == nullptr) return CommandWithoutResultError;
    CommandAnswer answer = std::forward<Body>(body)();
    result->SetResult(answer.ok, std::move(answer.text));
    return NoError;
}
