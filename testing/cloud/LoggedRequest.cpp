/*
 * Builds and queries LoggedRequest. MakeLoggedRequest splits the target into path and query. It
 * keeps the body in a shared buffer that `body` and every multipart part view into. The query
 * helpers re-parse `query` on each call, so repeated lookups cost a parse apiece.
 */
#include "LoggedRequest.hpp"

#include "Multipart.hpp"
#include "TextCoding.hpp"

namespace vessik::cloud {

std::optional<std::string> FindHeader(const std::vector<HeaderField>& fields,
                                      std::string_view name) {
    // For repeated fields, the first one in wire order wins.
    for (const HeaderField& field : fields)
        if (EqualsIgnoringCase(field.name, name)) return field.value;
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> LoggedRequest::QueryParams() const {
    return ParseFormEncoded(query);
}

std::optional<std::string> LoggedRequest::QueryParam(std::string_view name) const {
    for (auto& [key, value] : QueryParams())
        if (key == name) return value;
    return std::nullopt;
}

std::vector<std::string> LoggedRequest::QueryParamAll(std::string_view name) const {
    std::vector<std::string> values;
    for (auto& [key, value] : QueryParams())
        if (key == name) values.push_back(value);
    return values;
}

const MultipartPart* LoggedRequest::Part(std::string_view name) const {
    for (const MultipartPart& part : parts)
        if (part.name == name) return &part;
    return nullptr;
}

LoggedRequest MakeLoggedRequest(std::string method, std::string target,
                                std::vector<HeaderField> headers, std::string body, int version) {
    LoggedRequest request;
    request.method = std::move(method);
    request.target = std::move(target);
    // Without a '?', find gives npos, so the whole target becomes the path and the query stays
    // empty. "/a?" also gives an empty query.
    const std::size_t question = request.target.find('?');
    request.path = request.target.substr(0, question);
    if (question != std::string::npos) request.query = request.target.substr(question + 1);
    request.version = version;
    request.headers = std::move(headers);
    // The body moves into shared storage before any view is taken. Views into the `body` parameter
    // would dangle once this function returns, while copies of the request share the buffer.
    auto bytes = std::make_shared<const std::string>(std::move(body));
    request.body = *bytes;
    request.bodyBytes = std::move(bytes);
    if (auto contentType = request.Header("Content-Type")) {
        // isMultipart is set even when parsing fails, so a malformed multipart body shows as
        // isMultipart true and multipartOk false.
        if (auto boundary = MultipartBoundary(*contentType)) {
            request.isMultipart = true;
            if (auto parts = ParseMultipart(request.body, *boundary)) {
                request.multipartOk = true;
                request.parts = std::move(*parts);
            }
        }
    }
    return request;
}

}  // namespace vessik::cloud
