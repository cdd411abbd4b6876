#pragma once

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RawTlsCapture.hpp"
#include "TestCa.hpp"

namespace vessik::servicetest {

// A TLS server on 127.0.0.1 that plays a script per connection, for what the stand-in cloud
// does not do: read a body slowly, reset a kept connection while a request is still being
// written. Each accepted connection runs `script` on a thread of its own; every read on it gives
// up after 30 s, so a test never hangs in its server.
class ScriptedTlsServer {
public:
    class Connection {
    public:
        Connection(boost::asio::io_context& ioc, boost::asio::ssl::context& context, int index)
            : stream(ioc, context), index(index) {}

        // The connection's place in the order of accepting, from 0.
        int Index() const { return index; }

        // The next request's head, up to and with its empty line.
        std::string ReadHead() {
            const std::size_t end = boost::asio::read_until(stream, buffer, "\r\n\r\n");
            std::string head(
                boost::asio::buffers_begin(buffer.data()),
                boost::asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(end));
            buffer.consume(end);
            return head;
        }

        // Reads and drops `length` bytes of body, `piece` at a time with `pause` after each
        // piece (none: as fast as they come).
        void DropBody(std::size_t length, std::size_t piece = 64 * 1024,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
            std::size_t taken = std::min(length, buffer.size());
            buffer.consume(taken);
            std::vector<char> bytes(piece);
            while (taken < length) {
                taken += boost::asio::read(
                    stream, boost::asio::buffer(bytes.data(), std::min(piece, length - taken)));
                if (pause.count() > 0) std::this_thread::sleep_for(pause);
            }
        }

        void Write(const std::string& bytes) {
            boost::asio::write(stream, boost::asio::buffer(bytes));
        }

        // Closes at once with a reset: whatever the client still writes fails.
        void Reset() {
            const linger abort{1, 0};
            setsockopt(stream.lowest_layer().native_handle(), SOL_SOCKET, SO_LINGER, &abort,
                       sizeof abort);
            boost::system::error_code ignored;
            stream.lowest_layer().close(ignored);
        }

        boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream;

    private:
        boost::asio::streambuf buffer;
        int index;
    };

    using Script = std::function<void(Connection&)>;

    // `receiveBuffer` (bytes, 0: the system's) bounds what the kernel takes of a request before
    // the script reads it.
    ScriptedTlsServer(const vessik::cloud::CertifiedKey& leaf, Script script, int receiveBuffer = 0)
        : script(std::move(script)),
          context(boost::asio::ssl::context::tls_server),
          acceptor(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        UseLeaf(context, leaf);
        if (receiveBuffer > 0)
            setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer,
                       sizeof receiveBuffer);
        worker = std::thread([this] { Accept(); });
    }
    ~ScriptedTlsServer() {
        ::shutdown(acceptor.native_handle(), SHUT_RDWR);  // ends the blocking accept
        worker.join();
        for (std::thread& each : serving) each.join();
    }
    ScriptedTlsServer(const ScriptedTlsServer&) = delete;
    ScriptedTlsServer& operator=(const ScriptedTlsServer&) = delete;

    unsigned short Port() const { return acceptor.local_endpoint().port(); }

    // Connections accepted so far.
    int Connections() {
        std::lock_guard lock(mutex);
        return accepted;
    }

private:
    void Accept() {
        for (int index = 0;; ++index) {
            Connection* connection = nullptr;
            {
                std::lock_guard lock(mutex);
                connection = &connections.emplace_back(ioc, context, index);
            }
            boost::system::error_code ec;
            acceptor.accept(connection->stream.lowest_layer(), ec);
            if (ec) {
                std::lock_guard lock(mutex);
                connections.pop_back();
                return;  // the acceptor was shut down
            }
            {
                std::lock_guard lock(mutex);
                ++accepted;
            }
            serving.emplace_back([this, connection] {
                try {
                    timeval bound{30, 0};
                    setsockopt(connection->stream.lowest_layer().native_handle(), SOL_SOCKET,
                               SO_RCVTIMEO, &bound, sizeof bound);
                    connection->stream.handshake(boost::asio::ssl::stream_base::server);
                    script(*connection);
                } catch (const std::exception&) {
                    // The client sees the connection end.
                }
                boost::system::error_code ignored;
                connection->stream.lowest_layer().close(ignored);
            });
        }
    }

    Script script;
    boost::asio::io_context ioc;
    boost::asio::ssl::context context;
    boost::asio::ip::tcp::acceptor acceptor;
    std::mutex mutex;
    std::list<Connection> connections;
    int accepted = 0;
    std::vector<std::thread> serving;
    std::thread worker;
};

// The length a request head declares (0 when it declares none).
inline std::size_t DeclaredLength(const std::string& head) {
    for (const char* name : {"Content-Length: ", "content-length: "}) {
        const std::size_t at = head.find(name);
        if (at != std::string::npos) return std::stoul(head.substr(at + 16));
    }
    return 0;
}

// The request line of a head.
inline std::string RequestLine(const std::string& head) {
    return head.substr(0, head.find("\r\n"));
}

}  // namespace vessik::servicetest
