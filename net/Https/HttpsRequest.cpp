#include "Https/HttpsRequest.hpp"

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string_view>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "HTTP/HTTPException.hpp"
#include "Https/CaFile.hpp"
#include "Https/IdlePool.hpp"
#include "Https/TlsContext.hpp"
#include "Url/Url.hpp"

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

std::mutex transportMutex;
std::function<HttpsTransport()>& TransportSource() {
    static std::function<HttpsTransport()> source;
    return source;
}

HttpsTransport CurrentTransport() {
    std::function<HttpsTransport()> source;
    {
        std::lock_guard lock(transportMutex);
        source = TransportSource();
    }
    return source ? source() : HttpsTransport{};
}

// The default header limit of the HTTP library for an answer.
constexpr std::uint32_t headerLimit = 8 * 1024;

bool HoldsLineBreakOrNul(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool IsToken(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

bool IsNamed(const std::string& name, std::string_view expected) {
    return std::equal(name.begin(), name.end(), expected.begin(), expected.end(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// The fields that frame the message are the exchange's own: a second one would let the two
// ends read different messages.
bool IsFramingField(const std::string& name) {
    return IsNamed(name, "Host") || IsNamed(name, "Content-Length") ||
           IsNamed(name, "Transfer-Encoding");
}

// A host name or address as the host's address parser takes one: no blanks, controls or
// non-ASCII bytes, nothing that ends or escapes the host part of an address.
bool IsHostName(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c >= 0x7F ||
               std::string_view("/\\%@?#[]").find(ch) != std::string_view::npos;
    });
}

// A port number or service name.
bool IsPort(const std::string& port) {
    return !port.empty() && port.size() <= 32 && std::all_of(port.begin(), port.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
    });
}

bool IsRequestTarget(const std::string& target) {
    return std::none_of(target.begin(), target.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c == 0x7F;
    });
}

}  // namespace

void SetHttpsTransportSource(std::function<HttpsTransport()> source) {
    std::lock_guard lock(transportMutex);
    TransportSource() = std::move(source);
}

void LoadRootCertificates(ssl::context& context) {
    mirlec::network::TrustSystemAuthorities(context.native_handle());
    // A machine without a system store still trusts the extra file below.
    const std::string extra = CurrentTransport().extraCaFile;
    if (extra.empty()) return;
    beast::error_code ec;
    context.load_verify_file(extra, ec);
    if (ec)
        throw HTTP::Client::SecurityException(
            GS::UniString(mirlec::network::CaFileLoadFailure(extra), CC_UTF8));
}

HttpsConnection::HttpsConnection(std::shared_ptr<ssl::context> context)
    : tls(std::move(context)), stream(ioc, *tls) {}

bool HttpsConnection::StillOpen() {
    if (!open || !reusable || buffer.size() != 0) return false;
    // An idle HTTP connection receives nothing: the peer's close or any stray byte means it is
    // done for, and an answer that came unasked must never pass for the next one's. Bytes may
    // wait in the TLS layer (decrypted, or taken off the socket with the last answer) or on the
    // socket; a look at each that waits for nothing and takes nothing tells.
    SSL* ssl = stream.native_handle();
    if (SSL_pending(ssl) > 0 || SSL_has_pending(ssl) == 1 ||
        BIO_ctrl_pending(SSL_get_rbio(ssl)) > 0)
        return false;
    tcp::socket& socket = beast::get_lowest_layer(stream).socket();
    beast::error_code ec;
    socket.non_blocking(true, ec);
    if (ec) return false;
    char byte = 0;
    socket.receive(net::buffer(&byte, 1), tcp::socket::message_peek, ec);
    const bool idle = ec == net::error::would_block;
    beast::error_code ignored;
    socket.non_blocking(false, ignored);
    return idle;
}

void HttpsConnection::Close() {
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().close(ignored);
    open = false;
    reusable = false;
}

sessionX::sessionX(HttpsConnection& connection, const HttpsTimeouts& timeouts,
                   std::uint64_t bodyLimit)
    : connection(connection),
      timeouts(timeouts),
      bodyLimit(bodyLimit),
      watch(connection.ioc, timeouts.read,
            [&connection] {
                beast::error_code ignored;
                beast::get_lowest_layer(connection.stream).socket().close(ignored);
            }),
      watchedBuffer(connection.buffer, watch) {}

void sessionX::Run(const char* host, const char* port, const char* target, const char* hostField,
                   int version, http::verb method, const char* bodyData, std::size_t bodyLength,
                   HttpsHeaderList extraHeaders) {
    verb = method;
    connection.reusable = false;

    request.version(version);
    request.method(method);
    request.target(target);
    request.set(http::field::host, hostField);
    request.set(http::field::user_agent, "Archicad Beta");
    request.body().assign(bodyData, bodyLength);
    for (const auto& [value, name] : extraHeaders) request.insert(name, value);
    if (bodyLength > 0 || method == http::verb::post || method == http::verb::put)
        request.prepare_payload();

    if (connection.open) {
        // A kept connection: its peer was verified when it was made.
        OnHandshake({});
        return;
    }

    // The peer must prove it is `host`: by its DNS name (also sent as SNI) or, for an address,
    // by an IP entry of its certificate.
    const std::size_t hostLength = std::char_traits<char>::length(host);
    if (hostLength == 0 || hostLength > 255) return;
    SSL* ssl = connection.stream.native_handle();
    beast::error_code addressEc;
    net::ip::make_address(host, addressEc);
    if (!addressEc) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host) != 1) return;
    } else {
        if (!SSL_set_tlsext_host_name(ssl, host)) return;
        X509_VERIFY_PARAM_set_hostflags(SSL_get0_param(ssl), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (SSL_set1_host(ssl, host) != 1) return;
    }
    connection.stream.set_verify_mode(ssl::verify_peer);
    if (!connection.sessionOrigin.empty())
        mirlec::network::ResumeSessions(ssl, &connection.sessionOrigin);

    // An address with a port number needs no lookup (nor the lookup's thread).
    const std::string_view service(port);
    if (!addressEc && !service.empty() && service.size() <= 5 &&
        service.find_first_not_of("0123456789") == std::string_view::npos &&
        std::stoul(std::string(service)) <= 65535) {
        const auto address = net::ip::make_address(host);
        OnResolve({}, tcp::resolver::results_type::create(
                          tcp::endpoint(address, static_cast<unsigned short>(std::stoul(port))),
                          host, port));
        return;
    }

    // The name lookup runs on an I/O context of its own, gone (with the lookup's thread) once
    // it ends: a kept connection leaves no thread behind.
    net::io_context lookup;
    tcp::resolver resolver(lookup);
    net::steady_timer timer(lookup);
    bool timedOut = false;
    beast::error_code resolveEc;
    tcp::resolver::results_type results;
    timer.expires_after(timeouts.connect);
    timer.async_wait([&](const beast::error_code& ec) {
        if (!ec) {
            timedOut = true;
            resolver.cancel();
        }
    });
    resolver.async_resolve(host, port,
                           [&](const beast::error_code& ec, tcp::resolver::results_type found) {
                               resolveEc = ec;
                               results = std::move(found);
                               timer.cancel();
                           });
    lookup.run();
    OnResolve(timedOut && resolveEc ? beast::error::timeout : resolveEc, std::move(results));
}

void sessionX::Fail(const char* prefix, const beast::error_code& ec) {
    status = -1;
    body = std::string(prefix) + ec.message();
    connection.Close();
}

void sessionX::OnResolve(beast::error_code ec, tcp::resolver::results_type results) {
    if (ec) {
        Fail("failed to resolve url", ec);
        return;
    }
    beast::get_lowest_layer(connection.stream).expires_after(timeouts.connect);
    beast::get_lowest_layer(connection.stream)
        .async_connect(results,
                       beast::bind_front_handler(&sessionX::OnConnect, shared_from_this()));
}

void sessionX::OnConnect(beast::error_code ec, const tcp::resolver::results_type::endpoint_type&) {
    if (ec) {
        Fail("failed to connect url", ec);
        return;
    }
    beast::get_lowest_layer(connection.stream).expires_after(timeouts.handshake);
    connection.stream.async_handshake(
        ssl::stream_base::client,
        beast::bind_front_handler(&sessionX::OnHandshake, shared_from_this()));
}

void sessionX::OnHandshake(beast::error_code ec) {
    if (ec) {
        const long verify = SSL_get_verify_result(connection.stream.native_handle());
        Fail("failed on ssl handshake ", ec);
        if (verify != X509_V_OK)
            body += std::string(" (") + X509_verify_cert_error_string(verify) + ")";
        return;
    }
    connection.open = true;
    beast::get_lowest_layer(connection.stream).expires_after(timeouts.read);
    http::async_write(connection.stream, request,
                      beast::bind_front_handler(&sessionX::OnWrite, shared_from_this()));
}

void sessionX::OnWrite(beast::error_code ec, std::size_t) {
    if (ec) {
        writeFailed = true;
        Fail("failed to write to socket", ec);
        return;
    }
    parser = std::make_unique<http::response_parser<http::string_body>>();
    parser->header_limit(headerLimit);
    parser->body_limit(bodyLimit);
    // The head alone first: its declared length is judged before any body byte is taken or any
    // room is made for it, even when body bytes came in the same read. The watch bounds each
    // wait for the answer's bytes, not the whole answer.
    beast::get_lowest_layer(connection.stream).expires_never();
    watch.Start();
    http::async_read_header(connection.stream, watchedBuffer, *parser,
                            beast::bind_front_handler(&sessionX::OnHeader, shared_from_this()));
}

void sessionX::OnHeader(beast::error_code ec, std::size_t bytes) {
    if (!ec && !parser->is_done()) {
        const boost::optional<std::uint64_t> length = parser->content_length();
        if (length && *length > bodyLimit) ec = http::error::body_limit;
    }
    if (ec) {
        OnRead(ec, bytes);
        return;
    }
    // A chunked body, or one that lasts until the server closes, stops at the limit as it comes.
    http::async_read(connection.stream, watchedBuffer, *parser,
                     beast::bind_front_handler(&sessionX::OnRead, shared_from_this()));
}

void sessionX::OnRead(beast::error_code ec, std::size_t) {
    watch.Stop();
    if (ec == http::error::body_limit) {
        connection.Close();
        status = -1;
        body = "failed to read response body larger than " + std::to_string(bodyLimit) + " bytes";
        return;
    }
    if (ec && !watch.Failure().empty()) {
        connection.Close();
        status = -1;
        body = "failed to read response: timed out (" + watch.Failure() + ")";
        return;
    }
    if (ec) {
        Fail("failed to read response", ec);
        return;
    }
    response = parser->release();
    status = static_cast<int>(response.result_int());
    // The answer is never written anywhere: it may hold tokens.
    body = std::move(response.body());
    headers.clear();
    for (const auto& field : response)
        headers.emplace_back(std::string(field.value()), std::string(field.name_string()));

    // The connection stays for the next exchange when the server keeps it; otherwise it is closed
    // at once, without waiting for the server's TLS goodbye.
    connection.reusable = response.keep_alive() && connection.buffer.size() == 0;
    if (!connection.reusable) connection.Close();
}

HttpsResult sessionX::TakeResult() {
    return HttpsResult{status, std::move(body)};
}

namespace {

mirlec::network::IdlePool<HttpsConnection>& KeptConnections() {
    static mirlec::network::IdlePool<HttpsConnection> pool;
    return pool;
}

}  // namespace

void SetHttpsIdleBound(std::chrono::milliseconds bound) {
    KeptConnections().SetIdleBound(bound);
    if (bound.count() <= 0) KeptConnections().Clear();
}

void ReleaseHttpsState() {
    KeptConnections().Clear();
    mirlec::network::ReleaseTlsState();
}

HttpsRequest::HttpsRequest(std::string host, std::string target, std::string port, int version)
    : host(std::move(host)), target(std::move(target)), port(std::move(port)), version(version) {}

void HttpsRequest::AddHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(value), std::move(name));
}

void HttpsRequest::SetBodyLimit(std::uint64_t bytes) {
    bodyLimit = bytes;
}

std::pair<std::string, std::string> HttpsRequest::HostAndService() const {
    // A host text with ":port" names the port itself.
    if (host.find(':') == std::string::npos) return {host, port};
    auto split = mirlec::network::SplitHostPort(host);
    return {std::move(split.name), std::move(split.port)};
}

std::optional<std::string> HttpsRequest::Refusal() const {
    if (host.empty()) return std::string();
    const auto [name, service] = HostAndService();
    if (!IsHostName(name) || !IsPort(service)) return std::string("invalid host");
    if (!IsRequestTarget(target)) return std::string("invalid request target");
    for (const auto& [value, fieldName] : headers) {
        if (!IsToken(fieldName) || IsFramingField(fieldName) || HoldsLineBreakOrNul(value))
            return std::string("invalid header field");
    }
    return std::nullopt;
}

struct HttpsRequest::Outcome {
    HttpsResult result;
    HttpsHeaderList headers;
};

HttpsRequest::Outcome HttpsRequest::Exchange(http::verb method,
                                             const std::string& requestBody) const {
    Outcome outcome;
    if (auto refusal = Refusal()) {
        outcome.result.body = std::move(*refusal);
        return outcome;
    }
    const HttpsTransport transport = CurrentTransport();
    const HttpsTimeouts& timeouts = transport.timeouts;
    const auto endpoint = HostAndService();
    const std::string& name = endpoint.first;
    const std::string& service = endpoint.second;

    // One verified context per set of trusted authorities, shared by every exchange.
    const std::string& extraCa = transport.extraCaFile;
    std::shared_ptr<ssl::context> tls = mirlec::network::SharedTlsContext(extraCa);
    const std::string origin = name + "\n" + service + "\n" + extraCa + "\n" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(tls.get()));

    const auto exchangeOn = [&](HttpsConnection& connection) {
        try {
            auto session = std::make_shared<sessionX>(connection, timeouts, bodyLimit);
            session->Run(name.c_str(), service.c_str(), target.c_str(), host.c_str(), version,
                         method, requestBody.data(), requestBody.size(), headers);
            connection.ioc.restart();
            connection.ioc.run();
            outcome.headers = session->Headers();
            outcome.result = session->TakeResult();
            return session->WriteFailed();
        } catch (const GS::GSException&) {
            throw;
        } catch (const std::exception& e) {
            // Memory for an answer (or a request) that cannot be had: the exchange fails, and
            // the connection, left in an unknown state, goes.
            connection.Close();
            outcome.headers.clear();
            outcome.result =
                HttpsResult{-1, std::string("failed to hold the exchange: ") + e.what()};
            return false;
        }
    };

    std::unique_ptr<HttpsConnection> connection =
        KeptConnections().Take(origin, [](HttpsConnection& kept) { return kept.StillOpen(); });
    const bool kept = connection != nullptr;
    const auto newConnection = [&] {
        auto made = std::make_unique<HttpsConnection>(tls);
        made->sessionOrigin = mirlec::network::SessionOrigin(extraCa, name, service);
        return made;
    };
    if (!connection) connection = newConnection();
    const bool writeFailed = exchangeOn(*connection);
    if (kept && writeFailed && (method == http::verb::get || method == http::verb::put)) {
        // The server closed the kept connection while the request was on its way.
        connection = newConnection();
        exchangeOn(*connection);
    }
    if (connection->reusable) KeptConnections().Put(origin, std::move(connection));
    return outcome;
}

HttpsGetResult HttpsRequest::Get() const {
    Outcome outcome = Exchange(http::verb::get, std::string());
    return HttpsGetResult{std::move(outcome.headers), outcome.result.status,
                          std::move(outcome.result.body)};
}

HttpsResult HttpsRequest::Patch(std::string body) const {
    return Exchange(http::verb::patch, body).result;
}

HttpsResult HttpsRequest::Post(std::string body) const {
    return Exchange(http::verb::post, body).result;
}

HttpsResult HttpsRequest::Put(std::string body) const {
    return Exchange(http::verb::put, body).result;
}
