/*
 * Implements the shell open calls for non-Windows builds. Both entry points convert their text to
 * UTF-8 and meet in ShellOpen, which records the request and passes it to the handler that
 * SetShellOpenHandler installs under a shared mutex.
 */
#include "Windows/ShellApi.hpp"

#include <cstdint>
#include <mutex>

#include "GSRoot/detail/Windows1252.hpp"
#include "Host/detail/HostLog.hpp"

namespace {

std::mutex handlerMutex;
// Function-local static, so the handler exists before any call uses it; read or write it only
// while holding handlerMutex.
vhost::ShellOpenHandler& Handler() {
    static vhost::ShellOpenHandler handler;
    return handler;
}

HINSTANCE ShellResult(std::intptr_t value) {
    return reinterpret_cast<HINSTANCE>(value);
}

// The open itself, with every text in UTF-8.
HINSTANCE ShellOpen(const char* callName, const std::string& operation, const std::string& file,
                    const std::string& parameters) {
    if (file.empty()) return ShellResult(2);
    if (vhost::TakeInjectedFailure(callName) != NoError) return ShellResult(2);
    // An empty or null operation is recorded and handed on as "open".
    const std::string op = operation.empty() ? "open" : operation;
    std::string entry = op + " " + file;
    if (!parameters.empty()) entry += " " + parameters;
    vhost::Record(vhost::channel::ShellOpen, entry);
    // The handler is copied under the lock and called outside it, so a handler that itself calls
    // SetShellOpenHandler does not deadlock on handlerMutex.
    vhost::ShellOpenHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = Handler();
    }
    if (handler) handler(op, file);
    // 42 is simply a value above 32, which callers read as success.
    return ShellResult(42);
}

// 8-bit text as Windows reads it: in the system code page.
std::string FromCodePage(LPCSTR text) {
    return text == nullptr ? std::string() : vhost::Utf8FromWindows1252(text);
}

std::string FromWide(LPCWSTR text) {
    return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR, INT) {
    return ShellOpen("ShellExecuteA", FromCodePage(operation), FromCodePage(file),
                     FromCodePage(parameters));
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR, INT) {
    return ShellOpen("ShellExecuteW", FromWide(operation), FromWide(file), FromWide(parameters));
}

namespace vhost {

void SetShellOpenHandler(ShellOpenHandler handler) {
    std::lock_guard lock(handlerMutex);
    Handler() = std::move(handler);
}

}  // namespace vhost
