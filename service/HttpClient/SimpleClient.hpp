#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "GSRoot/Array.hpp"
#include "GSRoot/Pair.hpp"
#include "GSRoot/UniString.hpp"
#include "HTTP/MessageHeader/Method.hpp"
#include "Https/BodyPiece.hpp"
#include "Https/IdlePool.hpp"

struct HttpsConnection;

namespace mirlec::httpclient {

struct HttpResult {
    Int32 status = 0;
    GS::UniString body;
};

using NameValueList = GS::Array<GS::Pair<GS::UniString, GS::UniString>>;

// A blocking client over the add-on's own HTTPS exchange (net/Https): the add-on's User-Agent and
// the stored header fields (the bearer token) on every request. Every status comes back to the
// caller; a failed exchange is raised as an mirlec::network::HttpsException of the kind of its
// cause, its text a sentence of what failed, the address tried and the cause ("cannot connect to
// host:443: Connection refused"); an answer refused by the deployment's answer limit names that
// limit (VESSIK_ANSWER_LIMIT_BYTES). An address it cannot use (not an absolute https one) is
// refused as a BadAddressException naming it, its password hidden. A request refused before a
// connection is made (a header field, a body without bytes, the exchange's own checks: "HTTP
// request refused: invalid host") raises GS::IllegalArgumentException naming what is refused,
// not the address.
//
// Connections are kept alive per origin between requests and closed after an idle bound. A kept
// connection on which anything arrived meanwhile (the server's close, an answer it sent unasked)
// is replaced by a new one before anything is sent; when sending over a kept connection fails,
// a request that is safe to repeat is sent once more over a new one. Each exchange has its
// connection to itself, so two threads never interleave on one.
class SimpleClient {
public:
    using Method = HTTP::MessageHeader::Method::Id;

    SimpleClient();
    ~SimpleClient();
    SimpleClient(const SimpleClient&) = delete;
    SimpleClient& operator=(const SimpleClient&) = delete;

    HttpResult Request(const GS::UniString& url, Method method);
    HttpResult RequestWithQuery(const GS::UniString& url, const NameValueList& query,
                                Method method);
    HttpResult Send(const GS::UniString& url, const char* data, Int32 length,
                    const GS::UniString& contentType, Method method);
    // As Send, with a body made of pieces sent one after another (a multipart head, a file's
    // bytes, its tail), never joined in memory.
    using BodyPiece = HttpsBodyPiece;
    HttpResult SendPieces(const GS::UniString& url, const std::vector<BodyPiece>& body,
                          const GS::UniString& contentType, Method method);
    // Sends the caller's header fields after the stored ones; afterwards `headers` holds the
    // answer's fields.
    HttpResult RequestWithHeaders(const GS::UniString& url, const NameValueList& query,
                                  NameValueList& headers, Method method);
    // For the pages: the stored fields are not sent, redirects are followed (up to 20), and
    // `headers` is replaced by the answer's fields.
    HttpResult Fetch(const GS::UniString& url, const NameValueList& query, NameValueList& headers,
                     const GS::UniString& body, Method method);

    // Stores ("Authorization", "Bearer <token>") as the one extra field, unless the token is the
    // one already stored. An empty first token stores nothing.
    void SetBearerToken(const GS::UniString& token);

    // A copy of the stored extra fields (tests and diagnostics; values are secrets).
    NameValueList GetStoredHeaders() const;

    // How long a kept connection may stay unused (0: no connection is kept).
    void SetIdleBound(std::chrono::milliseconds bound);

private:
    struct Exchange;
    HttpResult Perform(const Exchange& exchange);

    // The worker thread of the image editor uses the shared client too.
    mutable std::mutex mutex;
    NameValueList headers;
    GS::UniString token;
    std::unique_ptr<network::IdlePool<HttpsConnection>> idle;
};

// The User-Agent sent before start-up has built the add-on's own.
inline const char* const FallbackUserAgent = "Whatever Floats your boat 2.0";

}  // namespace mirlec::httpclient
