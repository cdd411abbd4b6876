#pragma once

// A small blocking HTTPS client for the stand-in cloud's tests: one TLS connection to
// 127.0.0.1, requests written byte for byte as given, answers read with Beast, every step
// bounded by a time-out.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/system/error_code.hpp>

#include "LoggedRequest.hpp"

namespace vessik::cloud::testing {

struct WireResponse {
    int status = 0;
    std::vector<HeaderField> headers;
    std::string body;
    std::optional<std::string> Header(std::string_view name) const {
        return FindHeader(headers, name);
    }
};

class TlsTestClient {
public:
    struct Options {
        std::string host = "127.0.0.1";  // the name checked against the certificate
        std::string caPem;               // the only trusted authority
        // A bound for the machine at rest; applied times VESSIK_TEST_TIME_SCALE.
        std::chrono::milliseconds timeout{30000};
        std::uint64_t bodyLimit = 8ull << 20;
        // The socket's receive buffer in bytes, fixed before connecting; 0: the system's, which
        // grows as needed.
        int receiveBuffer = 0;
    };

    TlsTestClient(std::uint16_t port, Options options);
    ~TlsTestClient();

    // TCP connect and TLS handshake with peer and host-name verification.
    boost::system::error_code Connect();
    // The bound of every later step.
    void SetTimeout(std::chrono::milliseconds timeout);
    boost::system::error_code Write(const std::string& raw);
    boost::system::error_code Read(WireResponse& response);
    // As Read, a slow reader's way: after each `pauseEvery` bytes taken, it pauses `pause` (times
    // VESSIK_TEST_TIME_SCALE) before it reads on.
    boost::system::error_code ReadSlowly(WireResponse& response, std::size_t pauseEvery,
                                         std::chrono::milliseconds pause);
    // Write(Build(...)) then Read.
    boost::system::error_code Exchange(const std::string& method, const std::string& target,
                                       const std::vector<HeaderField>& headers,
                                       const std::string& body, WireResponse& response);

    // A request in wire form: request line, Host, the given fields in order, Content-Length
    // when there is a body or the method is POST, PUT or PATCH, blank line, body.
    std::string Build(const std::string& method, const std::string& target,
                      const std::vector<HeaderField>& headers, const std::string& body) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Connects, sends one request and reads its answer; the error of the first failing step.
boost::system::error_code Fetch(std::uint16_t port, const TlsTestClient::Options& options,
                                const std::string& method, const std::string& target,
                                const std::vector<HeaderField>& headers, const std::string& body,
                                WireResponse& response);

}  // namespace vessik::cloud::testing
