#include "TlsTestClient.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <thread>

#include "Testing/detail/TimeScale.hpp"

namespace vessik::cloud::testing {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;

struct TlsTestClient::Impl {
    Impl(std::uint16_t p, Options o)
        : port(p), options(std::move(o)), context(ssl::context::tls_client), stream(ioc, context) {
        // Only this CA is added and no default paths are loaded, so a certificate that does not
        // chain to it fails verification.
        context.add_certificate_authority(net::buffer(options.caPem));
        stream.set_verify_mode(ssl::verify_peer);
        // The certificate must match options.host, whether that is a DNS name or an IP address.
        stream.set_verify_callback(ssl::host_name_verification(options.host));
        boost::system::error_code ec;
        net::ip::make_address(options.host, ec);
        if (ec)  // a name, not an address: send it as SNI
            SSL_set_tlsext_host_name(stream.native_handle(), options.host.c_str());
    }

    // Runs one asynchronous step to its end on this thread.
    template <typename Start>
    boost::system::error_code Run(Start start) {
        // This value remains if the step never calls its handler before run returns.
        boost::system::error_code result = net::error::would_block;
        // The expiry is set again for each step, so the time-out bounds one connect, write or
        // read, not the whole exchange.
        beast::get_lowest_layer(stream).expires_after(vhost::testing::Scaled(options.timeout));
        start([&](boost::system::error_code ec, auto&&...) { result = ec; });
        // run returns once it has no work left, and later calls return at once until restart
        // resets it.
        ioc.restart();
        ioc.run();
        return result;
    }

    std::uint16_t port;
    Options options;
    net::io_context ioc;
    ssl::context context;
    beast::ssl_stream<beast::tcp_stream> stream;
    // The buffer is kept between Read calls; a new buffer would lose bytes that arrived past the
    // end of the previous answer.
    beast::flat_buffer buffer;
};

namespace {

void TakeAnswer(http::response_parser<http::string_body>& parser, WireResponse& response) {
    auto& message = parser.get();
    response.status = static_cast<int>(message.result_int());
    response.headers.clear();
    // Header fields are copied in the order received, duplicates included.
    for (const auto& field : message)
        response.headers.push_back({std::string(field.name_string()), std::string(field.value())});
    response.body = std::move(message.body());
}

}  // namespace

TlsTestClient::TlsTestClient(std::uint16_t port, Options options)
    : impl_(std::make_unique<Impl>(port, std::move(options))) {}

TlsTestClient::~TlsTestClient() = default;

boost::system::error_code TlsTestClient::Connect() {
    const net::ip::tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), impl_->port);
    // The socket is opened here only to set the receive buffer before connecting; async_connect
    // opens the socket itself when it is not yet open.
    if (impl_->options.receiveBuffer > 0) {
        auto& socket = beast::get_lowest_layer(impl_->stream).socket();
        boost::system::error_code ec;
        socket.open(endpoint.protocol(), ec);
        if (!ec)
            socket.set_option(net::socket_base::receive_buffer_size(impl_->options.receiveBuffer),
                              ec);
        if (ec) return ec;
    }
    if (auto ec = impl_->Run([&](auto handler) {
            beast::get_lowest_layer(impl_->stream).async_connect(endpoint, handler);
        }))
        return ec;
    return impl_->Run(
        [&](auto handler) { impl_->stream.async_handshake(ssl::stream_base::client, handler); });
}

void TlsTestClient::SetTimeout(std::chrono::milliseconds timeout) {
    impl_->options.timeout = timeout;
}

boost::system::error_code TlsTestClient::Write(const std::string& raw) {
    return impl_->Run(
        [&](auto handler) { net::async_write(impl_->stream, net::buffer(raw), handler); });
}

boost::system::error_code TlsTestClient::Read(WireResponse& response) {
    http::response_parser<http::string_body> parser;
    // Each read uses a new parser, so bodyLimit applies to every answer on its own.
    parser.body_limit(impl_->options.bodyLimit);
    const auto ec = impl_->Run(
        [&](auto handler) { http::async_read(impl_->stream, impl_->buffer, parser, handler); });
    if (ec) return ec;
    TakeAnswer(parser, response);
    return {};
}

boost::system::error_code TlsTestClient::ReadSlowly(WireResponse& response, std::size_t pauseEvery,
                                                    std::chrono::milliseconds pause) {
    http::response_parser<http::string_body> parser;
    parser.body_limit(impl_->options.bodyLimit);
    // Room for a whole TLS record, which is the most one read takes.
    impl_->buffer.reserve(64 * 1024);
    std::size_t sincePause = 0;
    while (!parser.is_done()) {
        std::size_t taken = 0;
        if (auto ec = impl_->Run([&](auto handler) {
                http::async_read_some(
                    impl_->stream, impl_->buffer, parser,
                    [&taken, handler](boost::system::error_code error, std::size_t bytes) mutable {
                        taken = bytes;
                        handler(error);
                    });
            }))
            return ec;
        sincePause += taken;
        // For example, with pauseEvery at 1 MiB and reads of at most one 64 KiB record, there are
        // about 16 reads between pauses.
        if (sincePause >= pauseEvery) {
            sincePause = 0;
            std::this_thread::sleep_for(vhost::testing::Scaled(pause));
        }
    }
    TakeAnswer(parser, response);
    return {};
}

boost::system::error_code TlsTestClient::Exchange(const std::string& method,
                                                  const std::string& target,
                                                  const std::vector<HeaderField>& headers,
                                                  const std::string& body, WireResponse& response) {
    if (auto ec = Write(Build(method, target, headers, body))) return ec;
    return Read(response);
}

std::string TlsTestClient::Build(const std::string& method, const std::string& target,
                                 const std::vector<HeaderField>& headers,
                                 const std::string& body) const {
    std::string raw = method + " " + target + " HTTP/1.1\r\nHost: " + impl_->options.host + ":" +
                      std::to_string(impl_->port) + "\r\n";
    for (const HeaderField& field : headers) raw += field.name + ": " + field.value + "\r\n";
    // POST, PUT and PATCH always carry Content-Length, even as 0 for an empty body; other methods
    // carry it only when the body is not empty.
    if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH")
        raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return raw + "\r\n" + body;
}

boost::system::error_code Fetch(std::uint16_t port, const TlsTestClient::Options& options,
                                const std::string& method, const std::string& target,
                                const std::vector<HeaderField>& headers, const std::string& body,
                                WireResponse& response) {
    // Each call builds its own client, so every Fetch is a new TCP and TLS connection.
    TlsTestClient client(port, options);
    // The request's text is made before connecting: the server bounds how long a new connection
    // may stay silent, and copying a large body on a busy machine can take longer than that.
    const std::string raw = client.Build(method, target, headers, body);
    if (auto ec = client.Connect()) return ec;
    if (auto ec = client.Write(raw)) return ec;
    return client.Read(response);
}

}  // namespace vessik::cloud::testing
