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
#include <string>
#include <thread>
#include <utility>

#include "TestCa.hpp"

namespace vessik::servicetest {

// A test server's TLS set-up: the leaf's chain and key.
inline void UseLeaf(boost::asio::ssl::context& context, const vessik::cloud::CertifiedKey& leaf) {
    context.use_certificate_chain(boost::asio::buffer(leaf.chainPem));
    context.use_private_key(boost::asio::buffer(leaf.privateKeyPem),
                            boost::asio::ssl::context::pem);
}

// Accepts one connection into `stream` and completes the server's TLS handshake. Every read on
// it gives up after `readBound` seconds, so a test never hangs in its server.
inline void AcceptTls(boost::asio::ip::tcp::acceptor& acceptor,
                      boost::asio::ssl::stream<boost::asio::ip::tcp::socket>& stream,
                      long readBound) {
    acceptor.accept(stream.lowest_layer());
    timeval bound{readBound, 0};
    setsockopt(stream.lowest_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &bound,
               sizeof bound);
    stream.handshake(boost::asio::ssl::stream_base::server);
}

// Accepts one TLS connection on 127.0.0.1 and keeps the request's bytes exactly as they came,
// to check what a request log that parses fields cannot show (e.g. the order of repeated names).
class RawTlsCapture {
public:
    // `reply` is the answer written back, byte for byte; `port` 0: one of the system's choosing.
    explicit RawTlsCapture(
        const vessik::cloud::CertifiedKey& leaf,
        std::string reply = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n",
        unsigned short port = 0)
        : reply(std::move(reply)),
          context(boost::asio::ssl::context::tls_server),
          acceptor(ioc, {boost::asio::ip::make_address("127.0.0.1"), port}) {
        UseLeaf(context, leaf);
        worker = std::thread([this] { Serve(); });
    }
    ~RawTlsCapture() {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        if (worker.joinable()) worker.join();
    }

    unsigned short Port() const { return acceptor.local_endpoint().port(); }

    // The request's bytes (head and body); waits for the exchange to end.
    std::string Take() {
        if (worker.joinable()) worker.join();
        return captured;
    }

private:
    void Serve() {
        try {
            boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(ioc, context);
            AcceptTls(acceptor, stream, 5);
            boost::asio::streambuf buffer;
            const std::size_t headEnd = boost::asio::read_until(stream, buffer, "\r\n\r\n");
            std::string all(boost::asio::buffers_begin(buffer.data()),
                            boost::asio::buffers_end(buffer.data()));
            std::size_t length = 0;
            const std::size_t at = all.find("Content-Length: ");
            if (at != std::string::npos && at < headEnd) length = std::stoul(all.substr(at + 16));
            if (all.size() < headEnd + length)
                boost::asio::read(stream, buffer,
                                  boost::asio::transfer_exactly(headEnd + length - all.size()));
            captured.assign(boost::asio::buffers_begin(buffer.data()),
                            boost::asio::buffers_end(buffer.data()));
            boost::asio::write(stream, boost::asio::buffer(reply));
            boost::system::error_code ignored;
            stream.lowest_layer().close(ignored);
        } catch (const std::exception&) {
            // The test sees an empty capture.
        }
    }

    std::string reply;
    boost::asio::io_context ioc;
    boost::asio::ssl::context context;
    boost::asio::ip::tcp::acceptor acceptor;
    std::string captured;
    std::thread worker;
};

}  // namespace vessik::servicetest
