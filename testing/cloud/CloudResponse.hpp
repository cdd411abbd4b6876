#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LoggedRequest.hpp"

namespace vessik::cloud {

// An answer of the stand-in cloud, before it goes on the wire (Content-Length is added then).
struct CloudResponse {
    int status = 200;
    std::vector<HeaderField> headers;  // in sending order
    std::string body;

    std::optional<std::string> Header(std::string_view name) const {
        return FindHeader(headers, name);
    }
    // Replaces every field named `name` (letter case ignored) with one field at the end.
    void SetHeader(std::string name, std::string value);
    void RemoveHeader(std::string_view name);

    static CloudResponse Json(int status, std::string body);
    static CloudResponse Text(int status, std::string body, std::string contentType);
    // {"Message": message} with the status.
    static CloudResponse Error(int status, std::string_view message);
};

}  // namespace vessik::cloud
