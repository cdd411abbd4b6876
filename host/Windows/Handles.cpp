/*
 * Linux side of the kernel handles: a HANDLE is a pointer to a heap Object that Make allocates and
 * CloseHandle deletes, Any and Of turn a handle back into its Object, and the last error is
 * thread_local so each thread sees only its own failures.
 */
#include "Windows/Handles.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include "Windows/detail/KernelObject.hpp"

namespace {
thread_local DWORD lastError = 0;
}

namespace vhost::kernel {

Object* Any(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        lastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return static_cast<Object*>(handle);
}

Object* Of(HANDLE handle, Object::Kind kind) {
    Object* object = Any(handle);
    // A handle of another kind fails like a null one, with ERROR_INVALID_HANDLE.
    if (object != nullptr && object->kind != kind) {
        lastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return object;
}

HANDLE Make(Object::Kind kind, int fd, pid_t pid) {
    auto* object = new Object{kind};
    object->fd = fd;
    object->pid = pid;
    return object;
}

// Answers 0 so a BOOL call can end with return Fail(code).
BOOL Fail(DWORD error) {
    lastError = error;
    return 0;
}

}  // namespace vhost::kernel

BOOL CloseHandle(HANDLE handle) {
    auto* object = vhost::kernel::Any(handle);
    if (object == nullptr) return 0;
    if (object->kind == vhost::kernel::Object::Kind::Process && !object->ended) {
        // Nobody waits for the child any more: reap it without blocking when it has ended; a
        // child still running is left to run.
        int status = 0;
        waitpid(object->pid, &status, WNOHANG);
    }
    if (object->fd >= 0) close(object->fd);
    delete object;
    return 1;
}

DWORD GetLastError() {
    return lastError;
}

void SetLastError(DWORD error) {
    lastError = error;
}
