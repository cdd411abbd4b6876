/*
 * Keeps process-wide records of named text channels and a table of failures to inject into named
 * operations, both in one lazily built state behind one mutex. Record appends entries that
 * Recorded later returns as a copy. InjectFailure or InjectException arm an operation, and
 * TakeInjectedFailure, called as operations begin, answers the armed code or throws, counting down
 * the uses left.
 */
#include "Host/detail/HostLog.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "GSRoot/GSException.hpp"

namespace vhost {

namespace {

struct Injection {
    GSErrCode code = NoError;
    // Uses left. A value of 0 or less never counts down, so the injection lasts until cleared.
    int remaining = 0;
    // Raised as a host exception instead of answering the code.
    std::optional<std::string> exception;
};

struct State {
    std::mutex mutex;
    std::map<std::string, std::vector<std::string>> channels;
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, Injection, std::less<>> injections;
    // Whether injections holds anything: most operations pass here with none set.
    std::atomic<bool> armed{false};
};

State& GetState() {
    // Built on first use; initialization of a function-local static is thread-safe.
    static State state;
    return state;
}

}  // namespace

void Record(const std::string& channel, std::string entry) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.channels[channel].push_back(std::move(entry));
}

std::vector<std::string> Recorded(const std::string& channel) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    const auto it = s.channels.find(channel);
    // Returns a copy, so callers keep a snapshot while other threads go on recording. An unknown
    // channel gives an empty list.
    return it == s.channels.end() ? std::vector<std::string>{} : it->second;
}

void ClearRecorded(const std::string& channel) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.channels.erase(channel);
}

void ClearAllRecorded() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.channels.clear();
}

void InjectFailure(const std::string& operation, GSErrCode code, int times) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // Replaces any earlier injection for the same operation, code and count alike.
    s.injections[operation] = Injection{code, times};
    s.armed = true;
}

GSErrCode TakeInjectedFailure(std::string_view operation) {
    State& s = GetState();
    // Read without the lock, so the common no-injection path takes no mutex.
    if (!s.armed) return NoError;
    std::lock_guard lock(s.mutex);
    const auto it = s.injections.find(operation);
    if (it == s.injections.end()) return NoError;
    const GSErrCode code = it->second.code;
    const std::optional<std::string> exception = it->second.exception;
    // With remaining 2, the first call leaves 1 and the second reaches 0 and erases the entry;
    // both calls answer the code.
    if (it->second.remaining > 0 && --it->second.remaining == 0) {
        s.injections.erase(it);
        s.armed = !s.injections.empty();
    }
    // Thrown after the count is updated, so an exception injection is used up the same way as a
    // code injection.
    if (exception) throw GS::GeneralException(GS::UniString(*exception));
    return code;
}

void InjectException(const std::string& operation, const std::string& message, int times) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.injections[operation] = Injection{NoError, times, message};
    s.armed = true;
}

void ClearInjectedFailures() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.injections.clear();
    s.armed = false;
}

}  // namespace vhost
