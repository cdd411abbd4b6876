#include "detail/Browser.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "GSRoot/GSException.hpp"
#include "HTTP/Client/ClientConnection.hpp"
#include "HTTP/Client/Request.hpp"
#include "HTTP/Client/Response.hpp"
#include "HTTP/Client/detail/ConnectionSettings.hpp"
#include "InputOutput/URI.hpp"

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
    // Splitting at the last ':' leaves an IPv6 literal such as [::1]:80 with a host that fails the
    // check; an empty or non-digit port is refused.
    return (address->host == "127.0.0.1" || address->host == "localhost") &&
           !address->port.empty() &&
           address->port.find_first_not_of("0123456789") == std::string::npos;
}

constexpr int MaxRedirects = 5;

// The address as the transcript shows it: without query and fragment.
std::string Shown(const std::string& url) {
    return url.substr(0, url.find_first_of("?#"));
}

struct Answer {
    std::string line;      // status and reason, or why there was none
    std::string location;  // where a redirect leads, resolved; empty otherwise
};

// One GET over TLS with the host's HTTP client; redirects are not followed here.
Answer GetOverTls(const IO::URI::URI& uri) {
    Answer answer;
    try {
        HTTP::Client::ClientConnection connection(uri);
        const std::chrono::milliseconds bound(10000);
        HTTP::Client::detail::SetTimeouts(connection, {bound, bound, bound});
        // VESSIK_CA_FILE, when set, names an extra certificate authority file for this connection
        // only.
        if (const char* caFile = std::getenv("VESSIK_CA_FILE"))
            HTTP::Client::detail::SetExtraCertificateAuthorityFile(connection, caFile);
        HTTP::Client::Request request(HTTP::MessageHeader::Method::Get, uri,
                                      HTTP::MessageHeader::HTTPVersion::Version11);
        request.GetRequestHeaderFieldCollection().Add("User-Agent", "devhost browser");
        connection.Connect();
        connection.Send(request);
        HTTP::Client::Response response;
        HTTP::Client::BodyChannel& body = connection.BeginReceive(response);
        // The body is read in full; only its UTF-8 size is kept, for the line.
        const std::size_t bytes = body.ReadUniStringAsUTF8().ToUtf8().size();
        GS::UniString location;
        const Int32 status = response.GetStatusCode();
        // A Location header counts only on a 3xx status, and it is resolved against the request
        // URI so a relative path becomes a full address.
        if (status >= 300 && status < 400 &&
            response.GetResponseHeaderFieldCollection().GetHeaderValue("Location", ',', location))
            answer.location = uri.Resolve(location).ToString().ToUtf8();
        connection.FinishReceive();
        connection.Close(true);
        answer.line = std::to_string(status) + " " + response.GetReasonPhrase().ToUtf8();
        answer.line += answer.location.empty() ? ", " + std::to_string(bytes) + " bytes"
                                               : ", to " + Shown(answer.location);
    } catch (const GS::GSException& e) {
        answer.line = "no answer: " + e.GetMessage().ToUtf8();
    } catch (const std::exception& e) {
        answer.line = std::string("no answer: ") + e.what();
    }
    return answer;
}

}  // namespace

std::vector<std::string> FollowInBrowser(const std::string& url) {
    std::vector<std::string> lines;
    std::string next = url;
    // hop runs from 0 to MaxRedirects, so at most six requests; an empty next ends the walk early.
    for (int hop = 0; hop <= MaxRedirects && !next.empty(); ++hop) {
        const IO::URI::URI uri{GS::UniString(next, CC_UTF8)};
        std::string line = "GET " + Shown(next) + " -> ";
        if (uri.IsValid() && uri.GetScheme() == "https") {
            // Only this machine's stand-in services: never the real identity provider or any
            // other address a configuration or a redirect names.
            const std::string host = uri.GetHost().ToUtf8();
            if (host != "127.0.0.1" && host != "localhost") {
                // Clearing next and continuing ends the loop without a "stopped" line.
                lines.push_back(line + "not a loopback address");
                next.clear();
                continue;
            }
            const Answer answer = GetOverTls(uri);
            lines.push_back(line + answer.line);
            next = answer.location;
        } else {
            // Plain http only to this machine: the add-on's loopback login server. A redirect
            // may name no path ("http://127.0.0.1:6465?code=..."): the request target has one.
            std::string address = next;
            // Rebuilt from the URI's parts; a port of 0 is left out, so ParseLoopbackUrl falls
            // back to 80. An invalid URI is passed on unchanged for BrowseLoopback to judge.
            if (uri.IsValid() && uri.GetScheme() == "http") {
                address = "http://" + uri.GetHost().ToUtf8() +
                          (uri.GetPort() != 0 ? ":" + std::to_string(uri.GetPort()) : "") +
                          uri.GetRequestTarget().ToUtf8();
            }
            lines.push_back(line + BrowseLoopback(address, std::chrono::milliseconds(2000)));
            // A plain http answer is never followed further, whatever its status.
            next.clear();
        }
    }
    // Reached only when the sixth request itself redirected: a chain of six or more redirects
    // gives six GET lines and then this one.
    if (!next.empty())
        lines.push_back("stopped after " + std::to_string(MaxRedirects) + " redirects");
    return lines;
}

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
            // Only a refused connection is retried, every 20 ms until waitForServer has passed.
            // Any other error, or a refusal after that, throws and becomes a "no answer" line.
            if (ec != boost::asio::error::connection_refused ||
                std::chrono::steady_clock::now() >= giveUp)
                throw beast::system_error(ec, "connect");
            // The failed socket is closed so the next connect starts fresh.
            stream.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stream.expires_after(std::chrono::seconds(5));
        http::request<http::empty_body> request{http::verb::get, address.target, 11};
        // The Host header keeps the name and port the URL gave, though the connection always goes
        // to 127.0.0.1.
        request.set(http::field::host, address.host + ":" + address.port);
        request.set(http::field::user_agent, "devhost browser");
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        // A body over 1 MiB makes read throw, which turns into a "no answer" line.
        parser.body_limit(1 << 20);
        http::read(stream, buffer, parser);
        beast::error_code ignored;
        // A shutdown error is ignored, because the response has already been read.
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        const auto& response = parser.get();
        return std::to_string(response.result_int()) + " " + std::string(response.reason()) + ", " +
               std::to_string(response.body().size()) + " bytes";
    } catch (const std::exception& e) {
        return std::string("no answer: ") + e.what();
    }
}

}  // namespace devhost
