#include "Https/SessionX.hpp"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/read.hpp>

#include "Https/TlsContext.hpp"

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// The largest block written at once; each has the read time-out.
constexpr std::size_t writeBlock = 256 * 1024;
// Reads of a large body wake once a block of this size is there, in steps of wakeStep; the TLS
// layer may hold up to tlsHeldBound of the body already taken off the socket.
constexpr std::size_t readBlock = 64 * 1024;
constexpr std::size_t wakeStep = 16 * 1024;
constexpr std::size_t tlsHeldBound = 128 * 1024;

// The words a failed step's text begins with; the cause follows them at once.
std::string StepText(HttpsStep step) {
    switch (step) {
        case HttpsStep::Resolve:
            return "failed to resolve url";
        case HttpsStep::Connect:
            return "failed to connect url";
        case HttpsStep::Handshake:
            return "failed on ssl handshake ";
        case HttpsStep::Write:
            return "failed to write to socket";
        case HttpsStep::Check:
        case HttpsStep::Read:
            break;
    }
    return "failed to read response";
}

}  // namespace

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

void sessionX::Fail(HttpsFailure why, HttpsStep at, std::string what, std::string text) {
    status = -1;
    failure = why;
    step = at;
    body = text.empty() ? StepText(at) + what : std::move(text);
    cause = std::move(what);
    connection.Close();
}

void sessionX::OnResolve(beast::error_code ec, tcp::resolver::results_type results) {
    if (ec) {
        Fail(ec == beast::error::timeout ? HttpsFailure::Timeout : HttpsFailure::Resolve,
             HttpsStep::Resolve, ec.message());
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
             HttpsStep::Connect, ec.message());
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
        std::string what = ec.message();
        if (verify != X509_V_OK)
            what += std::string(" (") + X509_verify_cert_error_string(verify) + ")";
        Fail(ec == beast::error::timeout ? HttpsFailure::Timeout : HttpsFailure::Handshake,
             HttpsStep::Handshake, std::move(what));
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
             HttpsStep::Write, ec.message());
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
        const std::string larger = "larger than " + std::to_string(bodyLimit) + " bytes";
        Fail(HttpsFailure::TooLarge, HttpsStep::Read, larger,
             "failed to read response body " + larger);
        return;
    }
    if (ec && !watch.Failure().empty()) {
        Fail(HttpsFailure::Stalled, HttpsStep::Read, watch.Failure(),
             "failed to read response: timed out (" + watch.Failure() + ")");
        return;
    }
    if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
        ec == net::error::eof || ec == net::error::connection_reset ||
        ec == ssl::error::stream_truncated) {
        Fail(HttpsFailure::Closed, HttpsStep::Read, ec.message());
        return;
    }
    if (ec) {
        Fail(HttpsFailure::Read, HttpsStep::Read, ec.message());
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
