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

#include "Https/ArrivalWatch.hpp"
#include "Https/BodyPiece.hpp"
#include "Https/IdlePool.hpp"

// On Windows, Boost.Asio brings in <windows.h>, which names GetMessage GetMessageA; the host's
// exception keeps its GetMessage for every file that reads a failure after this header.
#ifdef GetMessage
#undef GetMessage
#endif

// One header field as (value, name).
using HttpsHeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpsResult {
    int status = -1;
    std::string body;  // the answer's body, or the error text when status is -1
};

struct HttpsGetResult {
    HttpsHeaderList headers;  // the answer's fields as (value, name)
    int status = -1;
    std::string body;
};

// How long each step of an exchange may take. The read time-out bounds a stall, not the answer:
// each wait for the answer's next bytes, and each period in which an answer that has begun brings
// fewer than 1 KiB.
struct HttpsTimeouts {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds handshake{30000};
    std::chrono::milliseconds read{30000};
};

// What every exchange takes from the deployment: the PEM file of authorities trusted besides the
// system's (none when empty) and the time-outs.
struct HttpsTransport {
    std::string extraCaFile;
    HttpsTimeouts timeouts;
};

// Where the exchanges read their transport settings from, once per exchange (whoever owns the
// deployment's settings sets it; without a source the built-in values above hold).
void SetHttpsTransportSource(std::function<HttpsTransport()> source);

// Trusts the system's authorities plus the deployment's extra CA file. Raises
// mirlec::network::SecurityException (of the host family) when the extra file cannot be loaded.
void LoadRootCertificates(boost::asio::ssl::context& context);

// The largest answer body an exchange reads unless told otherwise.
inline constexpr std::uint64_t DefaultHttpsBodyLimit = 8 * 1024 * 1024;
// The largest answer head (status line and fields), the HTTP library's default.
inline constexpr std::uint32_t DefaultHttpsHeadLimit = 8 * 1024;

// A verified TLS connection of the HTTPS client with its own I/O context, kept alive between
// exchanges while the server allows.
struct HttpsConnection {
    explicit HttpsConnection(std::shared_ptr<boost::asio::ssl::context> tls);

    boost::asio::io_context ioc;
    std::shared_ptr<boost::asio::ssl::context> tls;  // kept as long as the stream uses it
    // The origin whose TLS sessions the connection resumes and keeps (none when empty); set
    // before the first exchange, and outlives the stream, which refers to it.
    std::string sessionOrigin;
    boost::asio::ssl::stream<boost::beast::tcp_stream> stream;
    boost::beast::flat_buffer buffer;
    bool open = false;             // connected and the handshake done
    std::size_t lowWatermark = 1;  // bytes the socket holds before a read wakes
    bool wakeByBlock = true;       // false once a stall check found bytes held below the mark
    bool reusable = false;  // the last answer was read whole and the server keeps the connection

    // True when the connection may carry the next request: reusable, and nothing at all has
    // arrived on it since its last answer (neither the server's close nor an answer it sent
    // unasked), whether on the socket or already in the TLS layer.
    bool StillOpen();
    // Closes the socket at once (no TLS goodbye is awaited).
    void Close();
    // Reads wake once the socket holds `bytes` (1: at once).
    void SetLowWatermark(std::size_t bytes);
};

// Why an exchange failed, for callers that tell the causes apart.
enum class HttpsFailure {
    None,       // an answer was read
    Refused,    // the request was refused before a connection was made
    Resolve,    // the host name did not resolve
    Connect,    // no connection (refused, unreachable, or past the connect time-out)
    Handshake,  // the TLS handshake failed or was refused
    Timeout,    // the connect, handshake or a write took longer than its time-out
    Write,      // the request could not be written
    Stalled,    // the answer stalled or dripped (the read time-out)
    TooLarge,   // the answer's body is larger than the limit, or its head too large
    Closed,     // the connection ended before the whole answer
    Read,       // the answer could not be read otherwise (not HTTP)
    Memory,     // memory for the exchange could not be had
};

// One request as it goes out: the request line, Host, then `headers` in their order, then
// Content-Length when `contentLength` (also for an empty body), then the body's pieces.
struct HttpsMessage {
    std::string method = "GET";  // an HTTP token
    std::string host;            // may carry ":port", which then replaces `port`
    std::string port = "443";
    std::string hostField;  // the Host field's value; empty: `host` as given
    std::string target = "/";
    int version = 11;
    HttpsHeaderList headers;  // as (value, name)
    std::vector<HttpsBodyPiece> body;
    bool contentLength = false;
    std::uint64_t bodyLimit = DefaultHttpsBodyLimit;
    std::uint32_t headLimit = DefaultHttpsHeadLimit;  // the answer's status line and fields
};

struct HttpsAnswer {
    HttpsFailure failure = HttpsFailure::Refused;
    int status = -1;
    std::string body;  // the answer's body, or the error text when status is -1
    HttpsHeaderList headers;
};

// One HTTP/1.1 exchange over a verified TLS connection: a new one (resolve, connect,
// handshake) or one kept from an earlier exchange (straight to the write).
class sessionX : public std::enable_shared_from_this<sessionX> {
public:
    sessionX(HttpsConnection& connection, const HttpsTimeouts& timeouts,
             std::uint64_t bodyLimit = DefaultHttpsBodyLimit,
             std::uint32_t headLimit = DefaultHttpsHeadLimit);

    // `head` is the whole request head; the pieces follow it. Both must outlive the exchange.
    void Run(const char* host, const char* port, std::string head,
             const std::vector<HttpsBodyPiece>& pieces, bool headRequest);

    void OnResolve(boost::beast::error_code ec,
                   boost::asio::ip::tcp::resolver::results_type results);
    void OnConnect(boost::beast::error_code ec,
                   const boost::asio::ip::tcp::resolver::results_type::endpoint_type& endpoint);
    void OnHandshake(boost::beast::error_code ec);
    void OnWrite(boost::beast::error_code ec, std::size_t bytes);
    void OnHeader(boost::beast::error_code ec, std::size_t bytes);
    void OnRead(boost::beast::error_code ec, std::size_t bytes);
    void ReadSome();
    // How many bytes the socket should hold before the next read wakes: a block when the body's
    // declared rest certainly brings that many, else 1.
    std::size_t WakeAfter() const;

    HttpsResult TakeResult();
    const HttpsHeaderList& Headers() const { return headers; }
    HttpsFailure Failure() const { return failure; }
    // The write of the request failed (nothing of an answer was read).
    bool WriteFailed() const { return failure == HttpsFailure::Write; }

private:
    void Fail(HttpsFailure why, const char* prefix, const boost::beast::error_code& ec);
    // Writes the next block of the request (the head, then the body's pieces).
    void WriteNext();

    HttpsConnection& connection;
    std::string head;
    const std::vector<HttpsBodyPiece>* pieces = nullptr;
    std::size_t piece = 0;    // the piece being written
    std::size_t written = 0;  // of that piece
    bool headWritten = false;
    bool headRequest = false;  // an answer to HEAD has no body
    std::string body;
    int status = -1;
    HttpsFailure failure = HttpsFailure::None;
    HttpsHeaderList headers;

    HttpsTimeouts timeouts;
    std::uint64_t bodyLimit;
    std::uint32_t headLimit;
    std::unique_ptr<boost::beast::http::response_parser<boost::beast::http::string_body>> parser;
    mirlec::network::ArrivalWatch watch;
    mirlec::network::WatchedBuffer<boost::beast::flat_buffer> watchedBuffer;
};

// Kept HTTPS connections by origin; each client keeps its own pool.
using HttpsConnectionPool = mirlec::network::IdlePool<HttpsConnection>;

// Sends `message` and reads its answer: over a connection of `pool` to the same origin (host,
// port, trusted authorities) when one is kept and nothing arrived on it since its last answer,
// else over a new one, which goes into the pool when the server keeps it. A request safe to
// repeat whose write fails on a kept connection is sent once more over a new one. The message is
// checked first, and refused (failure Refused) without a connection when its host has
// characters no host name has ("invalid host"), its target blanks or controls ("invalid request
// target"), its method is not a token ("invalid method"), or a field's name is not a token, its
// value holds CR, LF or NUL, or it names a field the exchange writes itself: Host,
// Content-Length, Transfer-Encoding ("invalid header field"). An empty host is refused with an
// empty text.
HttpsAnswer ExchangeOverTls(const HttpsMessage& message, HttpsConnectionPool& pool);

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

    // Appends one extra field.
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
