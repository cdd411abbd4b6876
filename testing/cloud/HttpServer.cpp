#include "HttpServer.hpp"

#include <array>
#include <cstdlib>
#include <future>
#include <optional>
#include <vector>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>

namespace vessik::cloud {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

namespace {

class Session;

constexpr std::size_t kHeaderLimit = 64 * 1024;
constexpr std::size_t kFillerSize = 64 * 1024;

// The bytes of the hand-made bodies.
const std::string& Filler() {
    static const std::string filler(kFillerSize, 'x');
    return filler;
}

// Where a connection notes that the client offered an earlier session.
int OfferedIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// A hello with a pre-shared key (TLS 1.3) or a non-empty session ticket (TLS 1.2) offers an
// earlier session.
int NoteOfferedSession(SSL* ssl, int*, void*) {
    const unsigned char* data = nullptr;
    std::size_t length = 0;
    if (SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_psk, &data, &length) == 1 ||
        (SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_session_ticket, &data, &length) == 1 &&
         length > 0))
        SSL_set_ex_data(ssl, OfferedIndex(), ssl);
    return SSL_CLIENT_HELLO_SUCCESS;
}

ssl::context MakeContext(const CertifiedKey& leaf) {
    ssl::context context(ssl::context::tls_server);
    SSL_CTX_set_client_hello_cb(context.native_handle(), NoteOfferedSession, nullptr);
    context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                        ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                        ssl::context::single_dh_use);
    SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
    context.use_certificate_chain(net::buffer(leaf.chainPem));
    context.use_private_key(net::buffer(leaf.privateKeyPem), ssl::context::pem);
    return context;
}

// Lets small writes gather in the socket until it is opened again, so that they leave in one
// TCP segment (Linux).
using Corked = net::detail::socket_option::boolean<IPPROTO_TCP, TCP_CORK>;

// The tests' time scale (VESSIK_TEST_TIME_SCALE, 1 to 100, default 1): a machine slowed by a
// sanitizer or by other work takes proportionally longer for every step of a connection. A text
// outside that range, or not a number, counts as 1, silently, as for the tests themselves
// (host/Testing/detail/TimeScale.hpp).
std::chrono::milliseconds Scaled(std::chrono::milliseconds base) {
    const char* text = std::getenv("VESSIK_TEST_TIME_SCALE");
    if (text == nullptr) return base;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(scale >= 1.0 && scale <= 100.0)) return base;
    return std::chrono::milliseconds(
        static_cast<std::chrono::milliseconds::rep>(static_cast<double>(base.count()) * scale));
}

std::string StatusLine(int status) {
    const auto reason = http::obsolete_reason(http::int_to_status(status));
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason.data(), reason.size()) +
           "\r\n";
}

// Reads one request keeping its header fields exactly in wire order (Beast's own message
// container moves a repeated name up next to its first occurrence).
class WireRequestParser : public http::basic_parser<true> {
public:
    std::string method;
    std::string target;
    int version = 11;
    std::vector<HeaderField> fields;
    std::string body;

    bool expectsContinue() const {
        for (const HeaderField& field : fields)
            if (beast::iequals(field.name, "Expect") && beast::iequals(field.value, "100-continue"))
                return true;
        return false;
    }

private:
    void on_request_impl(http::verb, beast::string_view methodText, beast::string_view targetText,
                         int httpVersion, beast::error_code&) override {
        method.assign(methodText.data(), methodText.size());
        target.assign(targetText.data(), targetText.size());
        version = httpVersion;
    }
    void on_response_impl(int, beast::string_view, int, beast::error_code&) override {}
    void on_field_impl(http::field, beast::string_view name, beast::string_view value,
                       beast::error_code&) override {
        fields.push_back(
            {std::string(name.data(), name.size()), std::string(value.data(), value.size())});
    }
    void on_header_impl(beast::error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>& length,
                           beast::error_code&) override {
        // The body limit has been checked against the length already.
        if (length) body.reserve(static_cast<std::size_t>(*length));
    }
    std::size_t on_body_impl(beast::string_view piece, beast::error_code&) override {
        body.append(piece.data(), piece.size());
        return piece.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view piece,
                                   beast::error_code&) override {
        body.append(piece.data(), piece.size());
        return piece.size();
    }
    void on_finish_impl(beast::error_code&) override {}
};

}  // namespace

// What the listener and the sessions share. Everything but the contexts and the limits is
// touched on the I/O thread only.
struct HttpServer::State {
    State(CloudCore& c, std::chrono::milliseconds timeout, std::uint64_t limit)
        : core(c), ioTimeout(timeout), bodyLimit(limit) {}

    CloudCore& core;
    net::io_context ioc{1};
    std::array<std::optional<ssl::context>, 4> contexts;
    std::chrono::milliseconds ioTimeout;
    std::uint64_t bodyLimit;
    std::optional<tcp::acceptor> acceptor;
    std::vector<std::weak_ptr<Session>> sessions;
    bool stopping = false;
};

namespace {

using State = HttpServer::State;

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket&& socket, ssl::context& context, std::shared_ptr<State> state)
        : stream_(std::move(socket), context),
          state_(std::move(state)),
          id_(state_->core.NextConnectionId()),
          stallTimer_(stream_.get_executor()),
          paceTimer_(stream_.get_executor()) {}

    void Run() {
        net::dispatch(stream_.get_executor(),
                      beast::bind_front_handler(&Session::DoHandshake, shared_from_this()));
    }

    // Closes the connection at once (server stopping).
    void Abort() {
        closed_ = true;
        beast::error_code ec;
        beast::get_lowest_layer(stream_).socket().close(ec);
        stallTimer_.cancel();
        paceTimer_.cancel();
    }

    // Sends `answer` unasked and then closes, if the connection waits for its next request with
    // nothing of one received; `sent` is let go once it is written. Answers true while the
    // connection is still busy with a request, as CloseIfIdle does.
    bool AnswerIfIdle(const CloudResponse& answer, std::shared_ptr<void> sent) {
        if (closed_ || stalled_ || holding_ || unasked_) return false;
        if (!waitingForRequest_ || buffer_.size() != 0) return true;
        unasked_ = std::make_shared<std::string>(AnswerText(answer, false));
        WriteSteps(net::buffer(*unasked_),
                   [self = shared_from_this(), sent](beast::error_code) { self->Close(); });
        return false;
    }

    // Closes the connection if it waits for its next request with nothing of one received;
    // answers true while it is still busy with a request (it is idle or closed soon after).
    bool CloseIfIdle() {
        if (closed_ || stalled_ || holding_) return false;
        if (waitingForRequest_ && buffer_.size() == 0) {
            Abort();
            return false;
        }
        return true;
    }

    void Release() {
        if (stalled_) {
            released_ = true;
            stallTimer_.cancel();
        }
    }

private:
    void DoHandshake() {
        beast::get_lowest_layer(stream_).expires_after(state_->ioTimeout);
        stream_.async_handshake(
            ssl::stream_base::server,
            beast::bind_front_handler(&Session::OnHandshake, shared_from_this()));
    }

    void OnHandshake(beast::error_code ec) {
        if (ec) return Close();  // a client refusing our certificate ends here
        DoRead();
    }

    void DoRead() {
        if (state_->stopping) return Close();
        parser_.emplace();
        parser_->body_limit(state_->bodyLimit);
        parser_->header_limit(kHeaderLimit);
        beast::get_lowest_layer(stream_).expires_after(state_->ioTimeout);
        waitingForRequest_ = true;
        http::async_read_header(stream_, buffer_, *parser_,
                                beast::bind_front_handler(&Session::OnHeader, shared_from_this()));
    }

    // A client that asks to be told before it sends its body gets "100 Continue".
    void OnHeader(beast::error_code ec, std::size_t) {
        waitingForRequest_ = false;
        if (ec) return OnRead(ec, 0);
        if (!parser_->expectsContinue()) return ReadBody();
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        WriteSteps(net::buffer(kContinue), [self = shared_from_this()](beast::error_code error) {
            if (error) return self->Close();
            self->ReadBody();
        });
    }

    // The time-out limits a stall, not the whole body: a large upload on a slow machine keeps
    // arriving, so the timer is re-armed for every piece read.
    void ReadBody() {
        if (parser_->is_done()) return OnRead({}, 0);
        beast::get_lowest_layer(stream_).expires_after(state_->ioTimeout);
        http::async_read_some(stream_, buffer_, *parser_,
                              [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                  if (ec) return self->OnRead(ec, n);
                                  self->ReadBody();
                              });
    }

    void OnRead(beast::error_code ec, std::size_t) {
        if (ec == http::error::body_limit) {
            keepAlive_ = false;
            return Write(CloudResponse::Error(413, "the body is too large"));
        }
        if (ec) return Close();  // end of stream, time-out, malformed request, stop

        keepAlive_ = parser_->keep_alive();
        LoggedRequest request = MakeLoggedRequest(
            std::move(parser_->method), std::move(parser_->target), std::move(parser_->fields),
            std::move(parser_->body), parser_->version);
        request.connectionId = id_;
        request.tlsSessionOffered =
            SSL_get_ex_data(stream_.native_handle(), OfferedIndex()) != nullptr;
        request.tlsResumed = SSL_session_reused(stream_.native_handle()) == 1;
        auto kept = std::make_shared<LoggedRequest>(request);
        Plan plan = state_->core.Decide(std::move(request));

        switch (plan.action) {
            case Plan::Action::Respond:
                return Write(std::move(plan.response));
            case Plan::Action::Drop:
                return Close();
            case Plan::Action::Stall:
                return Stall(std::move(kept));
            case Plan::Action::HugeBody:
                return WriteHuge(plan);
            case Plan::Action::Chunked:
                return WriteChunked(plan);
            case Plan::Action::HeadWithBody:
                return WriteHeadWithBody(plan);
            case Plan::Action::ExtraAnswer:
                return WriteWithExtra(plan);
            case Plan::Action::Trickle:
                return WriteTrickle(plan);
        }
    }

    void Write(CloudResponse response) {
        auto message = std::make_shared<http::response<http::string_body>>();
        message->version(11);
        message->result(static_cast<unsigned>(response.status));
        message->set(http::field::server, "vessik-cloud");
        for (const HeaderField& field : response.headers) message->insert(field.name, field.value);
        message->keep_alive(keepAlive_);
        message->body() = std::move(response.body);
        message->prepare_payload();
        pending_ = message;
        WriteMessageSteps(std::make_shared<http::response_serializer<http::string_body>>(*message));
    }

    // Every write is made of steps, each bounded by the I/O time-out: a client reading a large
    // answer slowly is not cut off while it keeps taking it, one that stops taking it is.
    void WriteMessageSteps(std::shared_ptr<http::response_serializer<http::string_body>> writer) {
        beast::get_lowest_layer(stream_).expires_after(state_->ioTimeout);
        http::async_write_some(
            stream_, *writer,
            [self = shared_from_this(), writer](beast::error_code ec, std::size_t) {
                if (ec || writer->is_done()) return self->OnWritten(ec);
                self->WriteMessageSteps(writer);
            });
    }

    // Writes `bytes` (kept by the caller until `done` is called) step by step, as above.
    template <class Done>
    void WriteSteps(net::const_buffer bytes, Done done) {
        beast::get_lowest_layer(stream_).expires_after(state_->ioTimeout);
        stream_.async_write_some(bytes, [self = shared_from_this(), bytes, done = std::move(done)](
                                            beast::error_code ec, std::size_t n) mutable {
            if (ec || n >= bytes.size()) return done(ec);
            self->WriteSteps(bytes + n, std::move(done));
        });
    }

    // Header text for the hand-made answers (chunked and huge ones).
    std::string HeadText(const CloudResponse& response, const std::string& framing) const {
        return HeadText(response, framing, keepAlive_);
    }

    static std::string HeadText(const CloudResponse& response, const std::string& framing,
                                bool keepAlive) {
        std::string head = StatusLine(response.status) + "Server: vessik-cloud\r\n";
        for (const HeaderField& field : response.headers) {
            if (beast::iequals(field.name, "Content-Length") ||
                beast::iequals(field.name, "Transfer-Encoding"))
                continue;
            head += field.name + ": " + field.value + "\r\n";
        }
        head += framing;
        if (!keepAlive) head += "Connection: close\r\n";
        return head + "\r\n";
    }

    // A whole answer with its length, as hand-made text.
    static std::string AnswerText(const CloudResponse& response, bool keepAlive) {
        return HeadText(response,
                        "Content-Length: " + std::to_string(response.body.size()) + "\r\n",
                        keepAlive) +
               response.body;
    }

    // The head and the first bytes of the body in one write: the client's first read takes
    // both. What was declared beyond them never comes.
    void WriteHeadWithBody(const Plan& plan) {
        std::string raw =
            HeadText(plan.response, "Content-Length: " + std::to_string(plan.hugeBytes) + "\r\n");
        raw.append(static_cast<std::size_t>(plan.sentBytes), 'x');
        const bool whole = plan.sentBytes == plan.hugeBytes;
        raw_ = std::move(raw);
        WriteSteps(net::buffer(raw_), [self = shared_from_this(), whole](beast::error_code ec) {
            if (ec) return self->Close();
            if (whole) return self->AfterAnswer();
            self->Hold();
        });
    }

    // The head at once, then the body a piece at a time with a pause before each piece; what
    // was declared beyond the pieces sent never comes.
    void WriteTrickle(const Plan& plan) {
        raw_ =
            HeadText(plan.response, "Content-Length: " + std::to_string(plan.hugeBytes) + "\r\n");
        fillerLeft_ = plan.sentBytes;
        trickleHeld_ = plan.sentBytes < plan.hugeBytes;
        pieceBytes_ = std::min(plan.chunkSize, kFillerSize);
        interval_ = plan.interval;
        WriteSteps(net::buffer(raw_), [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->Close();
            self->NextPiece();
        });
    }

    void NextPiece() {
        if (fillerLeft_ == 0) return trickleHeld_ ? Hold() : AfterAnswer();
        paceTimer_.expires_after(interval_);
        paceTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->closed_) return self->Close();
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>(self->fillerLeft_, self->pieceBytes_));
            self->fillerLeft_ -= n;
            self->WriteSteps(net::buffer(Filler().data(), n), [self](beast::error_code error) {
                if (error) return self->Close();
                self->NextPiece();
            });
        });
    }

    // Reads and drops whatever the client sends until it closes (or the time-out ends it).
    void Hold() {
        holding_ = true;
        beast::get_lowest_layer(stream_).expires_after(state_->ioTimeout);
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (ec) return self->Close();
                                    self->Hold();
                                });
    }

    // The answer, then one nobody asked for, each in TLS records of its own; the socket holds
    // both until the second is written, so they reach the client together. In one record, the
    // client's TLS layer hands both over in one read.
    void WriteWithExtra(const Plan& plan) {
        raw_ = AnswerText(plan.response, keepAlive_);
        extra_ = AnswerText(plan.extra, keepAlive_);
        if (plan.extraInSameRecord) {
            raw_ += extra_;
            return WriteSteps(net::buffer(raw_), [self = shared_from_this()](beast::error_code ec) {
                if (ec) return self->Close();
                self->state_->core.ExtraAnswerWritten();
                self->AfterAnswer();
            });
        }
        auto& socket = beast::get_lowest_layer(stream_).socket();
        beast::error_code ignored;
        socket.set_option(Corked(true), ignored);
        WriteSteps(net::buffer(raw_), [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->Close();
            self->WriteSteps(net::buffer(self->extra_), [self](beast::error_code error) {
                beast::error_code uncorked;
                beast::get_lowest_layer(self->stream_).socket().set_option(Corked(false), uncorked);
                if (error) return self->Close();
                self->state_->core.ExtraAnswerWritten();
                self->AfterAnswer();
            });
        });
    }

    void WriteChunked(const Plan& plan) {
        std::string raw = HeadText(plan.response, "Transfer-Encoding: chunked\r\n");
        const std::string& body = plan.response.body;
        char size[32];
        for (std::size_t pos = 0; pos < body.size(); pos += plan.chunkSize) {
            const std::size_t n = std::min(plan.chunkSize, body.size() - pos);
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            raw += size;
            raw.append(body, pos, n);
            raw += "\r\n";
        }
        raw += "0\r\n\r\n";
        WriteRaw(std::move(raw), 0);
    }

    void WriteHuge(const Plan& plan) {
        WriteRaw(
            HeadText(plan.response, "Content-Length: " + std::to_string(plan.hugeBytes) + "\r\n"),
            plan.hugeBytes);
    }

    // Writes `head`, then `fillerBytes` bytes of filler, piece by piece.
    void WriteRaw(std::string head, std::uint64_t fillerBytes) {
        raw_ = std::move(head);
        fillerLeft_ = fillerBytes;
        WriteSteps(net::buffer(raw_),
                   [self = shared_from_this()](beast::error_code ec) { self->OnRawWritten(ec); });
    }

    void OnRawWritten(beast::error_code ec) {
        if (ec) return Close();
        if (fillerLeft_ == 0) return AfterAnswer();
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(fillerLeft_, kFillerSize));
        fillerLeft_ -= n;
        WriteSteps(
            net::buffer(Filler().data(), n),
            [self = shared_from_this()](beast::error_code error) { self->OnRawWritten(error); });
    }

    void OnWritten(beast::error_code ec) {
        pending_.reset();
        if (ec) return Close();
        AfterAnswer();
    }

    void AfterAnswer() {
        if (!keepAlive_) return Shutdown();
        DoRead();
    }

    void Stall(std::shared_ptr<LoggedRequest> request) {
        stalled_ = std::move(request);
        released_ = false;
        state_->core.StallBegins();
        // No time-out on purpose: a stall lasts until released or stopped.
        beast::get_lowest_layer(stream_).expires_never();
        stallTimer_.expires_at(net::steady_timer::time_point::max());
        stallTimer_.async_wait(
            beast::bind_front_handler(&Session::OnStallEnded, shared_from_this()));
    }

    void OnStallEnded(beast::error_code) {
        state_->core.StallEnds();
        auto request = std::move(stalled_);
        if (!released_ || state_->stopping) return Close();
        Write(state_->core.Serve(*request));
    }

    void Shutdown() {
        beast::get_lowest_layer(stream_).expires_after(state_->ioTimeout);
        stream_.async_shutdown(beast::bind_front_handler(&Session::OnShutdown, shared_from_this()));
    }

    void OnShutdown(beast::error_code) { Close(); }

    void Close() {
        closed_ = true;
        beast::error_code ec;
        auto& socket = beast::get_lowest_layer(stream_).socket();
        socket.shutdown(tcp::socket::shutdown_both, ec);
        socket.close(ec);
    }

    beast::ssl_stream<beast::tcp_stream> stream_;
    std::shared_ptr<State> state_;
    std::uint64_t id_;
    beast::flat_buffer buffer_;
    std::optional<WireRequestParser> parser_;
    bool keepAlive_ = false;
    std::shared_ptr<void> pending_;
    std::string raw_;
    std::string extra_;
    std::shared_ptr<std::string> unasked_;
    std::uint64_t fillerLeft_ = 0;
    std::size_t pieceBytes_ = 0;             // Trickle
    std::chrono::milliseconds interval_{0};  // Trickle
    bool trickleHeld_ = false;               // Trickle: the body stops short
    net::steady_timer stallTimer_;
    net::steady_timer paceTimer_;
    std::shared_ptr<LoggedRequest> stalled_;
    bool released_ = false;
    bool waitingForRequest_ = false;
    bool holding_ = false;  // an answer's body held back for good
    bool closed_ = false;
};

void DoAccept(const std::shared_ptr<State>& state, const std::atomic<LeafKind>& leaf);

void OnAccept(const std::shared_ptr<State>& state, const std::atomic<LeafKind>& leaf,
              beast::error_code ec, tcp::socket socket) {
    if (state->stopping || !state->acceptor || !state->acceptor->is_open()) return;
    if (!ec) {
        // Answers go out as TLS records smaller than a loopback segment: with Nagle's algorithm
        // on, a record may wait for the client's delayed acknowledgement (some 40 ms). Web
        // servers turn it off on their connections, and so does this one.
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto& context = *state->contexts[static_cast<int>(leaf.load())];
        auto session = std::make_shared<Session>(std::move(socket), context, state);
        std::erase_if(state->sessions, [](const auto& weak) { return weak.expired(); });
        state->sessions.push_back(session);
        session->Run();
    }
    DoAccept(state, leaf);
}

void DoAccept(const std::shared_ptr<State>& state, const std::atomic<LeafKind>& leaf) {
    state->acceptor->async_accept(state->ioc,
                                  [state, &leaf](beast::error_code ec, tcp::socket socket) {
                                      OnAccept(state, leaf, ec, std::move(socket));
                                  });
}

}  // namespace

HttpServer::HttpServer(CloudCore& core, const TestCa& ca, std::chrono::milliseconds ioTimeout,
                       std::uint64_t bodyLimit, LeafKind leaf)
    : core_(core),
      state_(std::make_shared<State>(core, Scaled(ioTimeout), bodyLimit)),
      leaf_(leaf) {
    for (LeafKind kind :
         {LeafKind::Good, LeafKind::Expired, LeafKind::WrongName, LeafKind::SelfSigned})
        state_->contexts[static_cast<int>(kind)].emplace(MakeContext(ca.Leaf(kind)));
}

HttpServer::~HttpServer() {
    Stop();
}

std::uint16_t HttpServer::Start() {
    if (thread_.joinable()) return state_->acceptor->local_endpoint().port();
    // A fresh I/O context and state per run: a stopped context keeps no stale work.
    auto fresh = std::make_shared<State>(core_, state_->ioTimeout, state_->bodyLimit);
    fresh->contexts = std::move(state_->contexts);
    state_ = fresh;

    tcp::acceptor& acceptor = state_->acceptor.emplace(state_->ioc);
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(net::socket_base::max_listen_connections);
    const std::uint16_t port = acceptor.local_endpoint().port();

    DoAccept(state_, leaf_);
    thread_ = std::thread([state = state_] { state->ioc.run(); });
    return port;
}

void HttpServer::Stop() {
    if (!thread_.joinable()) return;
    net::post(state_->ioc, [state = state_] {
        state->stopping = true;
        beast::error_code ec;
        state->acceptor->close(ec);
        for (const auto& weak : state->sessions)
            if (auto session = weak.lock()) session->Abort();
    });
    thread_.join();
    state_->sessions.clear();
    state_->acceptor.reset();
}

void HttpServer::CloseIdleConnections() {
    // A session still finishing an answer the client already has becomes idle a moment later:
    // look again until none is busy (bounded).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (thread_.joinable()) {
        std::promise<bool> busy;
        net::post(state_->ioc, [state = state_, &busy] {
            bool any = false;
            for (const auto& weak : state->sessions)
                if (auto session = weak.lock()) any = session->CloseIfIdle() || any;
            busy.set_value(any);
        });
        if (!busy.get_future().get() || std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void HttpServer::AnswerIdleConnections(const CloudResponse& answer) {
    // As CloseIdleConnections, looking again while a session is busy; returns once every answer
    // is written (the last write lets go of `sent`).
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    {
        std::shared_ptr<void> sent(nullptr, [written](void*) { written->set_value(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (thread_.joinable()) {
            std::promise<bool> busy;
            net::post(state_->ioc, [state = state_, &busy, &answer, sent] {
                bool any = false;
                for (const auto& weak : state->sessions)
                    if (auto session = weak.lock())
                        any = session->AnswerIfIdle(answer, sent) || any;
                busy.set_value(any);
            });
            if (!busy.get_future().get() || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    done.wait_for(std::chrono::seconds(5));
}

void HttpServer::ReleaseStalls() {
    if (!thread_.joinable()) return;
    net::post(state_->ioc, [state = state_] {
        for (const auto& weak : state->sessions)
            if (auto session = weak.lock()) session->Release();
    });
}

}  // namespace vessik::cloud
