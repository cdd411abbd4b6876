#include "CloudResponse.hpp"

#include <algorithm>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "TextCoding.hpp"

namespace vessik::cloud {

void CloudResponse::SetHeader(std::string name, std::string value) {
    // Removing first means a name set twice, in any letter case, ends up as one field at the end
    // of the list.
    RemoveHeader(name);
    headers.push_back({std::move(name), std::move(value)});
}

void CloudResponse::RemoveHeader(std::string_view name) {
    std::erase_if(headers, [&](const HeaderField& f) { return EqualsIgnoringCase(f.name, name); });
}

CloudResponse CloudResponse::Json(int status, std::string body) {
    return Text(status, std::move(body), "application/json; charset=utf-8");
}

CloudResponse CloudResponse::Text(int status, std::string body, std::string contentType) {
    CloudResponse response;
    response.status = status;
    response.headers.push_back({"Content-Type", std::move(contentType)});
    response.body = std::move(body);
    return response;
}

CloudResponse CloudResponse::Error(int status, std::string_view message) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("Message");
    // The length is passed in, so the view need not end in a null; the writer escapes quotes and
    // control characters in the message.
    writer.String(message.data(), static_cast<rapidjson::SizeType>(message.size()));
    writer.EndObject();
    return Json(status, buffer.GetString());
}

}  // namespace vessik::cloud
