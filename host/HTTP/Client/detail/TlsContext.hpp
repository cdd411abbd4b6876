#pragma once

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

// The TLS set-up of the stand-in's HTTP module (the real host brings its own).
namespace HTTP::Client::detail {

// The verified client context for the system's authorities plus the PEM file `extraCaFile` (when
// not empty): TLS 1.2 or newer, the peer always verified. One per set of authorities (a changed
// file makes a new one), shared by the module's connections. Raises SecurityException when the
// extra file cannot be loaded. Thread-safe.
std::shared_ptr<boost::asio::ssl::context> SharedTlsContext(const std::string& extraCaFile);

// The origin a connection's TLS sessions belong to: the authorities, the host and the port.
std::string SessionOrigin(const std::string& extraCaFile, const std::string& host,
                          const std::string& port);

// Before the handshake: hands the connection the session last kept for `origin` (which is then
// no longer kept, so no other connection gets it), and keeps the sessions the server issues on
// it for `origin`. `origin` must outlive the connection. Thread-safe.
void ResumeSessions(SSL* ssl, const std::string* origin);

// Drops every kept session (for tests).
void ForgetTlsSessions();

}  // namespace HTTP::Client::detail
