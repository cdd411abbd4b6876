#pragma once

// Small listeners on 127.0.0.1 for what the stand-in cloud cannot show: whether a client
// connected at all, a port that refuses, a connect that never completes, and a TLS server that
// offers only versions older than 1.2 and records the server name each client sent. Every port
// is bound here and held for the listener's life: none is freed and hoped for.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/tls1.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestCa.hpp"
#include "Testing/detail/TimeScale.hpp"

namespace vessik::servicetest {

// A TCP socket bound to 127.0.0.1 on a port of the system's choosing.
inline int BoundLoopbackSocket(int flags = 0) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        throw std::runtime_error("bind");
    }
    return fd;
}

inline std::uint16_t PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

inline sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A port that is ours but has no listener: a connect to it is refused.
class ClosedPort {
public:
    ClosedPort() : fd(BoundLoopbackSocket()) {}
    ~ClosedPort() { close(fd); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    std::uint16_t Port() const { return PortOf(fd); }

private:
    int fd;
};

// A listener that never accepts: counts the connections that reached it.
class ConnectionCounter {
public:
    ConnectionCounter() : fd(BoundLoopbackSocket(SOCK_NONBLOCK)) { listen(fd, 16); }
    ~ConnectionCounter() {
        for (const int c : accepted) close(c);
        close(fd);
    }
    ConnectionCounter(const ConnectionCounter&) = delete;
    ConnectionCounter& operator=(const ConnectionCounter&) = delete;
    std::uint16_t Port() const { return PortOf(fd); }

    // Connections made so far (a client's connect has completed once it returns).
    int Connections() {
        for (;;) {
            const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) break;
            accepted.push_back(c);
        }
        return static_cast<int>(accepted.size());
    }

private:
    int fd;
    std::vector<int> accepted;
};

// A listener whose accept queue is full: the kernel drops further connection requests, so a
// client's connect never completes and only its time-out ends it.
class FullBacklogListener {
public:
    FullBacklogListener() : fd(BoundLoopbackSocket()) {
        listen(fd, 0);  // room for one connection nobody accepts
        const sockaddr_in address = LoopbackAddress(PortOf(fd));
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        fillers.push_back(filler);
        connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // Once the filler is connected the queue is full.
        pollfd wait{filler, POLLOUT, 0};
        if (poll(&wait, 1, 5000) != 1) throw std::runtime_error("the filler did not connect");
    }
    ~FullBacklogListener() {
        for (const int f : fillers) close(f);
        close(fd);
    }
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;
    std::uint16_t Port() const { return PortOf(fd); }

private:
    int fd;
    std::vector<int> fillers;
};

// A TLS server that offers only TLS 1.0 and 1.1, on its own thread. OpenSSL refuses those
// versions at its default security level, so this server (and only this server) runs at level
// 0. For every ClientHello it records the server name (SNI) the client sent, "" for none.
class OldTlsListener {
public:
    explicit OldTlsListener(const vessik::cloud::CertifiedKey& leaf)
        : context(SSL_CTX_new(TLS_server_method())), fd(BoundLoopbackSocket()) {
        SSL_CTX_set_security_level(context, 0);
        SSL_CTX_set_min_proto_version(context, TLS1_VERSION);
        SSL_CTX_set_max_proto_version(context, TLS1_1_VERSION);
        UseLeaf(leaf);
        SSL_CTX_set_client_hello_cb(context, &OldTlsListener::OnClientHello, this);
        listen(fd, 8);
        worker = std::thread([this] { Serve(); });
    }
    ~OldTlsListener() {
        shutdown(fd, SHUT_RDWR);  // ends the blocking accept
        worker.join();
        close(fd);
        SSL_CTX_free(context);
    }
    OldTlsListener(const OldTlsListener&) = delete;
    OldTlsListener& operator=(const OldTlsListener&) = delete;

    std::uint16_t Port() const { return PortOf(fd); }

    // The server names of the first `count` ClientHellos, waiting (bounded) for them.
    std::vector<std::string> Names(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, vhost::testing::Scaled(std::chrono::seconds(10)),
                         [&] { return names.size() >= count; });
        return names;
    }
    int CompletedHandshakes() {
        std::lock_guard lock(mutex);
        return completed;
    }

private:
    void UseLeaf(const vessik::cloud::CertifiedKey& leaf) {
        BIO* chain = BIO_new_mem_buf(leaf.chainPem.data(), static_cast<int>(leaf.chainPem.size()));
        X509* certificate = PEM_read_bio_X509(chain, nullptr, nullptr, nullptr);
        SSL_CTX_use_certificate(context, certificate);
        X509_free(certificate);
        while (X509* issuer = PEM_read_bio_X509(chain, nullptr, nullptr, nullptr))
            SSL_CTX_add_extra_chain_cert(context, issuer);  // the context owns it now
        BIO_free(chain);
        ERR_clear_error();
        BIO* key =
            BIO_new_mem_buf(leaf.privateKeyPem.data(), static_cast<int>(leaf.privateKeyPem.size()));
        EVP_PKEY* privateKey = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
        SSL_CTX_use_PrivateKey(context, privateKey);
        EVP_PKEY_free(privateKey);
        BIO_free(key);
    }

    static int OnClientHello(SSL* ssl, int*, void* self) {
        const unsigned char* data = nullptr;
        std::size_t length = 0;
        std::string name;
        // server_name: list length (2), then entries of type (1), length (2), name.
        if (SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_server_name, &data, &length) == 1 &&
            length >= 5 && data[2] == TLSEXT_NAMETYPE_host_name) {
            const std::size_t nameLength = (std::size_t{data[3]} << 8) | data[4];
            if (5 + nameLength <= length)
                name.assign(reinterpret_cast<const char*>(data + 5), nameLength);
        }
        auto* listener = static_cast<OldTlsListener*>(self);
        std::lock_guard lock(listener->mutex);
        listener->names.push_back(name);
        listener->changed.notify_all();
        return SSL_CLIENT_HELLO_SUCCESS;
    }

    void Serve() {
        for (;;) {
            const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            timeval bound{5, 0};  // a test never hangs here
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
            SSL* ssl = SSL_new(context);
            SSL_set_fd(ssl, client);
            if (SSL_accept(ssl) == 1) {
                std::lock_guard lock(mutex);
                ++completed;
            }
            SSL_free(ssl);
            ERR_clear_error();
            close(client);
        }
    }

    SSL_CTX* context;
    int fd;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> names;
    int completed = 0;
    std::thread worker;
};

// A client that still speaks TLS 1.0 (security level 0, no verification): shows that the old
// server works and that a refusal by the add-on's clients comes from their version minimum.
inline bool OldClientCompletesHandshake(std::uint16_t port) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_security_level(context, 0);
    SSL_CTX_set_min_proto_version(context, TLS1_VERSION);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(port);
    bool done = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        timeval bound{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        done = SSL_connect(ssl) == 1;
        if (done) SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ERR_clear_error();
    close(fd);
    SSL_CTX_free(context);
    return done;
}

}  // namespace vessik::servicetest
