#include "Commands/CommandResult.hpp"

CommandResultValue& CommandResultValue::operator=(CommandResultValue&& other) noexcept {
    ok = other.ok;
    text = std::move(other.text);
    other.text.clear();
    return *this;
}

void CommandResult::SetResult(bool ok, std::string text) {
    CommandResultValue answer;
    answer.ok = ok;
    answer.text = std::move(text);
    text.clear();

    // A caller that gave no mutex or condition cannot be waiting on another thread; store the
    // answer all the same rather than dereference nothing.
    std::unique_lock<std::mutex> lock;
    if (mutex) lock = std::unique_lock(*mutex);
    value = std::move(answer);
    ready = true;
    if (condition) condition->notify_all();
}
