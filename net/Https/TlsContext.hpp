#pragma once

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

// On Windows, Boost.Asio brings in <windows.h>, which names GetMessage GetMessageA; the host's
// exception keeps its GetMessage for every file that reads a failure after this header.
#ifdef GetMessage
#undef GetMessage
#endif

namespace mirlec::network {

// The verified TLS client context for one set of trusted authorities: the system's, plus the PEM
// file `extraCaFile` when it is not empty. Made once per set for the whole process and shared by
// every connection (its settings never change once made; host names are checked per connection):
// TLS 1.2 or newer, the peer always verified. The system's authorities are those of its root
// store (TrustSystemAuthorities), never the TLS library's own folders.
// A changed extra file makes a new context. Raises SecurityException when the extra file cannot
// be loaded. Thread-safe.
std::shared_ptr<boost::asio::ssl::context> SharedTlsContext(const std::string& extraCaFile);

// Trusts the authorities of the system's root store (SystemRootCertificates), read whole the
// first time a chain needs an authority that the context does not hold yet.
void TrustSystemAuthorities(SSL_CTX* context);

// The origin a connection's TLS sessions belong to: the set of trusted authorities (the extra
// file as it is now), the host and the port.
std::string SessionOrigin(const std::string& extraCaFile, const std::string& host,
                          const std::string& port);

// TLS session resumption for a connection of a shared context about to shake hands: offers the
// session last issued for `origin` (if any; it is then no longer kept, so no other connection is
// offered it), and keeps the sessions the server issues on this connection for `origin`. A session
// is never offered to another origin, and only sessions of fully verified handshakes exist.
// `origin` must outlive the connection. Thread-safe.
void ResumeSessions(SSL* ssl, const std::string* origin);

// Drops every kept session (for tests).
void ForgetTlsSessions();

// Lets go of every context, kept session and the deferred lookup's method, so that an unloaded
// add-on leaves nothing of them behind. Connections still holding a context keep it alive.
void ReleaseTlsState();

}  // namespace mirlec::network
