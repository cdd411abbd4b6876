#include "HTTP/Client/ClientConnection.hpp"

#include "HTTP/Client/detail/ArrivalWatch.hpp"
#include "HTTP/Client/detail/TlsContext.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/optional/optional.hpp>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace HTTP::Client {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using detail::ResumeSessions;
using detail::SessionOrigin;
using detail::SharedTlsContext;
using MessageHeader::Method::Id;

namespace {

// An answer's header section may not grow beyond this.
constexpr std::uint32_t headerLimit = 64 * 1024;
// Saying goodbye at the TLS level never waits longer than this.
constexpr std::chrono::milliseconds shutdownBound{500};

GS::UniString Describe(const char* what, const beast::error_code& ec) {
    return GS::UniString(std::string(what) + ": " + ec.message(), CC_UTF8);
}

// An address as failure texts name it: without query and fragment, which may carry a login's
// code or another secret.
GS::UniString Shown(const GS::UniString& address) {
    const std::string& text = address.ToUtf8();
    return GS::UniString(text.substr(0, text.find_first_of("?#")), CC_UTF8);
}

// Runs one step of the connection. Memory for an answer (or a request) that cannot be had
// fails the exchange as the module's other failures do, and closes the connection, whose state
// is then unknown: nothing of the standard library's leaves the module.
template <class Step>
decltype(auto) Guarded(ClientConnection& connection, Step step) {
    try {
        return step();
    } catch (const GS::GSException&) {
        throw;
    } catch (const std::exception& e) {
        connection.Close(false);
        throw ProtocolException(
            GS::UniString(std::string("cannot hold the exchange: ") + e.what(), CC_UTF8));
    }
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the request to send looks like; kept so that a redirect can send it again.
struct PendingRequest {
    Id method = MessageHeader::Method::Get;
    IO::URI::URI uri;
    MessageHeader::HTTPVersion::Version version = MessageHeader::HTTPVersion::Version11;
    GS::Array<MessageHeader::HeaderField> fields;
    bool hasBody = false;
    std::string bodyCopy;  // only when redirects may need the body again
};

// Bodies are written in blocks of this size, each with its own time-out, so a large upload is
// bounded by its progress rather than its length.
constexpr std::size_t writeBlock = 256 * 1024;
// Answers are read in blocks of up to this size.
constexpr std::size_t readBlock = 64 * 1024;
// While a long body arrives, the socket wakes the reader only once a block of it is there (in
// steps of this size), not for every TLS record: a reader that keeps up with the server would
// otherwise sleep and be woken once per record, and each wake-up costs both sides.
constexpr std::size_t wakeStep = 16 * 1024;
// What the TLS layer may hold of an answer between the socket and the parser: records taken
// from the socket and not yet decrypted or handed on (a few records at most). Those bytes never
// count as still to arrive, so the socket is never asked to wait for more than will come.
constexpr std::size_t tlsHeldBound = 128 * 1024;

// An answer's body as one string, its storage reserved once from Content-Length and filled by
// appending each piece as it is parsed (the library's string body zero-fills every piece before
// copying it in).
struct AppendedBody {
    using value_type = std::string;

    static std::uint64_t size(const value_type& body) { return body.size(); }

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(const boost::optional<std::uint64_t>& length, beast::error_code& ec) {
            ec = {};
            if (!length) return;
            if (*length > body_.max_size()) {
                ec = http::error::buffer_overflow;
                return;
            }
            body_.reserve(static_cast<std::size_t>(*length));
        }

        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, beast::error_code& ec) {
            ec = {};
            std::size_t taken = 0;
            for (auto it = net::buffer_sequence_begin(buffers);
                 it != net::buffer_sequence_end(buffers); ++it) {
                const net::const_buffer piece = *it;
                body_.append(static_cast<const char*>(piece.data()), piece.size());
                taken += piece.size();
            }
            return taken;
        }

        void finish(beast::error_code& ec) { ec = {}; }

    private:
        value_type& body_;
    };
};

}  // namespace

struct ClientConnection::Impl {
    IO::URI::URI uri;
    Int32 maxRedirects = 0;
    std::uint64_t maxBody = std::uint64_t{512} << 20;
    Timeouts timeouts;
    std::string extraCaFile;

    net::io_context ioc;
    std::shared_ptr<ssl::context> tlsContext;
    std::string sessionOrigin;  // outlives the stream, which refers to it
    std::optional<ssl::stream<beast::tcp_stream>> stream;
    beast::flat_buffer buffer;
    BodyChannel body;
    std::optional<PendingRequest> pending;
    bool connected = false;
    // The last answer was read whole and the server will take another request.
    bool keepAlive = false;
    // How many received bytes wake a reader of the socket (the system's default: one).
    std::size_t lowWatermark = 1;
    // Whether the answer being read may wake its reader only once a block is there (not once it
    // came too slowly for that).
    bool wakeByBlock = true;

    // Runs the I/O context until the started operation has completed.
    void RunPending() {
        ioc.restart();
        ioc.run();
    }

    std::string HostForName() const { return uri.GetHost().ToUtf8(); }
    std::uint16_t Port() const { return uri.GetPort() != 0 ? uri.GetPort() : 443; }

    void Connect();
    // Looks `host` up within the deadline.
    void Resolve(const std::string& host, std::chrono::steady_clock::time_point deadline,
                 tcp::resolver::results_type& endpoints);
    void Write(const PendingRequest& request, const std::vector<BodyPiece>& pieces);
    void WriteBuffer(const char* data, std::size_t count);
    void ReadAnswer(Response& response, bool headRequest);
    // How many bytes the socket should hold before it wakes the reader of `parser`'s answer:
    // a block while more than that is certain to arrive, otherwise any byte.
    template <class Parser>
    std::size_t WakeAfter(const Parser& parser) const;
    void SetLowWatermark(std::size_t bytes);
    void Shutdown(bool graceful);
};

template <class Parser>
std::size_t ClientConnection::Impl::WakeAfter(const Parser& parser) const {
    if (!wakeByBlock || parser.is_done() || !parser.is_header_done()) return 1;
    const boost::optional<std::uint64_t> remaining = parser.content_length_remaining();
    if (!remaining) return 1;  // chunked, or until the server closes
    const std::uint64_t held = buffer.size() + tlsHeldBound;
    if (*remaining < held + wakeStep) return 1;
    const std::uint64_t certain = *remaining - held;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(readBlock, certain - certain % wakeStep));
}

void ClientConnection::Impl::SetLowWatermark(std::size_t bytes) {
    if (bytes == lowWatermark || !stream) return;
    beast::error_code ec;
    beast::get_lowest_layer(*stream).socket().set_option(
        net::socket_base::receive_low_watermark(static_cast<int>(bytes)), ec);
    if (!ec) lowWatermark = bytes;
}

void ClientConnection::Impl::Resolve(const std::string& host,
                                     std::chrono::steady_clock::time_point deadline,
                                     tcp::resolver::results_type& endpoints) {
    // The lookup runs on an I/O context of its own, gone (with the lookup's thread) once it
    // ends: a kept connection leaves no thread behind.
    net::io_context lookup;
    beast::error_code ec;
    tcp::resolver resolver(lookup);
    net::steady_timer timer(lookup);
    bool timedOut = false;
    timer.expires_at(deadline);
    timer.async_wait([&](const beast::error_code& waitEc) {
        if (!waitEc) {
            timedOut = true;
            resolver.cancel();
        }
    });
    resolver.async_resolve(host, std::to_string(Port()),
                           [&](const beast::error_code& resolveEc, tcp::resolver::results_type r) {
                               ec = resolveEc;
                               endpoints = std::move(r);
                               timer.cancel();
                           });
    lookup.run();
    if (timedOut) throw TimeoutException("name lookup timed out for " + uri.GetHost());
    if (ec) throw ConnectionException(Describe(("cannot resolve " + host).c_str(), ec));
}

void ClientConnection::Impl::Connect() {
    if (!uri.IsValid())
        throw BadAddressException("not an absolute address: " + Shown(uri.ToString()));
    if (uri.GetScheme() != "https")
        throw BadAddressException("only https addresses are supported: " + Shown(uri.ToString()));

    const std::string host = HostForName();
    beast::error_code ec;
    net::ip::make_address(host, ec);
    const bool hostIsAddress = !ec;

    // TLS 1.2 or newer, peers verified against the system store and the extra file.
    tlsContext = SharedTlsContext(extraCaFile);
    stream.emplace(ioc, *tlsContext);
    lowWatermark = 1;
    SSL* ssl = stream->native_handle();
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    if (hostIsAddress) {
        // An address is checked against the certificate's IP entries; SNI carries no address.
        if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1)
            throw BadAddressException("bad address " + uri.GetHost());
    } else {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (SSL_set1_host(ssl, host.c_str()) != 1 ||
            SSL_set_tlsext_host_name(ssl, host.c_str()) != 1)
            throw BadAddressException("bad host name " + uri.GetHost());
    }
    // A later connection to the same origin resumes this one's TLS session.
    sessionOrigin = SessionOrigin(extraCaFile, host, std::to_string(Port()));
    ResumeSessions(ssl, &sessionOrigin);

    // Name lookup and connect share the connect time-out.
    const auto deadline = std::chrono::steady_clock::now() + timeouts.connect;
    tcp::resolver::results_type endpoints;
    if (hostIsAddress) {
        // An address needs no lookup (nor the lookup's thread).
        endpoints = tcp::resolver::results_type::create(
            tcp::endpoint(net::ip::make_address(host), Port()), host, std::to_string(Port()));
    } else {
        Resolve(host, deadline, endpoints);
    }

    auto& tcpStream = beast::get_lowest_layer(*stream);
    tcpStream.expires_at(deadline);
    tcpStream.async_connect(endpoints, [&](const beast::error_code& connectEc,
                                           const tcp::endpoint&) { ec = connectEc; });
    RunPending();
    if (ec == beast::error::timeout)
        throw TimeoutException("connect timed out to " + uri.GetHost());
    if (ec) throw ConnectionException(Describe(("cannot connect to " + host).c_str(), ec));

    tcpStream.expires_after(timeouts.handshake);
    stream->async_handshake(ssl::stream_base::client,
                            [&](const beast::error_code& handshakeEc) { ec = handshakeEc; });
    RunPending();
    if (ec == beast::error::timeout) throw TimeoutException("TLS handshake timed out");
    if (ec) {
        const long verify = SSL_get_verify_result(ssl);
        std::string what = "TLS handshake with " + host + " failed: " + ec.message();
        if (verify != X509_V_OK)
            what += " (" + std::string(X509_verify_cert_error_string(verify)) + ")";
        throw SecurityException(GS::UniString(what, CC_UTF8));
    }
    connected = true;
}

void ClientConnection::Impl::Write(const PendingRequest& request,
                                   const std::vector<BodyPiece>& pieces) {
    if (!connected) throw HTTPException("HTTP request sent on a connection that is not open");
    keepAlive = false;
    std::size_t count = 0;
    for (const BodyPiece& piece : pieces) count += piece.size;
    std::string head = MessageHeader::Method::ToString(request.method);
    head += ' ';
    head += request.uri.GetRequestTarget().ToUtf8();
    head += request.version == MessageHeader::HTTPVersion::Version10 ? " HTTP/1.0\r\n"
                                                                     : " HTTP/1.1\r\n";
    std::string hostField = request.uri.GetHost().ToUtf8();
    if (hostField.find(':') != std::string::npos) hostField = "[" + hostField + "]";
    if (Port() != 443) hostField += ":" + std::to_string(Port());
    head += "Host: " + hostField + "\r\n";
    for (const auto& field : request.fields) {
        head += field.GetName().ToUtf8();
        head += ": ";
        head += field.GetValue().ToUtf8();
        head += "\r\n";
    }
    if (request.hasBody || request.method == MessageHeader::Method::Post ||
        request.method == MessageHeader::Method::Put)
        head += "Content-Length: " + std::to_string(count) + "\r\n";
    head += "\r\n";

    // A small body goes out with the head; a large one follows it block by block, straight from
    // the caller's memory.
    if (count <= writeBlock) {
        for (const BodyPiece& piece : pieces) head.append(piece.data, piece.size);
        WriteBuffer(head.data(), head.size());
        return;
    }
    WriteBuffer(head.data(), head.size());
    for (const BodyPiece& piece : pieces) {
        for (std::size_t done = 0; done < piece.size; done += writeBlock)
            WriteBuffer(piece.data + done, std::min(writeBlock, piece.size - done));
    }
}

void ClientConnection::Impl::WriteBuffer(const char* data, std::size_t count) {
    beast::error_code ec;
    beast::get_lowest_layer(*stream).expires_after(timeouts.read);
    net::async_write(*stream, net::buffer(data, count),
                     [&](const beast::error_code& writeEc, std::size_t) { ec = writeEc; });
    RunPending();
    if (ec == beast::error::timeout) throw TimeoutException("sending the request timed out");
    if (ec) throw ConnectionException(Describe("sending the request failed", ec));
}

void ClientConnection::Impl::ReadAnswer(Response& response, bool headRequest) {
    if (!connected) throw HTTPException("HTTP answer read on a connection that is not open");
    http::response_parser<AppendedBody> parser;
    parser.header_limit(headerLimit);
    parser.body_limit(maxBody);
    if (headRequest) parser.skip(true);

    // Bodies arrive in blocks of this size rather than the buffer's small default: one wake-up
    // per block, not one per few hundred bytes.
    buffer.reserve(readBlock);
    wakeByBlock = true;
    // The read time-out bounds each wait for the answer's next bytes and each period in which it
    // brings too little, never the whole answer: a large answer on a slow line keeps coming. A
    // watch of its own keeps it (the stream's timer would be armed anew for every TLS record).
    beast::error_code ec;
    auto& tcpStream = beast::get_lowest_layer(*stream);
    tcpStream.expires_never();
    detail::ArrivalWatch watch(
        ioc, timeouts.read, [&] { tcpStream.close(); },
        [&] {
            // Bytes that came below the socket's wake-up mark are not counted yet: wake for any
            // byte from now on and give the answer a fresh period, once.
            if (lowWatermark <= 1) return false;
            beast::error_code availableEc;
            const std::size_t held = tcpStream.socket().available(availableEc);
            wakeByBlock = false;
            SetLowWatermark(1);
            return !availableEc && held > 0;
        });
    detail::WatchedBuffer<beast::flat_buffer> watched(buffer, watch);
    watch.Start();
    // Piece by piece, as the library's whole-message read does, telling the socket before each
    // piece how much must have arrived before it wakes us.
    std::function<void()> readSome = [&] {
        SetLowWatermark(WakeAfter(parser));
        http::async_read_some(*stream, watched, parser,
                              [&](const beast::error_code& readEc, std::size_t) {
                                  if (!readEc && !parser.is_done()) return readSome();
                                  ec = readEc;
                                  watch.Stop();
                              });
    };
    readSome();
    RunPending();
    // The next answer's first bytes, and the idle check, must wake us at once.
    SetLowWatermark(1);
    if (ec == http::error::body_limit || ec == http::error::header_limit)
        throw ProtocolException(Describe("the answer is too large", ec));
    if (ec && !watch.Failure().empty())
        throw TimeoutException(
            GS::UniString("reading the answer timed out (" + watch.Failure() + ")"));
    if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
        ec == net::error::eof || ec == net::error::connection_reset ||
        ec == ssl::error::stream_truncated)
        throw ConnectionException(Describe("the connection closed before the whole answer", ec));
    if (ec) throw ProtocolException(Describe("cannot read the answer", ec));

    auto message = parser.release();
    keepAlive = message.keep_alive() && buffer.size() == 0 && lowWatermark == 1;
    response.status_ = static_cast<Int32>(message.result_int());
    response.reason_ = GS::UniString(std::string(message.reason()), CC_UTF8);
    response.fields_ = MessageHeader::ResponseHeaderFieldCollection();
    for (const auto& field : message) {
        response.fields_.AddReceived(GS::UniString(std::string(field.name_string()), CC_UTF8),
                                     GS::UniString(std::string(field.value()), CC_UTF8));
    }
    body.body_ = std::move(message.body());
    body.position_ = 0;
}

void ClientConnection::Impl::Shutdown(bool graceful) {
    if (!stream) return;
    if (connected && graceful) {
        // Our close_notify goes out; the server's answer to it is not waited for.
        beast::get_lowest_layer(*stream).expires_after(
            std::min<std::chrono::milliseconds>(timeouts.read, shutdownBound));
        stream->async_shutdown([](const beast::error_code&) {});
        ioc.restart();
        ioc.poll();
    }
    beast::error_code ignored;
    beast::get_lowest_layer(*stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(*stream).close();
    // Whatever was still waiting ends now that the socket is closed.
    RunPending();
    connected = false;
    keepAlive = false;
    lowWatermark = 1;
    stream.reset();
    tlsContext.reset();
    buffer.clear();
}

ClientConnection::ClientConnection(const IO::URI::URI& uri) : impl_(std::make_unique<Impl>()) {
    impl_->uri = uri;
}

ClientConnection::~ClientConnection() {
    try {
        impl_->Shutdown(false);
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

void ClientConnection::SetMaximumRedirection(Int32 count) {
    impl_->maxRedirects = std::max(0, count);
}

void detail::SetTimeouts(ClientConnection& connection, const Timeouts& timeouts) {
    connection.impl_->timeouts = timeouts;
}

void detail::SetExtraCertificateAuthorityFile(ClientConnection& connection,
                                              const std::string& path) {
    connection.impl_->extraCaFile = path;
}

void ClientConnection::Connect() {
    Guarded(*this, [&] {
        impl_->Shutdown(false);
        impl_->Connect();
    });
}

void ClientConnection::Send(const Request& request) {
    Send(request, nullptr, -1);
}

void ClientConnection::Send(const Request& request, const char* data, GSSize count) {
    const std::size_t size = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (size > 0 && data == nullptr)
        throw GS::IllegalArgumentException("HTTP request body without bytes");
    std::vector<BodyPiece> pieces;
    if (size > 0) pieces.push_back({data, size});
    Send(request, pieces, count >= 0);
}

void ClientConnection::Send(const Request& request, const std::vector<BodyPiece>& body,
                            bool hasBody) {
    Guarded(*this, [&] { SendNow(request, body, hasBody); });
}

void ClientConnection::SendNow(const Request& request, const std::vector<BodyPiece>& body,
                               bool hasBody) {
    PendingRequest pending;
    pending.method = request.GetMethod();
    pending.uri = request.GetURI();
    pending.version = request.GetVersion();
    pending.fields = request.GetRequestHeaderFieldCollection().GetFields();
    pending.hasBody = hasBody;
    if (impl_->maxRedirects > 0)
        for (const BodyPiece& piece : body) pending.bodyCopy.append(piece.data, piece.size);
    impl_->Write(pending, body);
    impl_->pending = std::move(pending);
}

BodyChannel& ClientConnection::BeginReceive(Response& response) {
    return Guarded(*this, [&]() -> BodyChannel& { return Receive(response); });
}

BodyChannel& ClientConnection::Receive(Response& response) {
    if (!impl_->pending) throw HTTPException("HTTP answer awaited before a request was sent");
    PendingRequest& request = *impl_->pending;
    impl_->ReadAnswer(response, request.method == MessageHeader::Method::Head);

    for (Int32 followed = 0; followed < impl_->maxRedirects; ++followed) {
        GS::UniString location;
        if (!IsRedirect(response.GetStatusCode()) ||
            !response.GetResponseHeaderFieldCollection().GetHeaderValue(
                MessageHeader::HeaderFieldName::Location, ',', location))
            break;
        const IO::URI::URI next = impl_->uri.Resolve(location);
        if (!next.IsValid() || next.GetScheme() != "https")
            throw ProtocolException("redirect to an address that is not https: " + Shown(location));

        const int status = response.GetStatusCode();
        const bool toGet = status == 303 ? request.method != MessageHeader::Method::Head
                                         : (status == 301 || status == 302) &&
                                               request.method == MessageHeader::Method::Post;
        if (toGet) {
            request.method = MessageHeader::Method::Get;
            request.hasBody = false;
            request.bodyCopy.clear();
        }
        // Credentials go only to the origin they were meant for.
        const bool sameOrigin = next.GetHost().IsEqual(impl_->uri.GetHost(), GS::CaseInsensitive) &&
                                next.GetPort() == impl_->uri.GetPort();
        if (!sameOrigin) {
            GS::Array<MessageHeader::HeaderField> kept;
            for (const auto& field : request.fields) {
                if (field.GetName().IsEqual("Authorization", GS::CaseInsensitive) ||
                    field.GetName().IsEqual("Cookie", GS::CaseInsensitive))
                    continue;
                if (toGet && field.GetName().IsEqual("Content-Type", GS::CaseInsensitive)) continue;
                kept.Push(field);
            }
            request.fields = kept;
        }
        request.uri = next;

        impl_->Shutdown(false);
        impl_->uri = next;
        impl_->Connect();
        std::vector<BodyPiece> again;
        if (!request.bodyCopy.empty())
            again.push_back({request.bodyCopy.data(), request.bodyCopy.size()});
        impl_->Write(request, again);
        impl_->ReadAnswer(response, request.method == MessageHeader::Method::Head);
    }
    return impl_->body;
}

void ClientConnection::FinishReceive() {
    impl_->body.body_.clear();
    impl_->body.body_.shrink_to_fit();
    impl_->body.position_ = 0;
    impl_->pending.reset();
}

void ClientConnection::Close(bool graceful) {
    impl_->Shutdown(graceful);
}

bool ClientConnection::IsConnected() const {
    return impl_->connected;
}

USize BodyChannel::Read(char* destination, USize count) {
    const std::size_t n = std::min<std::size_t>(count, body_.size() - position_);
    std::copy_n(body_.data() + position_, n, destination);
    position_ += n;
    return static_cast<USize>(n);
}

GS::UniString BodyChannel::ReadUniStringAsUTF8() {
    std::string rest = position_ == 0 ? std::move(body_) : body_.substr(position_);
    body_.clear();
    position_ = 0;
    return GS::UniString(std::move(rest), CC_UTF8);
}

}  // namespace HTTP::Client
