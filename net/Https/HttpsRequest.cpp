/*
 * Turns an HttpsRequest into an HttpsMessage and sends it through ExchangeOverTls over one
 * process-wide pool of kept connections. The idle-bound and release functions act on that same
 * pool. Each verb goes through Exchange, which puts User-Agent first, files the extra fields by
 * name and decides Content-Length. Each verb then keeps only what its result type holds.
 */
#include "Https/HttpsRequest.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "Https/RequestChecks.hpp"
#include "Https/TlsContext.hpp"

namespace {

HttpsConnectionPool& KeptConnections() {
    // Built on first use and shared by every request in the process.
    static HttpsConnectionPool pool;
    return pool;
}

// A field whose name (letter case ignored) is already in `fields` goes right after the last
// field of that name, so a repeated name travels next to its namesake; any other goes last.
void InsertField(HttpsHeaderList& fields, const HttpsHeaderList::value_type& field) {
    const auto last = std::find_if(fields.rbegin(), fields.rend(), [&](const auto& each) {
        return mirlec::network::IsFieldNamed(each.second, field.second);
    });
    // The base() of a reverse iterator points one past its element, so the field lands right after
    // the match. With [User-Agent, Accept, X], a new "accept" goes between Accept and X.
    fields.insert(last == fields.rend() ? fields.end() : last.base(), field);
}

}  // namespace

void SetHttpsIdleBound(std::chrono::milliseconds bound) {
    KeptConnections().SetIdleBound(bound);
    // A bound of zero or less also closes the connections already kept, not only later ones.
    if (bound.count() <= 0) KeptConnections().Clear();
}

void ReleaseHttpsState() {
    KeptConnections().Clear();
    mirlec::network::ReleaseTlsState();
}

HttpsRequest::HttpsRequest(std::string host, std::string target, std::string port, int version)
    : host(std::move(host)), target(std::move(target)), port(std::move(port)), version(version) {}

void HttpsRequest::AddHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(value), std::move(name));
}

void HttpsRequest::SetBodyLimit(std::uint64_t bytes) {
    bodyLimit = bytes;
}

HttpsAnswer HttpsRequest::Exchange(const char* method, const std::string& body) const {
    HttpsMessage message;
    message.method = method;
    message.host = host;
    message.port = port;
    message.target = target;
    message.version = version;
    message.headers.emplace_back("Archicad Beta", "User-Agent");
    for (const auto& field : headers) InsertField(message.headers, field);
    // The piece points into `body`, which outlives the exchange because each verb passes its own
    // string.
    if (!body.empty()) message.body.push_back({body.data(), body.size()});
    const std::string_view verb(method);
    // POST and PUT always send Content-Length, 0 for an empty body. Other verbs send it only with
    // a body.
    message.contentLength = !body.empty() || verb == "POST" || verb == "PUT";
    message.bodyLimit = bodyLimit;
    return ExchangeOverTls(message, KeptConnections());
}

HttpsGetResult HttpsRequest::Get() const {
    HttpsAnswer answer = Exchange("GET", std::string());
    return HttpsGetResult{std::move(answer.headers), answer.status, std::move(answer.body)};
}

HttpsResult HttpsRequest::Patch(std::string body) const {
    HttpsAnswer answer = Exchange("PATCH", body);
    return HttpsResult{answer.status, std::move(answer.body)};
}

HttpsResult HttpsRequest::Post(std::string body) const {
    HttpsAnswer answer = Exchange("POST", body);
    return HttpsResult{answer.status, std::move(answer.body)};
}

HttpsResult HttpsRequest::Put(std::string body) const {
    HttpsAnswer answer = Exchange("PUT", body);
    return HttpsResult{answer.status, std::move(answer.body)};
}
