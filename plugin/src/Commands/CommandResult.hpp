#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

// The answer of one module command call. The calling add-on creates and owns it, passes it as
// the pointer parameter "result" and waits for `ready`, possibly on another thread. Its layout is
// shared with the calling add-ons: do not reorder or add fields.
struct CommandResultValue {
    std::string text;
    bool ok = false;

    CommandResultValue() = default;
    CommandResultValue(const CommandResultValue&) = default;
    CommandResultValue& operator=(const CommandResultValue&) = default;
    // Copies ok, moves the text and leaves the source text empty.
    CommandResultValue& operator=(CommandResultValue&& other) noexcept;
};

struct CommandResult {
    std::shared_ptr<std::mutex> mutex;
    std::shared_ptr<std::condition_variable> condition;
    bool ready = false;
    CommandResultValue value;

    // Stores the answer under the caller's mutex, sets ready and wakes every waiter. The text
    // argument is moved from.
    void SetResult(bool ok, std::string text);
};
