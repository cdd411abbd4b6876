#include "Browser.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <thread>

namespace devhost {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

struct Address {
    std::string host;
    std::string port;
    std::string target;
};

// "http://127.0.0.1:port/target" or "http://localhost:port/target"; nothing else.
bool ParseLoopbackUrl(const std::string& url, Address* address) {
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0) return false;
    const std::string rest = url.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    address->target = slash == std::string::npos ? "/" : rest.substr(slash);
    const std::size_t colon = authority.rfind(':');
    address->host = authority.substr(0, colon);
    address->port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
    return (address->host == "127.0.0.1" || address->host == "localhost") &&
           !address->port.empty() &&
           address->port.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string BrowseLoopback(const std::string& url, std::chrono::milliseconds waitForServer) {
    Address address;
    if (!ParseLoopbackUrl(url, &address)) return "not a loopback http address";
    try {
        boost::asio::io_context context;
        beast::tcp_stream stream(context);
        // The host name was checked above: connect to the loopback address only.
        tcp::resolver resolver(context);
        const auto endpoints = resolver.resolve("127.0.0.1", address.port);
        const auto giveUp = std::chrono::steady_clock::now() + waitForServer;
        for (;;) {
            beast::error_code ec;
            stream.expires_after(std::chrono::seconds(5));
            stream.connect(endpoints, ec);
            if (!ec) break;
            if (ec != boost::asio::error::connection_refused ||
                std::chrono::steady_clock::now() >= giveUp)
                throw beast::system_error(ec, "connect");
            stream.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stream.expires_after(std::chrono::seconds(5));
        http::request<http::empty_body> request{http::verb::get, address.target, 11};
        request.set(http::field::host, address.host + ":" + address.port);
        request.set(http::field::user_agent, "devhost browser");
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        parser.body_limit(1 << 20);
        http::read(stream, buffer, parser);
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        const auto& response = parser.get();
        return std::to_string(response.result_int()) + " " + std::string(response.reason()) + ", " +
               std::to_string(response.body().size()) + " bytes";
    } catch (const std::exception& e) {
        return std::string("no answer: ") + e.what();
    }
}

}  // namespace devhost
