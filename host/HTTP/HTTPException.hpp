#pragma once

#include "GSRoot/GSException.hpp"

namespace HTTP {

// Root of what the HTTP module raises.
class HTTPException : public GS::GeneralException {
public:
    using GS::GeneralException::GeneralException;
};

namespace Client {

// The address cannot be used: not an https address, no host, a bad port.
class BadAddressException : public HTTPException {
public:
    using HTTPException::HTTPException;
};

// The host name does not resolve, nobody accepts the connection, or the peer closed it before
// a whole answer had arrived.
class ConnectionException : public HTTPException {
public:
    using HTTPException::HTTPException;
};

// The TLS handshake failed: the peer's certificate was refused or no common protocol exists.
class SecurityException : public HTTPException {
public:
    using HTTPException::HTTPException;
};

// A connect, handshake, write or read step took longer than its time-out.
class TimeoutException : public HTTPException {
public:
    using HTTPException::HTTPException;
};

// The answer is not HTTP/1.x, too large, or a redirect that cannot be followed.
class ProtocolException : public HTTPException {
public:
    using HTTPException::HTTPException;
};

}  // namespace Client
}  // namespace HTTP
