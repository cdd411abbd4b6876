#pragma once

#include <sys/socket.h>

#include <cerrno>

namespace HTTP::Client::detail {

// True while nothing has arrived on the idle socket `fd`: neither the peer's close nor stray
// bytes (an idle HTTP connection receives nothing, so anything there means it is done for).
inline bool IdleSocketStillOpen(int fd) {
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace HTTP::Client::detail
