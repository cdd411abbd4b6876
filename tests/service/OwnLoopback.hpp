#pragma once

// A loopback of a test's own: one thread moves into a new network namespace, whose 127.0.0.1
// has every port free, 443 included. Sockets made on that thread (and the threads it starts)
// live there; the rest of the test program stays on the machine's loopback.

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace vessik::servicetest {

// Runs `work` on a thread of its own network namespace with its loopback up. Answers why that
// could not be done (the right to make a namespace is missing), or nothing when `work` ran.
inline std::string OnOwnLoopback(const std::function<void()>& work) {
    std::string why;
    std::thread([&] {
        if (unshare(CLONE_NEWNET) != 0) {
            why = std::string("cannot make a network namespace: ") + std::strerror(errno);
            return;
        }
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        const bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                        (request.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &request) == 0);
        if (fd >= 0) close(fd);
        if (!up) {
            why = std::string("cannot bring the namespace's loopback up: ") + std::strerror(errno);
            return;
        }
        work();
    }).join();
    return why;
}

}  // namespace vessik::servicetest
