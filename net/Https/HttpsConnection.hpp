#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <cstddef>
#include <memory>
#include <string>

// On Windows, Boost.Asio brings in <windows.h>, which names GetMessage GetMessageA; the host's
// exception keeps its GetMessage for every file that reads a failure after this header.
#ifdef GetMessage
#undef GetMessage
#endif

// A verified TLS connection of the HTTPS client with its own I/O context, kept alive between
// exchanges while the server allows.
struct HttpsConnection {
    explicit HttpsConnection(std::shared_ptr<boost::asio::ssl::context> tls);

    boost::asio::io_context ioc;
    std::shared_ptr<boost::asio::ssl::context> tls;  // kept as long as the stream uses it
    // The origin whose TLS sessions the connection resumes and keeps (none when empty); set
    // before the first exchange, and outlives the stream, which refers to it.
    std::string sessionOrigin;
    boost::asio::ssl::stream<boost::beast::tcp_stream> stream;
    boost::beast::flat_buffer buffer;
    bool open = false;             // connected and the handshake done
    std::size_t lowWatermark = 1;  // bytes the socket holds before a read wakes
    bool wakeByBlock = true;       // false once a stall check found bytes held below the mark
    bool reusable = false;  // the last answer was read whole and the server keeps the connection

    // True when the connection may carry the next request: reusable, and nothing at all has
    // arrived on it since its last answer (neither the server's close nor an answer it sent
    // unasked), whether on the socket or already in the TLS layer.
    bool StillOpen();
    // Closes the socket at once (no TLS goodbye is awaited).
    void Close();
    // Reads wake once the socket holds `bytes` (1: at once).
    void SetLowWatermark(std::size_t bytes);
};
