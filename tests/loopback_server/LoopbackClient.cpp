/*
 * Every operation arms the stream's expiry, starts one asynchronous operation whose handler stores
 * its error in lastError, and then runs the private io_context until that operation is done. Each
 * call therefore blocks and ends with lastError set by that operation, and a call that outlasts
 * `timeout` fails with a timeout error. Reads share `buffer`: bytes that an HTTP read fetched
 * beyond one answer stay there for the next read, for ReadToEnd and for ReadableWithin.
 */
#include "LoopbackClient.hpp"

#include <poll.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>

namespace mirlec::ztEngine::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

LoopbackClient::LoopbackClient(std::uint16_t port, std::chrono::milliseconds timeout)
    : timeout(timeout) {
    stream.expires_after(timeout);
    stream.async_connect(net::ip::tcp::endpoint{net::ip::address_v4::loopback(), port},
                         [this](beast::error_code ec) { lastError = ec; });
    // The connect runs to completion here, so `error()` is already final once the constructor
    // returns.
    Run();
}

std::uint16_t LoopbackClient::LocalPort() const {
    beast::error_code ec;
    const auto local = stream.socket().local_endpoint(ec);
    // A failed endpoint query gives 0 rather than an exception.
    return ec ? 0 : local.port();
}

void LoopbackClient::Run() {
    // run() stops once it has no work left, and a stopped context must be restarted, or every
    // later call would return at once without running its operation.
    ioc.restart();
    ioc.run();
}

bool LoopbackClient::Write(const std::string& bytes) {
    stream.expires_after(timeout);
    net::async_write(stream, net::buffer(bytes),
                     [this](beast::error_code ec, std::size_t) { lastError = ec; });
    Run();
    return !lastError;
}

std::optional<Response> LoopbackClient::ReadResponse() {
    Response response;
    stream.expires_after(timeout);
    http::async_read(stream, buffer, response,
                     [this](beast::error_code ec, std::size_t) { lastError = ec; });
    Run();
    if (lastError) {
        return std::nullopt;
    }
    return response;
}

std::optional<Response> LoopbackClient::ReadHeadResponse() {
    http::response_parser<http::string_body> parser;
    // skip(true) tells the parser that no body follows the fields, so a Content-Length of, say,
    // 153 is not waited for and the next answer's bytes are not taken as this one's body.
    parser.skip(true);
    stream.expires_after(timeout);
    http::async_read(stream, buffer, parser,
                     [this](beast::error_code ec, std::size_t) { lastError = ec; });
    Run();
    if (lastError) {
        return std::nullopt;
    }
    return parser.release();
}

std::string LoopbackClient::ReadToEnd() {
    // Bytes an earlier HTTP read fetched ahead sit in `buffer`, not the socket, so they are taken
    // first.
    std::string received = beast::buffers_to_string(buffer.data());
    buffer.consume(buffer.size());
    char chunk[4096];
    for (;;) {
        std::size_t got = 0;
        stream.expires_after(timeout);
        stream.async_read_some(net::buffer(chunk), [&](beast::error_code ec, std::size_t n) {
            lastError = ec;
            got = n;
        });
        Run();
        // Bytes of the last read are kept even when it also reported an error; the loop ends only
        // on an error, end of stream or timeout included.
        received.append(chunk, got);
        if (lastError) {
            return received;
        }
    }
}

bool LoopbackClient::ReadableWithin(std::chrono::milliseconds wait) {
    // poll sees only the socket, so bytes already buffered would otherwise be missed.
    if (buffer.size() > 0) {
        return true;
    }
    pollfd entry{stream.socket().native_handle(), POLLIN, 0};
    // A timeout (0) or a poll failure (-1) gives false; a peer that closed makes the socket
    // readable and gives true.
    return ::poll(&entry, 1, static_cast<int>(wait.count())) > 0;
}

std::optional<Response> Exchange(std::uint16_t port, const std::string& request) {
    LoopbackClient client(port);
    // A failed connect is caught before any write is tried.
    if (client.error() || !client.Write(request)) {
        return std::nullopt;
    }
    return client.ReadResponse();
}

}  // namespace mirlec::ztEngine::testing
