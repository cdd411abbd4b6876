#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One header field as (value, name).
using HttpsHeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpsResult {
    int status = -1;
    std::string body;  // the answer's body, or the error text when status is -1
};

struct HttpsGetResult {
    HttpsHeaderList headers;  // the answer's fields as (value, name)
    int status = -1;
    std::string body;
};

// Trusts the system's authorities plus the deployment's extra CA file. Raises
// boost::system::system_error when the extra file cannot be loaded.
void LoadRootCertificates(boost::asio::ssl::context& context);

// How long each step of an exchange may take.
struct HttpsTimeouts {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds handshake{30000};
    std::chrono::milliseconds read{30000};
};

// One HTTP/1.1 exchange over its own verified TLS connection.
class sessionX : public std::enable_shared_from_this<sessionX> {
public:
    sessionX(boost::asio::io_context& ioc, boost::asio::ssl::context& ctx,
             const HttpsTimeouts& timeouts);

    void Run(const char* host, const char* port, const char* target, const char* hostField,
             int version, boost::beast::http::verb method, const char* body, std::size_t bodyLength,
             HttpsHeaderList headers);

    void OnResolve(boost::beast::error_code ec,
                   boost::asio::ip::tcp::resolver::results_type results);
    void OnConnect(boost::beast::error_code ec,
                   const boost::asio::ip::tcp::resolver::results_type::endpoint_type& endpoint);
    void OnHandshake(boost::beast::error_code ec);
    void OnWrite(boost::beast::error_code ec, std::size_t bytes);
    void OnRead(boost::beast::error_code ec, std::size_t bytes);
    void OnShutdown(boost::beast::error_code ec);

    HttpsResult TakeResult();
    const HttpsHeaderList& Headers() const { return headers; }

private:
    void Fail(const char* prefix, const boost::beast::error_code& ec);

    boost::asio::ip::tcp::resolver resolver;
    boost::asio::ssl::stream<boost::beast::tcp_stream> stream;
    boost::beast::flat_buffer buffer;
    boost::beast::http::request<boost::beast::http::string_body> request;
    boost::beast::http::response<boost::beast::http::string_body> response;
    std::string body;
    int status = -1;
    HttpsHeaderList headers;
    boost::beast::http::verb verb = boost::beast::http::verb::get;

    HttpsTimeouts timeouts;
    boost::asio::steady_timer resolveTimer;
    std::unique_ptr<boost::beast::http::response_parser<boost::beast::http::string_body>> parser;
};

// The description of one request. The host text may carry ":port", which then replaces the
// port given; the Host field carries the host text as given.
class HttpsRequest {
public:
    HttpsRequest(std::string host, std::string target, std::string port, int version);

    // Appends one extra field. A name or value holding CR, LF or NUL makes every exchange of
    // this request fail (status -1) without sending anything.
    void AddHeader(std::string name, std::string value);

    HttpsGetResult Get() const;
    HttpsResult Patch(std::string body) const;
    HttpsResult Post(std::string body) const;
    HttpsResult Put(std::string body) const;

private:
    struct Outcome;
    Outcome Exchange(boost::beast::http::verb method, const std::string& body) const;

    std::string host;
    std::string target;
    std::string port;
    int version;
    HttpsHeaderList headers;
};
