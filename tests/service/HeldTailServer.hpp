#pragma once

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "RawTlsCapture.hpp"
#include "TestCa.hpp"

namespace vessik::servicetest {

// Accepts one TLS connection on 127.0.0.1, reads the request head and answers `first`, then
// holds `tail` back until the test releases it, so the client has to wait for late bytes (the
// stand-in cloud sends every answer at once).
class HeldTailServer {
public:
    HeldTailServer(const vessik::cloud::CertifiedKey& leaf, std::string first, std::string tail)
        : first(std::move(first)),
          tail(std::move(tail)),
          context(boost::asio::ssl::context::tls_server),
          acceptor(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        UseLeaf(context, leaf);
        worker = std::thread([this] { Serve(); });
    }
    ~HeldTailServer() {
        End();
        boost::system::error_code ignored;
        acceptor.close(ignored);
        if (worker.joinable()) worker.join();
    }

    unsigned short Port() const { return acceptor.local_endpoint().port(); }

    // The client's port once `first` is written; empty when that did not happen within `bound`.
    std::optional<unsigned short> WaitUntilFirstSent(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, bound, [this] { return clientPort.has_value() || ended; });
        return clientPort;
    }

    void ReleaseTail() {
        Set([this] { released = true; });
    }
    // Closes the connection, which wakes a client that waits for bytes.
    void End() {
        Set([this] { ended = true; });
    }

private:
    template <class Change>
    void Set(Change change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }

    void Serve() {
        try {
            boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(ioc, context);
            AcceptTls(acceptor, stream, 30);
            boost::asio::streambuf request;
            boost::asio::read_until(stream, request, "\r\n\r\n");
            boost::asio::write(stream, boost::asio::buffer(first));
            std::unique_lock lock(mutex);
            clientPort = stream.lowest_layer().remote_endpoint().port();
            changed.notify_all();
            changed.wait(lock, [this] { return released || ended; });
            if (!ended) {
                lock.unlock();
                boost::asio::write(stream, boost::asio::buffer(tail));
                lock.lock();
                changed.wait(lock, [this] { return ended; });
            }
            ::shutdown(stream.lowest_layer().native_handle(), SHUT_RDWR);
        } catch (const std::exception&) {
            // The client sees the connection end.
        }
        Set([this] { ended = true; });
    }

    const std::string first;
    const std::string tail;
    boost::asio::io_context ioc;
    boost::asio::ssl::context context;
    boost::asio::ip::tcp::acceptor acceptor;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<unsigned short> clientPort;
    bool released = false;
    bool ended = false;
    std::thread worker;
};

// Whether the TCP connection from 127.0.0.1:`from` to 127.0.0.1:`to` holds no received byte its
// reader has not taken, and the other side has had every byte it sent acknowledged
// (/proc/net/tcp, both ends).
inline bool EverySentByteTaken(unsigned short from, unsigned short to) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column names
    bool readerEmpty = false;
    bool senderEmpty = false;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const auto portOf = [](const std::string& address) {
            return static_cast<unsigned short>(
                std::stoul(address.substr(address.find(':') + 1), nullptr, 16));
        };
        if (local.find(':') == std::string::npos || queues.find(':') == std::string::npos) continue;
        const unsigned long tx = std::stoul(queues.substr(0, queues.find(':')), nullptr, 16);
        const unsigned long rx = std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
        if (portOf(local) == from && portOf(remote) == to) readerEmpty = rx == 0;
        if (portOf(local) == to && portOf(remote) == from) senderEmpty = tx == 0;
    }
    return readerEmpty && senderEmpty;
}

// Whether the thread `tid` of this process sleeps (state "S" in /proc).
inline bool ThreadSleeps(long tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

}  // namespace vessik::servicetest
