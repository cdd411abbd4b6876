/*
 * Named constructors each fill a Misbehaviour of one kind, leaving the other fields at their
 * defaults. They clamp inputs that would give a zero-sized or inconsistent plan: a zero chunk or
 * piece becomes one byte, fewer than one hop becomes one, and bytes to send never exceed bytes
 * declared. RouteMatch::Matches picks the requests a misbehaviour applies to. ToString gives the
 * short lowercase name of each kind, and "unknown" for a value outside the enumeration.
 */
#include "Misbehaviour.hpp"

namespace vessik::cloud {

bool RouteMatch::Matches(const LoggedRequest& request) const {
    // A predicate overrides the other fields entirely. Otherwise an empty method matches any
    // method; a set one must equal the request's method exactly, with letter case counted.
    if (predicate) return predicate(request);
    if (!method.empty() && method != request.method) return false;
    // The path is compared with the prefix as raw text, not by segments. "/api" matches "/api/x"
    // and also "/apix". An empty prefix matches every path, and a prefix longer than the path
    // never matches.
    return request.path.compare(0, pathPrefix.size(), pathPrefix) == 0;
}

Misbehaviour Misbehaviour::WithStatus(int status, std::string body, std::string contentType) {
    Misbehaviour m;
    m.kind = Kind::Status;
    m.status = status;
    m.body = std::move(body);
    m.contentType = std::move(contentType);
    return m;
}

Misbehaviour Misbehaviour::Drop() {
    Misbehaviour m;
    m.kind = Kind::Drop;
    return m;
}

Misbehaviour Misbehaviour::Stall() {
    Misbehaviour m;
    m.kind = Kind::Stall;
    return m;
}

Misbehaviour Misbehaviour::HugeBody(std::uint64_t bytes, int status) {
    Misbehaviour m;
    m.kind = Kind::HugeBody;
    m.bodyBytes = bytes;
    m.status = status;
    // Replaces the JSON default, since the body is filler bytes.
    m.contentType = "application/octet-stream";
    return m;
}

Misbehaviour Misbehaviour::Chunked(std::size_t chunkSize) {
    Misbehaviour m;
    m.kind = Kind::Chunked;
    // A zero-size chunk marks the end of a chunked body, so zero is raised to one.
    m.chunkSize = chunkSize == 0 ? 1 : chunkSize;
    return m;
}

Misbehaviour Misbehaviour::Redirect(int hops, std::string finalTarget, int status) {
    Misbehaviour m;
    m.kind = Kind::Redirect;
    // Redirect(0) still answers with one redirect.
    m.hops = hops < 1 ? 1 : hops;
    m.redirectTarget = std::move(finalTarget);
    m.status = status;
    return m;
}

Misbehaviour Misbehaviour::ExtraHeaders(std::vector<HeaderField> set,
                                        std::vector<std::string> remove) {
    Misbehaviour m;
    m.kind = Kind::ExtraHeaders;
    m.headers = std::move(set);
    m.removeHeaders = std::move(remove);
    return m;
}

Misbehaviour Misbehaviour::HeadWithBody(std::uint64_t declaredBytes, std::uint64_t sentBytes,
                                        int status) {
    Misbehaviour m;
    m.kind = Kind::HeadWithBody;
    m.bodyBytes = declaredBytes;
    // HeadWithBody(10, 50) sends all 10 declared bytes, so the answer is complete rather than cut
    // short.
    m.sentBytes = sentBytes < declaredBytes ? sentBytes : declaredBytes;
    m.status = status;
    m.contentType = "application/octet-stream";
    return m;
}

Misbehaviour Misbehaviour::ExtraAnswer(int status, std::string body, std::string contentType,
                                       bool sameRecord) {
    // Starts from WithStatus so status, body and contentType are filled the same way, then
    // switches the kind.
    Misbehaviour m = WithStatus(status, std::move(body), std::move(contentType));
    m.kind = Kind::ExtraAnswer;
    m.sameRecord = sameRecord;
    return m;
}

Misbehaviour Misbehaviour::Trickle(std::uint64_t bodyBytes, std::size_t pieceBytes,
                                   std::chrono::milliseconds interval, std::uint64_t stopAfter,
                                   int status) {
    Misbehaviour m;
    m.kind = Kind::Trickle;
    m.bodyBytes = bodyBytes;
    // The default stopAfter is the largest value, so the cap makes it the whole body. Trickle(100,
    // 30, interval, 50) stops after 50 bytes.
    m.sentBytes = stopAfter < bodyBytes ? stopAfter : bodyBytes;
    // A zero piece would make no progress, so it becomes one byte.
    m.pieceBytes = pieceBytes == 0 ? 1 : pieceBytes;
    m.interval = interval;
    m.status = status;
    m.contentType = "application/octet-stream";
    return m;
}

std::string ToString(Misbehaviour::Kind kind) {
    switch (kind) {
        case Misbehaviour::Kind::Status:
            return "status";
        case Misbehaviour::Kind::Drop:
            return "drop";
        case Misbehaviour::Kind::Stall:
            return "stall";
        case Misbehaviour::Kind::HugeBody:
            return "huge-body";
        case Misbehaviour::Kind::Chunked:
            return "chunked";
        case Misbehaviour::Kind::Redirect:
            return "redirect";
        case Misbehaviour::Kind::ExtraHeaders:
            return "extra-headers";
        case Misbehaviour::Kind::HeadWithBody:
            return "head-with-body";
        case Misbehaviour::Kind::ExtraAnswer:
            return "extra-answer";
        case Misbehaviour::Kind::Trickle:
            return "trickle";
    }
    return "unknown";
}

}  // namespace vessik::cloud
