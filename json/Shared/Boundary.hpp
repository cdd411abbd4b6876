#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "GSRoot/GSException.hpp"

// On Windows, <windows.h> (which Boost.Asio brings in, often after the host's exception was
// declared) names GetMessage GetMessageA.
#ifdef GetMessage
#undef GetMessage
#endif

namespace mirlec::shared {

// What one boundary does with a failure it caught: `what` is the exception's message (or
// "unknown exception" for anything that is not an exception of ours or of the standard library).
using FailureSink = void (*)(const char* where, const char* what) noexcept;

// Where a call leaves the add-on's control (an entry point, a page function, a menu action, a
// module command, a host notification, a posted task, a worker thread) nothing may escape:
// the caller cannot act on an exception. `RunGuarded` runs `action`; on any exception it tells
// `sink` once (with `where` naming the boundary) and answers `failure`.
template <typename Action, typename Result = std::invoke_result_t<Action>>
requires(!std::is_void_v<Result>) Result
    RunGuarded(const char* where, FailureSink sink, Result failure, Action&& action)
noexcept {
    const char* what = "unknown exception";
    std::string text;
    try {
        return std::forward<Action>(action)();
    } catch (const GS::GSException& e) {
        try {
            text = e.GetMessage().ToUtf8();
            what = text.c_str();
        } catch (...) {
        }
    } catch (const std::exception& e) {
        // what() dies with the exception at the end of this handler: keep a copy.
        try {
            text = e.what();
            what = text.c_str();
        } catch (...) {
        }
    } catch (...) {
    }
    sink(where, what);
    return failure;
}

// The same for an action without an answer; answers whether it ran to its end.
template <typename Action>
requires std::is_void_v<std::invoke_result_t<Action>>
bool RunGuarded(const char* where, FailureSink sink, Action&& action) noexcept {
    return RunGuarded(where, sink, false, [&] {
        std::forward<Action>(action)();
        return true;
    });
}

// Sinks most boundaries use: the host's debug output ("<where> failed: <what>"), or a report
// to the user in the page functions' form ("failed\n <what>"). Neither throws.
void ToDebugOutput(const char* where, const char* what) noexcept;
void ToUserReport(const char* where, const char* what) noexcept;

}  // namespace mirlec::shared
