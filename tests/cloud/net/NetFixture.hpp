/*
 * NetTest is a gtest fixture that owns one CloudServer, built from the options a subclass passes
 * and started in SetUp before each test body runs. Requests go through Fetch on a new TLS
 * connection each time, with client options that trust only the CA of that server. The free
 * helpers pull values out of JSON answers and reduce an absolute address to the target Send needs.
 * The fixture also mints one access token per test for the Authorization header.
 */
#pragma once

// A stand-in cloud started per test, and a TLS client that trusts only its CA.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <boost/beast/core.hpp>
#include <boost/beast/http/error.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "CloudServer.hpp"
#include "TlsTestClient.hpp"

namespace vessik::cloud::testing {

using namespace std::chrono_literals;

inline const std::string kProject = "/v3/hubs/hub-north/projects/101";
inline const std::string kBoundary = "-----------------------------28947758029299";

// The JSON text at `pointer` in `json`, or "<absent>".
inline std::string At(const std::string& json, const char* pointer) {
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    if (doc.HasParseError()) return "<not json>";
    const rapidjson::Value* value = rapidjson::Pointer(pointer).Get(doc);
    if (value == nullptr) return "<absent>";
    if (value->IsString()) return value->GetString();
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value->Accept(writer);
    return buffer.GetString();
}

// The target (path and query) of an absolute https address.
inline std::string TargetOf(const std::string& url) {
    const std::size_t hostStart = url.find("://");
    const std::size_t slash = url.find('/', hostStart == std::string::npos ? 0 : hostStart + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

class NetTest : public ::testing::Test {
protected:
    explicit NetTest(CloudServerOptions options = {}) : server_(std::move(options)) {}
    void SetUp() override { server_.Start(); }

    // The host is both the name the certificate is checked against and the Host header value; the
    // connection itself always goes to 127.0.0.1.
    TlsTestClient::Options ClientOptions(std::string host = "127.0.0.1") const {
        TlsTestClient::Options options;
        options.host = std::move(host);
        options.caPem = server_.Ca().CaCertificatePem();
        return options;
    }

    std::vector<HeaderField> Bearer() { return {{"Authorization", "Bearer " + token_}}; }

    WireResponse Send(const std::string& method, const std::string& target,
                      std::vector<HeaderField> headers = {}, const std::string& body = {}) {
        WireResponse response;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. A failed fetch still returns the default response, so the caller's
        // checks on it fail too.
        const auto ec =
            Fetch(server_.Port(), ClientOptions(), method, target, headers, body, response);
        EXPECT_FALSE(ec) << method << " " << target << ": " << ec.message();
        return response;
    }

    CloudServer server_;
    // Members initialise in declaration order, so server_ exists before this initialiser mints a
    // token from it.
    std::string token_ = server_.MintAccessToken();
};

}  // namespace vessik::cloud::testing
