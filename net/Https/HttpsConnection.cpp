#include "Https/HttpsConnection.hpp"

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <utility>

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;

HttpsConnection::HttpsConnection(std::shared_ptr<net::ssl::context> context)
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
