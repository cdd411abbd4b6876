#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "LoggedRequest.hpp"

namespace vessik::cloud {

// Which requests a misbehaviour applies to.
struct RouteMatch {
    std::string method;      // "GET", ...; empty: any method
    std::string pathPrefix;  // compared with the start of LoggedRequest::path; empty: any path
    // When set, decides alone (method and pathPrefix are then ignored).
    std::function<bool(const LoggedRequest&)> predicate;

    bool Matches(const LoggedRequest& request) const;
};

// What the server does instead of (or on top of) its normal answer.
struct Misbehaviour {
    enum class Kind {
        Status,        // answer `status` with `body` (Content-Type `contentType`) and
                       // `headers`
        Drop,          // close the connection without answering
        Stall,         // answer nothing until CloudServer::ReleaseStalls (then answer normally)
                       // or CloudServer::Stop (then close)
        HugeBody,      // answer `status` with a body of `bodyBytes` bytes, written piecewise
        Chunked,       // the normal answer, with Transfer-Encoding: chunked in `chunkSize` pieces
        Redirect,      // answer `status` (302 or 307) with a Location to a hop route,
                       // `hops` times in a row, the last one to `redirectTarget`
        ExtraHeaders,  // the normal answer, with `headers` set (replacing same-named fields)
                       // and the fields named in `removeHeaders` taken out
        HeadWithBody,  // answer `status` declaring `bodyBytes` of body, its head and the first
                       // `sentBytes` of them in one write; when fewer than declared, the rest
                       // never comes and the connection is held until the client closes it
        ExtraAnswer,   // the normal answer, then at once a whole second one (`status`, `body`)
                       // the client never asked for, in TLS records of its own (or, with
                       // `sameRecord`, in the answer's own record); both leave in one TCP
                       // segment, so the client's TLS layer takes them in together
        Trickle,       // answer `status` declaring `bodyBytes` of body: the head at once, then
                       // the body `pieceBytes` at a time, one piece every `interval`; after
                       // `sentBytes` of it the rest never comes and the connection is held
                       // until the client closes it
    };

    Kind kind = Kind::Status;
    int status = 500;
    std::string body;
    std::string contentType = "application/json";
    std::uint64_t bodyBytes = 0;
    std::uint64_t sentBytes = 0;
    std::size_t chunkSize = 7;
    std::size_t pieceBytes = 1;
    std::chrono::milliseconds interval{0};
    int hops = 1;
    std::string redirectTarget;  // target ("/path?query") of the last hop; empty: the
                                 // target of the request that started the chain
    std::vector<HeaderField> headers;
    std::vector<std::string> removeHeaders;
    bool sameRecord = false;  // ExtraAnswer: both answers in one write, one TLS record

    static Misbehaviour WithStatus(int status, std::string body = {},
                                   std::string contentType = "application/json");
    static Misbehaviour Drop();
    static Misbehaviour Stall();
    static Misbehaviour HugeBody(std::uint64_t bytes, int status = 200);
    static Misbehaviour Chunked(std::size_t chunkSize = 7);
    static Misbehaviour Redirect(int hops, std::string finalTarget = {}, int status = 302);
    static Misbehaviour ExtraHeaders(std::vector<HeaderField> set,
                                     std::vector<std::string> remove = {});
    static Misbehaviour HeadWithBody(std::uint64_t declaredBytes, std::uint64_t sentBytes,
                                     int status = 200);
    static Misbehaviour ExtraAnswer(int status, std::string body,
                                    std::string contentType = "text/plain",
                                    bool sameRecord = false);
    static Misbehaviour Trickle(std::uint64_t bodyBytes, std::size_t pieceBytes,
                                std::chrono::milliseconds interval,
                                std::uint64_t stopAfter = std::numeric_limits<std::uint64_t>::max(),
                                int status = 200);
};

std::string ToString(Misbehaviour::Kind kind);

// How many matching requests a misbehaviour applies to.
inline constexpr int kAlways = -1;

}  // namespace vessik::cloud
