#include "ztEngine/http_session.hpp"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <map>
#include <string>

#include "ztEngine/QueryParsing.hpp"
#include "ztEngine/RoutedHttpRequest.hpp"
#include "ztEngine/zTserverImpl.hpp"

namespace mirlec::ztEngine {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

constexpr std::uint64_t bodyLimit = 1024 * 1024;
constexpr std::uint32_t headerLimit = 8 * 1024;
// The most one read asks for; the parser's limits bound what a request may hold.
constexpr std::size_t readChunk = 64 * 1024;

}  // namespace

http_session::queue::queue(http_session& self) : self(self) {
    items.reserve(limit);
}

bool http_session::queue::on_write() {
    const bool wasFull = is_full();
    items.erase(items.begin());
    if (!items.empty()) {
        (*items.front())();
    }
    return wasFull;
}

void http_session::queue::operator()(answer&& msg) {
    struct work_impl : work {
        http_session& self;
        answer msg;

        work_impl(http_session& self, answer&& msg) : self(self), msg(std::move(msg)) {}

        void operator()() override {
            http::async_write(self.stream, msg,
                              beast::bind_front_handler(&http_session::on_write,
                                                        self.shared_from_this(), msg.need_eof()));
        }
    };

    items.push_back(std::make_unique<work_impl>(self, std::move(msg)));
    if (items.size() == 1) {
        (*items.front())();
    }
}

http_session::http_session(net::ip::tcp::socket&& socket, const zTserverImpl* server,
                           const ServerLimits& limits, std::shared_ptr<DescriptorReserve> reserve)
    : stream(std::move(socket)),
      queue_(*this),
      server(server),
      timeout(limits.sessionTimeout),
      headTimeout(std::min(limits.requestHeadTimeout, limits.sessionTimeout)),
      reserve(std::move(reserve)),
      waitingSince(std::chrono::steady_clock::now().time_since_epoch().count()) {}

http_session::~http_session() {
    // The descriptor is free once the socket is closed; the reserve takes it back first.
    beast::error_code ec;
    stream.socket().close(ec);
    if (reserve) {
        reserve->refill();
    }
}

std::chrono::steady_clock::time_point http_session::waiting_since() const {
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(waitingSince.load()));
}

void http_session::mark_waiting() {
    waitingSince = std::chrono::steady_clock::now().time_since_epoch().count();
}

void http_session::update_may_leave() {
    mayLeave = reading && queue_.empty();
}

void http_session::ask_to_leave(std::function<void()> then) {
    askedToLeave = true;
    net::post(stream.get_executor(), [self = shared_from_this(), then = std::move(then)]() mutable {
        if (!self->reading || !self->queue_.empty()) {
            // Its request came whole meanwhile (or it has ended): it stays.
            self->askedToLeave = false;
            if (then) {
                then();
            }
            return;
        }
        // The pending read ends now, with the bytes it took if it took any; its handler decides.
        self->leaveAsked = true;
        self->afterLeaving = std::move(then);
        beast::error_code ec;
        self->stream.socket().cancel(ec);
    });
}

void http_session::run() {
    net::dispatch(stream.get_executor(),
                  beast::bind_front_handler(&http_session::do_read, shared_from_this()));
}

void http_session::do_read() {
    parser.emplace();
    parser->body_limit(bodyLimit);
    parser->header_limit(headerLimit);
    parser->eager(true);
    // A peer that opens a connection, or keeps one open, without asking anything is closed soon.
    stream.expires_after(headTimeout);
    mark_waiting();
    read_request();
}

void http_session::read_request() {
    // A pipelined request may be buffered already.
    beast::error_code ec;
    if (parse_buffered(ec)) {
        on_request();
        return;
    }
    if (ec) {
        return;  // over a limit or malformed: dropped unanswered
    }
    reading = true;
    update_may_leave();
    // Read here, not through a composed read, so the connection always knows whether what it
    // holds is a whole request.
    stream.async_read_some(buffer.prepare(beast::read_size(buffer, readChunk)),
                           beast::bind_front_handler(&http_session::on_read, shared_from_this()));
}

bool http_session::parse_buffered(beast::error_code& ec) {
    ec = {};
    while (buffer.size() > 0 && !parser->is_done()) {
        const bool hadHeader = parser->is_header_done();
        const std::size_t used = parser->put(buffer.data(), ec);
        buffer.consume(used);
        if (!hadHeader && parser->is_header_done()) {
            // Covers the body and the writes that follow it until the next read.
            stream.expires_after(timeout);
        }
        if (ec == http::error::need_more) {
            ec = {};
            return false;
        }
        if (ec || used == 0) {
            return false;
        }
    }
    return parser->is_done();
}

void http_session::on_read(beast::error_code ec, std::size_t bytes) {
    reading = false;
    update_may_leave();
    buffer.commit(bytes);
    if (leaveAsked) {
        leave_unless_whole(ec);
        return;
    }
    if (ec == net::error::eof && !parser->got_some()) {
        do_close();
        return;
    }
    if (ec) {
        // Time-out, the peer gone mid-request: dropped unanswered.
        return;
    }
    read_request();
}

bool http_session::take_what_arrived() {
    auto& socket = stream.socket();
    beast::error_code ec;
    socket.non_blocking(true, ec);
    bool whole = false;
    while (!ec) {
        whole = parse_buffered(ec);
        if (whole || ec) {
            break;
        }
        buffer.commit(socket.read_some(buffer.prepare(beast::read_size(buffer, readChunk)), ec));
    }
    // Until nothing more has arrived (would block), or the connection or its request failed.
    socket.non_blocking(false, ec);
    return whole;
}

void http_session::leave_unless_whole(const beast::error_code& ec) {
    leaveAsked = false;
    const auto then = std::move(afterLeaving);
    afterLeaving = nullptr;
    // A read cancelled without bytes, or one that had taken some before: the system may hold more.
    const bool whole = (!ec || ec == net::error::operation_aborted) && take_what_arrived();
    if (!whole) {
        beast::error_code closed;
        stream.socket().close(closed);
        if (reserve) {
            reserve->refill();
        }
    }
    askedToLeave = false;
    if (then) {
        then();
    }
    if (whole) {
        on_request();
    }
}

void http_session::on_request() {
    handle_request(*server, parser->release(), queue_, reserve.get());
    if (!queue_.is_full()) {
        do_read();
    }
}

void http_session::on_write(bool close, beast::error_code ec, std::size_t /*bytes*/) {
    if (ec) {
        return;
    }
    if (close) {
        do_close();
        return;
    }
    const bool wasFull = queue_.on_write();
    if (queue_.empty() && reading) {
        // Every answer is out: from now on it waits for its peer alone.
        mark_waiting();
    }
    update_may_leave();
    if (wasFull) {
        do_read();
    }
}

void http_session::do_close() {
    beast::error_code ec;
    stream.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
}

void handle_request(const zTserverImpl& server, http::request<http::string_body>&& req,
                    http_session::queue& send, DescriptorReserve* reserve) {
    const std::string target(req.target());
    const std::string path = target.empty() ? std::string{} : target.substr(1);
    std::map<std::string, std::string> query;
    if (const auto mark = path.find('?'); mark != std::string::npos) {
        query = parse_query(split_all(split(path.substr(mark + 1), '&'), '?'));
    }

    const auto routed = std::make_shared<RoutedHttpRequest>();
    routed->SetPath(path);
    routed->SetMethod(std::string(http::to_string(req.method())));
    routed->SetQuery(std::move(query));
    if (req.find(http::field::content_length) != req.end()) {
        routed->SetBody(req.body().data(), static_cast<unsigned int>(req.body().size()));
    }

    if (const auto route = server.CurrentRouteCallback(); route && *route) {
        // The route may need a descriptor of its own (the login exchanges its code over a new
        // connection) when the process has none left.
        if (reserve) {
            reserve->release_for_route();
        }
        try {
            (*route)(*routed);
        } catch (...) {
            // A failing route must neither end the server nor leave the browser without its page.
        }
        if (reserve) {
            reserve->refill();
        }
    }

    // Queued only now, so the browser sees the page after the route (the code exchange) is done.
    http_session::answer res{http::status::ok, req.version()};
    res.set(http::field::server, "ztEngine v4");
    res.set(http::field::content_type, "text/html");
    res.keep_alive(req.keep_alive());
    std::string page = routed->GetAnswerPage();
    res.body() = page.empty() ? server.AnswerPage() : std::move(page);
    res.prepare_payload();
    if (req.method() == http::verb::head) {
        // The fields a GET would get, Content-Length included, and no body: a client reads none
        // after a HEAD answer, so a body would be taken as the start of the next answer.
        res.body().clear();
    }
    send(std::move(res));
}

}  // namespace mirlec::ztEngine
