#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Https/BodyPiece.hpp"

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

// The largest answer body an exchange reads unless told otherwise.
inline constexpr std::uint64_t DefaultHttpsBodyLimit = 8 * 1024 * 1024;
// The largest answer head (status line and fields), the HTTP library's default.
inline constexpr std::uint32_t DefaultHttpsHeadLimit = 8 * 1024;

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

// The step of an exchange a failure ended it in.
enum class HttpsStep {
    Check,      // the request's checks, before any connection
    Resolve,    // the name lookup
    Connect,    // the connect
    Handshake,  // the TLS handshake
    Write,      // the write of the request
    Read,       // the read of the answer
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
    // When status is -1: the step that failed and the cause alone, without the step's words (the
    // networking or TLS library's text, the stall's or the limit's), for a caller's own sentence.
    HttpsStep step = HttpsStep::Check;
    std::string cause;
};
