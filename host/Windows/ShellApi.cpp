#include "Windows/ShellApi.hpp"

#include <cstdint>
#include <mutex>

#include "Host/detail/HostLog.hpp"

namespace {

std::mutex handlerMutex;
vhost::ShellOpenHandler& Handler() {
    static vhost::ShellOpenHandler handler;
    return handler;
}

HINSTANCE ShellResult(std::intptr_t value) {
    return reinterpret_cast<HINSTANCE>(value);
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR, INT) {
    if (file == nullptr || *file == '\0') return ShellResult(2);
    if (vhost::TakeInjectedFailure("ShellExecuteA") != NoError) return ShellResult(2);
    const std::string op = operation == nullptr ? "open" : operation;
    std::string entry = op + " " + file;
    if (parameters != nullptr && *parameters != '\0') entry += std::string(" ") + parameters;
    vhost::Record(vhost::channel::ShellOpen, entry);
    vhost::ShellOpenHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = Handler();
    }
    if (handler) handler(op, file);
    return ShellResult(42);
}

namespace vhost {

void SetShellOpenHandler(ShellOpenHandler handler) {
    std::lock_guard lock(handlerMutex);
    Handler() = std::move(handler);
}

}  // namespace vhost
