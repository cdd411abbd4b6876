#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "HTTP/Client/BodyChannel.hpp"
#include "HTTP/Client/Request.hpp"
#include "HTTP/Client/Response.hpp"
#include "HTTP/HTTPException.hpp"
#include "InputOutput/URI.hpp"

namespace HTTP::Client {

class ClientConnection;
struct Timeouts;

// The stand-in's own settings of a connection, for devhost (detail/ConnectionSettings.hpp).
namespace detail {
void SetTimeouts(ClientConnection& connection, const Timeouts& timeouts);
void SetExtraCertificateAuthorityFile(ClientConnection& connection, const std::string& path);
}  // namespace detail

// How long each step of an exchange may take.
struct Timeouts {
    std::chrono::milliseconds connect{30000};    // name lookup and TCP connect
    std::chrono::milliseconds handshake{30000};  // TLS handshake
    // Each block written; each wait for an answer's next bytes, and each period in which an
    // answer that has begun brings fewer than 1 KiB (a drip): never a whole answer.
    std::chrono::milliseconds read{30000};
};

// One HTTPS connection to the host of an address. TLS 1.2 or newer; the peer's certificate is
// checked against the system's trusted authorities (plus, for devhost, an extra CA file:
// detail/ConnectionSettings.hpp), and against the host name (or the IP address when the host is
// one). Redirects are followed only after SetMaximumRedirection. Answers are taken up to
// 512 MiB. Every failure is raised as an HTTP::HTTPException, an answer too large to hold
// included.
class ClientConnection {
public:
    explicit ClientConnection(const IO::URI::URI& uri);
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // How many redirects BeginReceive follows (0, the default: none).
    void SetMaximumRedirection(Int32 count);

    void Connect();
    void Send(const Request& request);
    void Send(const Request& request, const char* data, GSSize count);
    // Reads the answer's status line and header fields into the response (following redirects
    // where allowed); the body is read through the channel answered.
    BodyChannel& BeginReceive(Response& response);
    void FinishReceive();
    // Ends the connection; `graceful` also says goodbye at the TLS level (briefly bounded).
    void Close(bool graceful);

    bool IsConnected() const;

private:
    friend void detail::SetTimeouts(ClientConnection& connection, const Timeouts& timeouts);
    friend void detail::SetExtraCertificateAuthorityFile(ClientConnection& connection,
                                                         const std::string& path);
    // One piece of a body; the bytes are the caller's and are not copied.
    struct BodyPiece {
        const char* data = nullptr;
        std::size_t size = 0;
    };
    void Send(const Request& request, const std::vector<BodyPiece>& body, bool hasBody);
    void SendNow(const Request& request, const std::vector<BodyPiece>& body, bool hasBody);
    BodyChannel& Receive(Response& response);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace HTTP::Client
