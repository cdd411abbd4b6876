#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace vessik::plugintest {

// A TCP socket bound to 127.0.0.1:port, not listening; -1 when the port is taken. With
// `port` 0 the system picks one.
inline int BindLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A port on 127.0.0.1 where nothing answers for as long as this object lives: it holds a bound
// socket that does not listen, so a connection is refused and no one else can take the port.
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort() : fd(BindLoopback(0)) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (fd >= 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~ClosedLoopbackPort() {
        if (fd >= 0) ::close(fd);
    }
    ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
    ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;

    // 0 when no port could be bound.
    std::uint16_t Get() const { return port; }

private:
    int fd;
    std::uint16_t port = 0;
};

// A port on 127.0.0.1 for the add-on's own server to bind, held for this object's life.
//
// The add-on binds a configured port itself (no port 0), so the test cannot keep a socket on it.
// The port is therefore taken where the system never hands one out by itself (below its
// ephemeral range: no bind to port 0 and no outgoing connection gets it), it is free when
// reserved, and a lock file claims it against every other test that reserves ports this way.
class ReservedLoopbackPort {
public:
    ReservedLoopbackPort() {
        constexpr std::uint16_t first = 20000;
        std::uint16_t ephemeralLow = 32768;
        std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralLow;
        if (ephemeralLow <= first) return;
        const unsigned span = ephemeralLow - first;
        // Processes start at different places, so they rarely compete for the same locks.
        const unsigned start = static_cast<unsigned>(::getpid()) * 7919u % span;
        for (unsigned i = 0; i < span && port == 0; ++i) {
            const auto candidate = static_cast<std::uint16_t>(first + (start + i) % span);
            if (Claim(candidate)) port = candidate;
        }
    }
    ~ReservedLoopbackPort() {
        if (lock >= 0) ::close(lock);  // releases the claim
    }
    ReservedLoopbackPort(const ReservedLoopbackPort&) = delete;
    ReservedLoopbackPort& operator=(const ReservedLoopbackPort&) = delete;

    // 0 when no port could be reserved.
    std::uint16_t Get() const { return port; }

private:
    bool Claim(std::uint16_t candidate) {
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("vessik-test-port-" + std::to_string(candidate));
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        // Claimed among the tests; taken by nothing else right now? A socket that never
        // listened leaves nothing behind when it is closed.
        const int probe = BindLoopback(candidate);
        if (probe < 0) {
            ::close(fd);
            return false;
        }
        ::close(probe);
        lock = fd;
        return true;
    }

    int lock = -1;
    std::uint16_t port = 0;
};

// Whether something accepts TCP connections on 127.0.0.1:port.
inline bool AcceptsConnections(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace vessik::plugintest
