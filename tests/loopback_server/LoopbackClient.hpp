#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Testing/detail/TimeScale.hpp"

namespace mirlec::ztEngine::testing {

using Response = boost::beast::http::response<boost::beast::http::string_body>;

// A test client on one connection to 127.0.0.1. Every operation is bounded by `timeout`.
class LoopbackClient {
public:
    // Connects; `error()` tells whether it worked.
    explicit LoopbackClient(
        std::uint16_t port,
        std::chrono::milliseconds timeout = vhost::testing::Scaled(std::chrono::seconds(30)));

    const boost::beast::error_code& error() const { return lastError; }
    // The connection's own port; 0 when it is not connected.
    std::uint16_t LocalPort() const;

    // Sends raw bytes as they are; false when the connection refused them.
    bool Write(const std::string& bytes);
    // Reads one answer; empty when the connection ended or failed first.
    std::optional<Response> ReadResponse();
    // Reads the answer to a HEAD request as a client that sent one does: its fields only, never
    // a body, whatever its Content-Length says.
    std::optional<Response> ReadHeadResponse();
    // Reads until the server ends the connection; returns every byte that came.
    std::string ReadToEnd();
    // Waits at most `wait` for anything to read (or the end); false when nothing came.
    bool ReadableWithin(std::chrono::milliseconds wait);

private:
    void Run();

    const std::chrono::milliseconds timeout;
    boost::asio::io_context ioc;
    boost::beast::tcp_stream stream{ioc};
    boost::beast::flat_buffer buffer;
    boost::beast::error_code lastError;
};

// One request over a fresh connection: the answer, or empty.
std::optional<Response> Exchange(std::uint16_t port, const std::string& request);

}  // namespace mirlec::ztEngine::testing
