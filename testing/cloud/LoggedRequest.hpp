#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vessik::cloud {

// One header field, name and value exactly as they came (the value without the blanks that
// surround it on the wire).
struct HeaderField {
    std::string name;
    std::string value;
    bool operator==(const HeaderField&) const = default;
};

// First value of the field `name` (letter case ignored), or nothing.
std::optional<std::string> FindHeader(const std::vector<HeaderField>& fields,
                                      std::string_view name);

// One part of a multipart/form-data body.
struct MultipartPart {
    std::vector<HeaderField> headers;  // in the order they came
    std::string name;                  // from Content-Disposition; empty when absent
    std::optional<std::string> filename;
    std::string contentType;  // the part's Content-Type field; empty when absent
    // The part's bytes. They live in the body of the request the part came from (see
    // LoggedRequest::body): keep that request (or a copy of it) alive while using them.
    std::string_view body;
};

// A request as the server received it. Copies are cheap: the body is shared, not copied.
struct LoggedRequest {
    std::uint64_t sequence = 0;        // 1, 2, 3... in arrival order
    std::uint64_t connectionId = 0;    // requests on one kept-alive connection share it
    bool tlsSessionOffered = false;    // the client's hello offered an earlier TLS session
    bool tlsResumed = false;           // the connection's handshake resumed an earlier session
    std::string method;                // "GET", "POST"...
    std::string target;                // as sent: path and query
    std::string path;                  // the target up to "?" (not decoded)
    std::string query;                 // after "?" (not decoded); empty when absent
    int version = 11;                  // 10 or 11
    std::vector<HeaderField> headers;  // in wire order
    std::shared_ptr<const std::string> bodyBytes = std::make_shared<const std::string>();
    std::string_view body;  // view of *bodyBytes
    // The parts when the body is multipart/form-data and parses; empty otherwise.
    std::vector<MultipartPart> parts;
    bool isMultipart = false;  // Content-Type says multipart/form-data
    bool multipartOk = false;  // ...and the body parsed
    std::string misbehaviour;  // what the server did instead of answering normally, or empty

    std::optional<std::string> Header(std::string_view name) const {
        return FindHeader(headers, name);
    }
    // Query parameters, percent-decoded ("+" as blank), in order.
    std::vector<std::pair<std::string, std::string>> QueryParams() const;
    // First value of a query parameter, or nothing.
    std::optional<std::string> QueryParam(std::string_view name) const;
    // All values of a query parameter, in order.
    std::vector<std::string> QueryParamAll(std::string_view name) const;
    // The part with this form-data name, or null.
    const MultipartPart* Part(std::string_view name) const;
};

// Builds a LoggedRequest from its pieces (parses the target and any multipart body).
LoggedRequest MakeLoggedRequest(std::string method, std::string target,
                                std::vector<HeaderField> headers, std::string body,
                                int version = 11);

}  // namespace vessik::cloud
