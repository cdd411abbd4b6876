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
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/read.hpp>

#include "Https/CaFile.hpp"
#include "Https/HttpsExceptions.hpp"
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

// The largest block written at once; each has the read time-out.
constexpr std::size_t writeBlock = 256 * 1024;
// Reads of a large body wake once a block of this size is there, in steps of wakeStep; the TLS
// layer may hold up to tlsHeldBound of the body already taken off the socket.
constexpr std::size_t readBlock = 64 * 1024;
constexpr std::size_t wakeStep = 16 * 1024;
constexpr std::size_t tlsHeldBound = 128 * 1024;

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
bool FramesTheMessage(const std::string& name) {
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
        throw mirlec::network::SecurityException(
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
    lowWatermark = 1;
}

void HttpsConnection::SetLowWatermark(std::size_t bytes) {
    if (bytes == lowWatermark) return;
    beast::error_code ec;
    beast::get_lowest_layer(stream).socket().set_option(
        net::socket_base::receive_low_watermark(static_cast<int>(bytes)), ec);
    if (!ec) lowWatermark = bytes;
}

sessionX::sessionX(HttpsConnection& connection, const HttpsTimeouts& timeouts,
                   std::uint64_t bodyLimit, std::uint32_t headLimit)
    : connection(connection),
      timeouts(timeouts),
      bodyLimit(bodyLimit),
      headLimit(headLimit),
      watch(
          connection.ioc, timeouts.read,
          [&connection] {
              beast::error_code ignored;
              beast::get_lowest_layer(connection.stream).socket().close(ignored);
          },
          [&connection] {
              // Bytes below the mark never wake the read: take them, and wake at once from now.
              if (connection.lowWatermark <= 1) return false;
              beast::error_code ec;
              const std::size_t held =
                  beast::get_lowest_layer(connection.stream).socket().available(ec);
              connection.wakeByBlock = false;
              connection.SetLowWatermark(1);
              return !ec && held > 0;
          }),
      watchedBuffer(connection.buffer, watch) {}

void sessionX::Run(const char* host, const char* port, std::string requestHead,
                   const std::vector<HttpsBodyPiece>& bodyPieces, bool headOnly) {
    connection.reusable = false;
    head = std::move(requestHead);
    pieces = &bodyPieces;
    headRequest = headOnly;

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

void sessionX::Fail(HttpsFailure why, const char* prefix, const beast::error_code& ec) {
    status = -1;
    failure = why;
    body = std::string(prefix) + ec.message();
    connection.Close();
}

void sessionX::OnResolve(beast::error_code ec, tcp::resolver::results_type results) {
    if (ec) {
        Fail(ec == beast::error::timeout ? HttpsFailure::Timeout : HttpsFailure::Resolve,
             "failed to resolve url", ec);
        return;
    }
    beast::get_lowest_layer(connection.stream).expires_after(timeouts.connect);
    beast::get_lowest_layer(connection.stream)
        .async_connect(results,
                       beast::bind_front_handler(&sessionX::OnConnect, shared_from_this()));
}

void sessionX::OnConnect(beast::error_code ec, const tcp::resolver::results_type::endpoint_type&) {
    if (ec) {
        Fail(ec == beast::error::timeout ? HttpsFailure::Timeout : HttpsFailure::Connect,
             "failed to connect url", ec);
        return;
    }
    // A body written after its head must not wait for the head's acknowledgement.
    beast::error_code ignored;
    beast::get_lowest_layer(connection.stream).socket().set_option(tcp::no_delay(true), ignored);
    beast::get_lowest_layer(connection.stream).expires_after(timeouts.handshake);
    connection.stream.async_handshake(
        ssl::stream_base::client,
        beast::bind_front_handler(&sessionX::OnHandshake, shared_from_this()));
}

void sessionX::OnHandshake(beast::error_code ec) {
    if (ec) {
        const long verify = SSL_get_verify_result(connection.stream.native_handle());
        Fail(ec == beast::error::timeout ? HttpsFailure::Timeout : HttpsFailure::Handshake,
             "failed on ssl handshake ", ec);
        if (verify != X509_V_OK)
            body += std::string(" (") + X509_verify_cert_error_string(verify) + ")";
        return;
    }
    connection.open = true;
    // A small body goes out with its head.
    std::size_t total = 0;
    for (const HttpsBodyPiece& each : *pieces) total += each.size;
    if (total <= writeBlock) {
        for (const HttpsBodyPiece& each : *pieces) head.append(each.data, each.size);
        piece = pieces->size();
    }
    WriteNext();
}

void sessionX::WriteNext() {
    while (headWritten && piece < pieces->size() && written == (*pieces)[piece].size) {
        ++piece;
        written = 0;
    }
    // Each block has the read time-out, not the whole body: a large upload is never cut for
    // its length.
    beast::get_lowest_layer(connection.stream).expires_after(timeouts.read);
    net::const_buffer block;
    if (!headWritten) {
        block = net::buffer(head);
    } else {
        const HttpsBodyPiece& current = (*pieces)[piece];
        block = net::buffer(current.data + written, std::min(writeBlock, current.size - written));
    }
    net::async_write(connection.stream, block,
                     beast::bind_front_handler(&sessionX::OnWrite, shared_from_this()));
}

void sessionX::OnWrite(beast::error_code ec, std::size_t bytes) {
    if (ec) {
        Fail(ec == beast::error::timeout ? HttpsFailure::Timeout : HttpsFailure::Write,
             "failed to write to socket", ec);
        return;
    }
    if (!headWritten) {
        headWritten = true;
    } else {
        written += bytes;
    }
    bool more = false;
    for (std::size_t i = piece; i < pieces->size() && !more; ++i)
        more = (*pieces)[i].size > (i == piece ? written : 0);
    if (more) {
        WriteNext();
        return;
    }
    head.clear();
    head.shrink_to_fit();

    parser = std::make_unique<http::response_parser<http::string_body>>();
    parser->header_limit(headLimit);
    parser->body_limit(bodyLimit);
    if (headRequest) parser->skip(true);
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
    if (parser->is_done()) {
        OnRead(ec, bytes);
        return;
    }
    connection.wakeByBlock = true;
    connection.buffer.reserve(readBlock);
    ReadSome();
}

std::size_t sessionX::WakeAfter() const {
    if (!connection.wakeByBlock || parser->is_done() || !parser->is_header_done()) return 1;
    const boost::optional<std::uint64_t> remaining = parser->content_length_remaining();
    if (!remaining) return 1;  // chunked, or until the server closes
    // What the TLS layer and the buffer may already hold never reaches the socket again.
    const std::uint64_t held = connection.buffer.size() + tlsHeldBound;
    if (*remaining < held + wakeStep) return 1;
    const std::uint64_t certain = *remaining - held;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(readBlock, certain - certain % wakeStep));
}

void sessionX::ReadSome() {
    // Waking for every TLS record of a large body costs more than its bytes: the socket wakes the
    // read once a block is there (the watch lowers the mark when bytes wait below it).
    connection.SetLowWatermark(WakeAfter());
    http::async_read_some(connection.stream, watchedBuffer, *parser,
                          [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                              if (!ec && !self->parser->is_done()) return self->ReadSome();
                              self->OnRead(ec, bytes);
                          });
}

void sessionX::OnRead(beast::error_code ec, std::size_t) {
    watch.Stop();
    // The next answer's first bytes, and the idle check, must wake at once.
    connection.SetLowWatermark(1);
    if (ec == http::error::body_limit) {
        connection.Close();
        status = -1;
        failure = HttpsFailure::TooLarge;
        body = "failed to read response body larger than " + std::to_string(bodyLimit) + " bytes";
        return;
    }
    if (ec && !watch.Failure().empty()) {
        connection.Close();
        status = -1;
        failure = HttpsFailure::Stalled;
        body = "failed to read response: timed out (" + watch.Failure() + ")";
        return;
    }
    if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
        ec == net::error::eof || ec == net::error::connection_reset ||
        ec == ssl::error::stream_truncated) {
        Fail(HttpsFailure::Closed, "failed to read response", ec);
        return;
    }
    if (ec) {
        Fail(HttpsFailure::Read, "failed to read response", ec);
        return;
    }
    auto response = parser->release();
    parser.reset();
    status = static_cast<int>(response.result_int());
    // The answer is never written anywhere: it may hold tokens.
    body = std::move(response.body());
    headers.clear();
    for (const auto& field : response)
        headers.emplace_back(std::string(field.value()), std::string(field.name_string()));

    // The connection stays for the next exchange when the server keeps it; otherwise it is closed
    // at once, without waiting for the server's TLS goodbye.
    connection.reusable =
        response.keep_alive() && connection.buffer.size() == 0 && connection.lowWatermark == 1;
    if (!connection.reusable) connection.Close();
}

HttpsResult sessionX::TakeResult() {
    return HttpsResult{status, std::move(body)};
}

namespace {

HttpsConnectionPool& KeptConnections() {
    static HttpsConnectionPool pool;
    return pool;
}

// The host name and the port or service to connect to; a host text with ":port" names the port
// itself.
std::pair<std::string, std::string> HostAndService(const HttpsMessage& message) {
    if (message.host.find(':') == std::string::npos) return {message.host, message.port};
    auto split = mirlec::network::SplitHostPort(message.host);
    return {std::move(split.name), std::move(split.port)};
}

// Why the message cannot be sent; nothing when it can.
std::optional<std::string> Refusal(const HttpsMessage& message) {
    if (message.host.empty()) return std::string();
    const auto [name, service] = HostAndService(message);
    if (!IsHostName(name) || !IsPort(service)) return std::string("invalid host");
    if (!IsToken(message.method)) return std::string("invalid method");
    if (!IsRequestTarget(message.target) || message.target.empty())
        return std::string("invalid request target");
    if (HoldsLineBreakOrNul(message.hostField)) return std::string("invalid host");
    for (const auto& [value, fieldName] : message.headers) {
        if (!IsToken(fieldName) || FramesTheMessage(fieldName) || HoldsLineBreakOrNul(value))
            return std::string("invalid header field");
    }
    for (const HttpsBodyPiece& piece : message.body) {
        if (piece.size > 0 && piece.data == nullptr) return std::string("invalid body");
    }
    return std::nullopt;
}

std::string RequestHead(const HttpsMessage& message) {
    std::uint64_t length = 0;
    for (const HttpsBodyPiece& piece : message.body) length += piece.size;
    std::string head = message.method + " " + message.target +
                       (message.version == 10 ? " HTTP/1.0\r\n" : " HTTP/1.1\r\n");
    head += "Host: " + (message.hostField.empty() ? message.host : message.hostField) + "\r\n";
    for (const auto& [value, name] : message.headers) head += name + ": " + value + "\r\n";
    if (message.contentLength) head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "\r\n";
    return head;
}

// Methods a server may receive twice with the effect of once.
bool SafeToRepeat(const std::string& method) {
    return method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "TRACE" ||
           method == "PUT" || method == "DELETE";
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

HttpsAnswer ExchangeOverTls(const HttpsMessage& message, HttpsConnectionPool& pool) {
    HttpsAnswer answer;
    if (auto refusal = Refusal(message)) {
        answer.body = std::move(*refusal);
        return answer;
    }
    const HttpsTransport transport = CurrentTransport();
    const HttpsTimeouts& timeouts = transport.timeouts;
    const auto endpoint = HostAndService(message);
    const std::string& name = endpoint.first;
    const std::string& service = endpoint.second;

    // One verified context per set of trusted authorities, shared by every exchange.
    const std::string& extraCa = transport.extraCaFile;
    std::shared_ptr<ssl::context> tls = mirlec::network::SharedTlsContext(extraCa);
    const std::string origin = name + "\n" + service + "\n" + extraCa + "\n" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(tls.get()));

    const auto exchangeOn = [&](HttpsConnection& connection) {
        try {
            auto session = std::make_shared<sessionX>(connection, timeouts, message.bodyLimit,
                                                      message.headLimit);
            session->Run(name.c_str(), service.c_str(), RequestHead(message), message.body,
                         message.method == "HEAD");
            connection.ioc.restart();
            connection.ioc.run();
            answer.headers = session->Headers();
            answer.failure = session->Failure();
            const HttpsResult result = session->TakeResult();
            answer.status = result.status;
            answer.body = result.body;
            return session->WriteFailed();
        } catch (const GS::GSException&) {
            throw;
        } catch (const std::exception& e) {
            // Memory for an answer (or a request) that cannot be had: the exchange fails, and
            // the connection, left in an unknown state, goes.
            connection.Close();
            answer.headers.clear();
            answer.failure = HttpsFailure::Memory;
            answer.status = -1;
            answer.body = std::string("failed to hold the exchange: ") + e.what();
            return false;
        }
    };

    std::unique_ptr<HttpsConnection> connection =
        pool.Take(origin, [](HttpsConnection& kept) { return kept.StillOpen(); });
    const bool kept = connection != nullptr;
    const auto newConnection = [&] {
        auto made = std::make_unique<HttpsConnection>(tls);
        made->sessionOrigin = mirlec::network::SessionOrigin(extraCa, name, service);
        return made;
    };
    if (!connection) connection = newConnection();
    const bool writeFailed = exchangeOn(*connection);
    if (kept && writeFailed && SafeToRepeat(message.method)) {
        // The server closed the kept connection while the request was on its way.
        connection = newConnection();
        exchangeOn(*connection);
    }
    if (connection->reusable) pool.Put(origin, std::move(connection));
    return answer;
}

HttpsRequest::HttpsRequest(std::string host, std::string target, std::string port, int version)
    : host(std::move(host)), target(std::move(target)), port(std::move(port)), version(version) {}

void HttpsRequest::AddHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(value), std::move(name));
}

void HttpsRequest::SetBodyLimit(std::uint64_t bytes) {
    bodyLimit = bytes;
}

HttpsAnswer HttpsRequest::Exchange(const char* method, const std::string& body) const {
    HttpsMessage message;
    message.method = method;
    message.host = host;
    message.port = port;
    message.target = target;
    message.version = version;
    message.headers.emplace_back("Archicad Beta", "User-Agent");
    message.headers.insert(message.headers.end(), headers.begin(), headers.end());
    if (!body.empty()) message.body.push_back({body.data(), body.size()});
    const std::string_view verb(method);
    message.contentLength = !body.empty() || verb == "POST" || verb == "PUT";
    message.bodyLimit = bodyLimit;
    return ExchangeOverTls(message, KeptConnections());
}

HttpsGetResult HttpsRequest::Get() const {
    HttpsAnswer answer = Exchange("GET", std::string());
    return HttpsGetResult{std::move(answer.headers), answer.status, std::move(answer.body)};
}

HttpsResult HttpsRequest::Patch(std::string body) const {
    HttpsAnswer answer = Exchange("PATCH", body);
    return HttpsResult{answer.status, std::move(answer.body)};
}

HttpsResult HttpsRequest::Post(std::string body) const {
    HttpsAnswer answer = Exchange("POST", body);
    return HttpsResult{answer.status, std::move(answer.body)};
}

HttpsResult HttpsRequest::Put(std::string body) const {
    HttpsAnswer answer = Exchange("PUT", body);
    return HttpsResult{answer.status, std::move(answer.body)};
}
