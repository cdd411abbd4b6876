#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Https/ArrivalWatch.hpp"
#include "Https/BodyPiece.hpp"
#include "Https/HttpsConnection.hpp"
#include "Https/HttpsMessage.hpp"
#include "Https/HttpsTransport.hpp"

// On Windows, Boost.Asio brings in <windows.h>, which names GetMessage GetMessageA; the host's
// exception keeps its GetMessage for every file that reads a failure after this header.
#ifdef GetMessage
#undef GetMessage
#endif

// One HTTP/1.1 exchange over a verified TLS connection: a new one (resolve, connect,
// handshake) or one kept from an earlier exchange (straight to the write).
class sessionX : public std::enable_shared_from_this<sessionX> {
public:
    sessionX(HttpsConnection& connection, const HttpsTimeouts& timeouts,
             std::uint64_t bodyLimit = DefaultHttpsBodyLimit,
             std::uint32_t headLimit = DefaultHttpsHeadLimit);

    // `head` is the whole request head; the pieces follow it. Both must outlive the exchange.
    void Run(const char* host, const char* port, std::string head,
             const std::vector<HttpsBodyPiece>& pieces, bool headRequest);

    void OnResolve(boost::beast::error_code ec,
                   boost::asio::ip::tcp::resolver::results_type results);
    void OnConnect(boost::beast::error_code ec,
                   const boost::asio::ip::tcp::resolver::results_type::endpoint_type& endpoint);
    void OnHandshake(boost::beast::error_code ec);
    void OnWrite(boost::beast::error_code ec, std::size_t bytes);
    void OnHeader(boost::beast::error_code ec, std::size_t bytes);
    void OnRead(boost::beast::error_code ec, std::size_t bytes);
    void ReadSome();
    // How many bytes the socket should hold before the next read wakes: a block when the body's
    // declared rest certainly brings that many, else 1.
    std::size_t WakeAfter() const;

    HttpsResult TakeResult();
    const HttpsHeaderList& Headers() const { return headers; }
    HttpsFailure Failure() const { return failure; }
    // The failed step and the cause alone (see HttpsAnswer).
    HttpsStep Step() const { return step; }
    const std::string& Cause() const { return cause; }
    // The write of the request failed (nothing of an answer was read).
    bool WriteFailed() const { return failure == HttpsFailure::Write; }

private:
    // Ends the exchange as failed at step `at` for the cause `what`. The result's text is `text`,
    // or else the step's words directly followed by the cause.
    void Fail(HttpsFailure why, HttpsStep at, std::string what, std::string text = {});
    // Writes the next block of the request (the head, then the body's pieces).
    void WriteNext();

    HttpsConnection& connection;
    std::string head;
    const std::vector<HttpsBodyPiece>* pieces = nullptr;
    std::size_t piece = 0;    // the piece being written
    std::size_t written = 0;  // of that piece
    bool headWritten = false;
    bool headRequest = false;  // an answer to HEAD has no body
    std::string body;
    int status = -1;
    HttpsFailure failure = HttpsFailure::None;
    HttpsStep step = HttpsStep::Check;
    std::string cause;
    HttpsHeaderList headers;

    HttpsTimeouts timeouts;
    std::uint64_t bodyLimit;
    std::uint32_t headLimit;
    std::unique_ptr<boost::beast::http::response_parser<boost::beast::http::string_body>> parser;
    mirlec::network::ArrivalWatch watch;
    mirlec::network::WatchedBuffer<boost::beast::flat_buffer> watchedBuffer;
};
