#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The exchange beneath the client comes with it: its callers and tests name its parts.
#include "Https/BodyPiece.hpp"
#include "Https/ExchangeOverTls.hpp"
#include "Https/HttpsConnection.hpp"
#include "Https/HttpsMessage.hpp"
#include "Https/HttpsTransport.hpp"
#include "Https/IdlePool.hpp"
#include "Https/SessionX.hpp"

// On Windows, Boost.Asio brings in <windows.h>, which names GetMessage GetMessageA; the host's
// exception keeps its GetMessage for every file that reads a failure after this header.
#ifdef GetMessage
#undef GetMessage
#endif

// How long a kept HTTPS connection may stay unused before it is closed (0: none is kept). For
// the whole process. The add-on keeps the default; tests set it to see connections kept or not
// without waiting out the default.
void SetHttpsIdleBound(std::chrono::milliseconds bound);

// Closes every kept HTTPS connection and lets go of the TLS contexts and sessions, so that an
// unloaded add-on leaves nothing of them behind; later exchanges make new ones.
void ReleaseHttpsState();

// The description of one request. The host text may carry ":port", which then replaces the
// port given; the Host field carries the host text as given.
//
// Connections are kept per origin (host, port and trusted authorities) for the whole process, so
// later requests to the same server skip the connect and the TLS handshake; a kept connection
// the server has closed is replaced before anything is sent, and a GET or PUT whose write fails
// on a kept connection is sent once more over a new one.
//
// Everything is checked before a connection is made; an exchange fails (status -1) without
// sending anything for a host text with characters no host name has ("invalid host"), a target
// holding blanks or control characters ("invalid request target"), or an extra field whose name
// is not an HTTP token, whose value holds CR, LF or NUL, or that names a field the exchange
// writes itself: Host, Content-Length, Transfer-Encoding ("invalid header field"). An empty host
// fails with an empty text.
class HttpsRequest {
public:
    HttpsRequest(std::string host, std::string target, std::string port, int version);

    // Adds one extra field. It goes out after Host and User-Agent ("Archicad Beta"): right after
    // the last field of its name (letter case ignored), a second User-Agent included, or else
    // after all fields added before it.
    void AddHeader(std::string name, std::string value);

    // The largest answer body read (8 MiB unless set); a larger one fails the exchange.
    void SetBodyLimit(std::uint64_t bytes);

    HttpsGetResult Get() const;
    HttpsResult Patch(std::string body) const;
    HttpsResult Post(std::string body) const;
    HttpsResult Put(std::string body) const;

private:
    HttpsAnswer Exchange(const char* method, const std::string& body) const;

    std::string host;
    std::string target;
    std::string port;
    int version;
    HttpsHeaderList headers;
    std::uint64_t bodyLimit = DefaultHttpsBodyLimit;
};
