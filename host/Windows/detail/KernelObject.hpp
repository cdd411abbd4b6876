#pragma once

#include <sys/types.h>

#include "Windows/Handles.hpp"

// What a HANDLE points to in the stand-in (internal to host/Windows).
namespace vhost::kernel {

struct Object {
    enum class Kind { File, Process, Event, Token } kind;
    int fd = -1;    // the file, the process's pidfd, or the event's eventfd (none for a token)
    pid_t pid = 0;  // a process
    bool ended = false;
    int exitCode = 0;
};

// The object behind a handle of that kind, or null (and ERROR_INVALID_HANDLE set).
Object* Of(HANDLE handle, Object::Kind kind);
Object* Any(HANDLE handle);
HANDLE Make(Object::Kind kind, int fd, pid_t pid = 0);
// Sets the thread's last error and answers 0.
BOOL Fail(DWORD error);

}  // namespace vhost::kernel
