#pragma once

#include <rapidjson/document.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace vhost::browser {

// One message the engine sent on its own.
struct DevToolsEvent {
    std::string method;
    std::string sessionId;                        // empty for browser-level events
    std::shared_ptr<rapidjson::Document> params;  // an object (empty when the message had none)
};

// The engine's answer to one command.
struct DevToolsReply {
    bool ok = false;
    std::string error;                            // why not, when !ok
    std::shared_ptr<rapidjson::Document> result;  // the "result" object, when ok
};

// A DevTools protocol client over one WebSocket on 127.0.0.1.
//
// Commands carry ids; replies are matched to them. Its I/O runs on a thread of its own; event
// and close handlers run on that thread and must only hand work on (post it), never block.
// Every wait is bounded: a command without a reply in time fails with that cause, and when the
// connection ends every waiting command fails with the connection's cause.
class DevToolsClient {
public:
    using EventHandler = std::function<void(DevToolsEvent event)>;
    using CloseHandler = std::function<void(const std::string& cause)>;
    using ReplyHandler = std::function<void(DevToolsReply reply)>;

    DevToolsClient(EventHandler onEvent, CloseHandler onClose);
    ~DevToolsClient();  // closes and joins the I/O thread
    DevToolsClient(const DevToolsClient&) = delete;
    DevToolsClient& operator=(const DevToolsClient&) = delete;

    // Connects to ws://127.0.0.1:<port><path>. Throws GS::GeneralException with the cause.
    void Connect(std::uint16_t port, const std::string& path, std::chrono::milliseconds timeout);

    // Sends a command and waits for its reply. `paramsJson` is a JSON object text ("{}" for none).
    DevToolsReply Call(const std::string& method, const std::string& paramsJson,
                       const std::string& sessionId, std::chrono::milliseconds timeout);
    // Sends a command without waiting; `onReply` (optional) runs on the I/O thread.
    void Send(const std::string& method, const std::string& paramsJson,
              const std::string& sessionId, ReplyHandler onReply = {});

    // Closes the connection (a close handler is not called for it).
    void Close();
    bool IsOpen() const;
    // Why the connection ended, or empty while it is open.
    std::string ClosedCause() const;

private:
    using WebSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

    std::int64_t Queue(const std::string& method, const std::string& paramsJson,
                       const std::string& sessionId, ReplyHandler onReply);
    void WriteNext();
    void ReadNext();
    void Dispatch(const std::string& text);
    void Fail(const std::string& cause, bool notify);

    EventHandler onEvent_;
    CloseHandler onClose_;
    boost::asio::io_context io_;
    std::unique_ptr<WebSocket> ws_;  // I/O thread only, once connected
    boost::beast::flat_buffer readBuffer_;
    std::deque<std::string> outgoing_;  // I/O thread only
    bool writing_ = false;              // I/O thread only
    std::thread thread_;

    mutable std::mutex mutex_;
    std::int64_t nextId_ = 1;
    std::map<std::int64_t, ReplyHandler> pending_;
    std::string closedCause_;  // empty while open
    bool open_ = false;
};

}  // namespace vhost::browser
