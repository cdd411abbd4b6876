/*
 * Gives the socket-free service tests a fixture whose own CloudServer mints an access token that
 * every Call sends as a bearer header. It also supplies a multipart body builder and a JSON
 * lookup. The lookup returns the serialized text at a pointer, so tests compare strings with their
 * quotes and objects in compact form.
 */
#pragma once

// Helpers of the stand-in cloud's socket-free tests: calls with a bearer token and JSON
// lookups by pointer.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "CloudServer.hpp"

namespace vessik::cloud {

inline const std::string kProject = "/v3/hubs/hub-north/projects/101";
inline const std::string kBoundary = "-----------------------------28947758029299";

// The JSON text at `pointer` in `json`, or "<absent>".
inline std::string At(const std::string& json, const char* pointer) {
    // The text is parsed again on each call. A parse error gives "<not json>" and a missing
    // pointer gives "<absent>"; neither can equal the compact JSON the writer produces.
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    if (doc.HasParseError()) return "<not json>";
    const rapidjson::Value* value = rapidjson::Pointer(pointer).Get(doc);
    if (value == nullptr) return "<absent>";
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value->Accept(writer);
    return buffer.GetString();
}

struct FormPart {
    std::vector<HeaderField> headers;
    std::string body;
};

// A multipart/form-data body with the fixed boundary the add-on uses.
inline std::string MultipartBody(const std::vector<FormPart>& parts) {
    const std::string delimiter = "--" + kBoundary;
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Each part after the first is preceded by CRLF, so the line end before a delimiter
        // belongs to the delimiter, not to the previous body. For example, two parts give --B CRLF
        // headers CRLF CRLF body1 CRLF --B CRLF ... body2 CRLF --B-- CRLF.
        out += (i == 0 ? "" : "\r\n") + delimiter + "\r\n";
        for (const HeaderField& field : parts[i].headers)
            out += field.name + ": " + field.value + "\r\n";
        out += "\r\n" + parts[i].body;
    }
    return out + "\r\n" + delimiter + "--\r\n";
}

class ServiceTest : public ::testing::Test {
protected:
    CloudResponse Call(const std::string& method, const std::string& target,
                       const std::string& body = {},
                       const std::string& contentType = "application/json") {
        std::vector<HeaderField> headers{{"Authorization", "Bearer " + token_}};
        // Content-Type is sent only when there is a body.
        if (!body.empty()) headers.push_back({"Content-Type", contentType});
        return cloud_.Call(method, target, headers, body);
    }
    CloudResponse Upload(const std::string& method, const std::string& target,
                         const std::string& body) {
        return Call(method, target, body, "multipart/form-data; boundary=" + kBoundary);
    }

    // cloud_ is declared before token_, so it is constructed first; token_'s initializer calls
    // MintAccessToken on it.
    CloudServer cloud_;
    std::string token_ = cloud_.MintAccessToken();
};

}  // namespace vessik::cloud
