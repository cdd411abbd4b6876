#pragma once

#include "GSRoot/GSException.hpp"

namespace mirlec::network {

// What the add-on's HTTPS exchanges raise, by the failure's cause. They are of the host's
// exception family, so every boundary that reports a host failure reports these too.
class HttpsException : public GS::GeneralException {
public:
    using GS::GeneralException::GeneralException;
};

// The address cannot be used: not an https address, no host, a bad port.
class BadAddressException : public HttpsException {
public:
    using HttpsException::HttpsException;
};

// The host name does not resolve, nobody accepts the connection, or the peer closed it before
// a whole answer had arrived.
class ConnectionException : public HttpsException {
public:
    using HttpsException::HttpsException;
};

// The TLS handshake failed, or the trusted authorities cannot be loaded.
class SecurityException : public HttpsException {
public:
    using HttpsException::HttpsException;
};

// A connect, handshake, write or read step took longer than its time-out.
class TimeoutException : public HttpsException {
public:
    using HttpsException::HttpsException;
};

// The answer is not HTTP/1.x, too large, or a redirect that cannot be followed.
class ProtocolException : public HttpsException {
public:
    using HttpsException::HttpsException;
};

}  // namespace mirlec::network
