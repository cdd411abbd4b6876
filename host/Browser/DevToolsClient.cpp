/*
 * Speaks the DevTools JSON protocol over a WebSocket to a browser engine on the loopback address,
 * with all socket work on one I/O thread that the constructor starts and the destructor joins.
 * Callers on other threads queue commands; each gets an increasing id, a pending reply handler and
 * a place in a write queue that WriteNext drains in order. ReadNext reads messages one after
 * another, and Dispatch hands each one either to the pending handler for its id or, as an event,
 * to the event handler. The mutex guards open_, closedCause_, nextId_ and pending_, while the
 * WebSocket, write queue and read buffer are used only on the I/O thread. Commands are refused
 * until Connect succeeds, and Fail ends the connection by answering every pending command with its
 * cause.
 */
#include "Browser/detail/DevToolsClient.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <future>
#include <utility>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

#include "Browser/detail/EngineLimits.hpp"
#include "GSRoot/GSException.hpp"

namespace vhost::browser {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// Screenshots arrive base64-encoded in one message.
constexpr std::uint64_t kMessageLimit = 64ull << 20;

// Writes one command as id, method, an optional sessionId and params. paramsJson is spliced in
// unparsed, so it must already be a JSON object's text, and an empty string stands for {}. For id
// 7, method Page.enable and no session, the text is {"id":7,"method":"Page.enable","params":{}}.
std::string BuildCommand(std::int64_t id, const std::string& method, const std::string& paramsJson,
                         const std::string& sessionId) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("id");
    writer.Int64(id);
    writer.Key("method");
    writer.String(method.c_str(), static_cast<rapidjson::SizeType>(method.size()));
    if (!sessionId.empty()) {
        writer.Key("sessionId");
        writer.String(sessionId.c_str(), static_cast<rapidjson::SizeType>(sessionId.size()));
    }
    writer.Key("params");
    const std::string& params = paramsJson.empty() ? std::string("{}") : paramsJson;
    writer.RawValue(params.c_str(), params.size(), rapidjson::kObjectType);
    writer.EndObject();
    return buffer.GetString();
}

// Deep-copies the value into a Document with its own allocator, so the copy outlives the parsed
// message it came from. A null or non-object value becomes an empty object, so handlers always get
// an object.
std::shared_ptr<rapidjson::Document> CopyOf(const rapidjson::Value* value) {
    auto copy = std::make_shared<rapidjson::Document>();
    if (value != nullptr && value->IsObject())
        copy->CopyFrom(*value, copy->GetAllocator());
    else
        copy->SetObject();
    return copy;
}

}  // namespace

DevToolsClient::DevToolsClient(EventHandler onEvent, CloseHandler onClose)
    : onEvent_(std::move(onEvent)), onClose_(std::move(onClose)) {
    // The work guard keeps run() from returning while nothing is queued, so posts made before
    // Connect still run; the thread ends only through io_.stop() in the destructor.
    thread_ = std::thread([this] {
        auto work = asio::make_work_guard(io_);
        io_.run();
    });
}

DevToolsClient::~DevToolsClient() {
    Close();
    // stop ends run(), and join waits for the I/O thread, so no handler of this client runs once
    // the destructor has returned.
    io_.stop();
    thread_.join();
}

// Blocks the caller while the connect and handshake run on the I/O thread, which reports back
// through a promise: an empty string on success, otherwise the error text, which is then thrown as
// GS::GeneralException.
void DevToolsClient::Connect(std::uint16_t port, const std::string& path,
                             std::chrono::milliseconds timeout) {
    auto done = std::make_shared<std::promise<std::string>>();
    std::future<std::string> result = done->get_future();
    asio::post(io_, [this, done, port, path, timeout] {
        ws_ = std::make_unique<WebSocket>(io_);
        ws_->read_message_max(kMessageLimit);
        beast::tcp_stream& tcp = beast::get_lowest_layer(*ws_);
        tcp.expires_after(timeout);
        const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
        tcp.async_connect(endpoint, [this, done, port, path, timeout](beast::error_code ec) {
            if (ec) {
                done->set_value("cannot connect: " + ec.message());
                return;
            }
            // The TCP expiry bounded only the connect and is lifted here; the WebSocket option
            // then bounds the handshake by the same timeout, with no idle timeout and no
            // keep-alive pings.
            beast::get_lowest_layer(*ws_).expires_never();
            ws_->set_option(
                websocket::stream_base::timeout{timeout, websocket::stream_base::none(), false});
            ws_->async_handshake(
                "127.0.0.1:" + std::to_string(port), path, [this, done](beast::error_code ec2) {
                    if (ec2) {
                        done->set_value("WebSocket handshake failed: " + ec2.message());
                        return;
                    }
                    {
                        std::lock_guard lock(mutex_);
                        // Marking the connection open and clearing the old cause before ReadNext
                        // lets Queue accept commands from this point on.
                        open_ = true;
                        closedCause_.clear();
                    }
                    ReadNext();
                    done->set_value({});
                });
        });
    });
    std::string error;
    // The wait allows one second more than the connect timeout, giving the I/O thread's own timer
    // a head start to report. If there is still no answer, Fail closes the half-made socket
    // without calling the close handler.
    if (result.wait_for(timeout + std::chrono::seconds(1)) != std::future_status::ready) {
        error = "no DevTools connection " + Within(timeout);
        asio::post(io_, [this] { Fail("connection time-out", false); });
    } else {
        error = result.get();
    }
    if (!error.empty()) {
        throw GS::GeneralException(
            GS::UniString(("the browser engine's DevTools endpoint: " + error).c_str(), CC_UTF8));
    }
}

// An id is taken even for a refused command, so every call gets a distinct one. When the
// connection is not open, the handler is answered at once on the calling thread with the recorded
// cause, or "not connected" before any connect. Otherwise the handler waits in pending_ until
// Dispatch or Fail takes it.
std::int64_t DevToolsClient::Queue(const std::string& method, const std::string& paramsJson,
                                   const std::string& sessionId, ReplyHandler onReply) {
    std::int64_t id;
    std::string refused;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        if (!open_) {
            refused = closedCause_.empty() ? "not connected" : closedCause_;
        } else {
            pending_.emplace(id, std::move(onReply));
        }
    }
    if (!refused.empty()) {
        if (onReply) onReply(DevToolsReply{false, refused, nullptr});
        return id;
    }
    // The text is built on the caller's thread. The write queue and writing_ are used only on the
    // I/O thread, so they need no lock.
    asio::post(io_, [this, message = BuildCommand(id, method, paramsJson, sessionId)]() mutable {
        if (!ws_ || !IsOpen()) return;  // Fail has answered the command already
        outgoing_.push_back(std::move(message));
        // Starts the write chain only when none is running; a running chain picks this message up
        // after the earlier writes complete.
        if (!writing_) WriteNext();
    });
    return id;
}

DevToolsReply DevToolsClient::Call(const std::string& method, const std::string& paramsJson,
                                   const std::string& sessionId,
                                   std::chrono::milliseconds timeout) {
    auto done = std::make_shared<std::promise<DevToolsReply>>();
    std::future<DevToolsReply> result = done->get_future();
    const std::int64_t id = Queue(method, paramsJson, sessionId, [done](DevToolsReply reply) {
        done->set_value(std::move(reply));
    });
    if (result.wait_for(timeout) == std::future_status::ready) return result.get();
    bool forgotten;
    {
        std::lock_guard lock(mutex_);
        // Erasing the pending entry on time-out means a late reply finds no handler and Dispatch
        // drops it.
        forgotten = pending_.erase(id) > 0;
    }
    // The reply may have been answered just now, between the wait and the lock.
    if (!forgotten) return result.get();
    return DevToolsReply{false, "no reply to " + method + " " + Within(timeout), nullptr};
}

void DevToolsClient::Send(const std::string& method, const std::string& paramsJson,
                          const std::string& sessionId, ReplyHandler onReply) {
    Queue(method, paramsJson, sessionId, std::move(onReply));
}

// Writes the front message as a text frame and keeps it in the deque until the write completes,
// because the buffer must stay valid while the write is in flight; messages therefore go out one
// at a time in queue order. A failed write drops every queued message and fails the connection,
// telling the close handler.
void DevToolsClient::WriteNext() {
    writing_ = true;
    ws_->text(true);
    ws_->async_write(asio::buffer(outgoing_.front()), [this](beast::error_code ec, std::size_t) {
        if (ec) {
            writing_ = false;
            outgoing_.clear();
            Fail("the engine's connection failed while sending: " + ec.message(), true);
            return;
        }
        outgoing_.pop_front();
        if (outgoing_.empty())
            writing_ = false;
        else
            WriteNext();
    });
}

void DevToolsClient::ReadNext() {
    // Reads one whole message at a time and empties the buffer after each one; reading stops once
    // the connection is no longer open.
    ws_->async_read(readBuffer_, [this](beast::error_code ec, std::size_t) {
        if (ec) {
            Fail("the engine closed its connection (" + ec.message() + ")", true);
            return;
        }
        std::string text = beast::buffers_to_string(readBuffer_.data());
        readBuffer_.consume(readBuffer_.size());
        Dispatch(text);
        if (IsOpen()) ReadNext();
    });
}

// Text that is not a JSON object is ignored. A message with an integer id is a reply. Otherwise, a
// message with a string method is an event, passed to onEvent_ with its session id, if any, and a
// copy of its params.
void DevToolsClient::Dispatch(const std::string& text) {
    rapidjson::Document message;
    message.Parse(text.c_str(), text.size());
    if (message.HasParseError() || !message.IsObject()) return;
    try {
        const auto id = message.FindMember("id");
        if (id != message.MemberEnd() && id->value.IsInt64()) {
            ReplyHandler handler;
            {
                std::lock_guard lock(mutex_);
                const auto found = pending_.find(id->value.GetInt64());
                if (found == pending_.end()) return;  // given up on by its caller
                handler = std::move(found->second);
                pending_.erase(found);
            }
            // A command queued without a handler is still taken out of pending_ above, so the map
            // does not keep its entry.
            if (!handler) return;
            DevToolsReply reply;
            const auto error = message.FindMember("error");
            // An error reply takes error.message when that is a string, and a generic text
            // otherwise; only a reply without an error member is marked ok.
            if (error != message.MemberEnd()) {
                const auto text = error->value.IsObject() ? error->value.FindMember("message")
                                                          : error->value.MemberEnd();
                reply.error = text != error->value.MemberEnd() && text->value.IsString()
                                  ? text->value.GetString()
                                  : "the engine refused the command";
            } else {
                reply.ok = true;
                const auto result = message.FindMember("result");
                reply.result = CopyOf(result != message.MemberEnd() ? &result->value : nullptr);
            }
            handler(std::move(reply));
            return;
        }
        const auto method = message.FindMember("method");
        if (method == message.MemberEnd() || !method->value.IsString() || !onEvent_) return;
        DevToolsEvent event;
        event.method = method->value.GetString();
        const auto session = message.FindMember("sessionId");
        if (session != message.MemberEnd() && session->value.IsString())
            event.sessionId = session->value.GetString();
        const auto params = message.FindMember("params");
        event.params = CopyOf(params != message.MemberEnd() ? &params->value : nullptr);
        onEvent_(std::move(event));
    } catch (...) {
        // A handler's fault must not end the I/O thread; the handlers post and do not throw.
    }
}

// Keeps only the first cause and tells the close handler at most once, since a repeat call, or one
// after Close, finds the connection already closed with a cause. Pending handlers are swapped out
// and answered outside the lock, so a handler that queues another command does not deadlock on
// mutex_.
void DevToolsClient::Fail(const std::string& cause, bool notify) {
    std::map<std::int64_t, ReplyHandler> pending;
    {
        std::lock_guard lock(mutex_);
        if (!open_ && !closedCause_.empty()) notify = false;  // told once
        open_ = false;
        if (closedCause_.empty()) closedCause_ = cause;
        pending.swap(pending_);
    }
    if (ws_) {
        beast::error_code ignored;
        // Closing the socket ends any outstanding read or write, and their handlers then call Fail
        // again, which by then notifies no one.
        beast::get_lowest_layer(*ws_).socket().close(ignored);
    }
    for (auto& [id, handler] : pending) {
        if (handler) handler(DevToolsReply{false, cause, nullptr});
    }
    if (notify && onClose_) {
        try {
            onClose_(cause);
        } catch (...) {
        }
    }
}

// Marks the connection closed at once, so Queue refuses new commands from the caller's thread, and
// leaves the socket work to Fail on the I/O thread. The cause set here keeps that Fail from
// calling the close handler. Calling Close again, or before connecting, does nothing.
void DevToolsClient::Close() {
    {
        std::lock_guard lock(mutex_);
        if (!open_) return;
        open_ = false;
        closedCause_ = "the connection was closed";
    }
    asio::post(io_, [this] { Fail("the connection was closed", false); });
}

bool DevToolsClient::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

// Empty while the connection is open, so an old cause is never reported for a live connection.
std::string DevToolsClient::ClosedCause() const {
    std::lock_guard lock(mutex_);
    return open_ ? std::string() : closedCause_;
}

}  // namespace vhost::browser
