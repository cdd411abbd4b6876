/*
 * Sends one checked request over a kept or new TLS connection and fills an HttpsAnswer.
 * ExchangeOverTls refuses a bad message before connecting, keys the pool by host, service, extra
 * CA file and the shared context's address, and takes a kept connection only if it is still idle.
 * It then runs a sessionX on that connection's own I/O context until the exchange ends. A failed
 * write on a kept connection is sent once more, on a new connection, for methods in SafeToRepeat.
 * A connection returns to the pool only when marked reusable.
 */
#include "Https/ExchangeOverTls.hpp"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "GSRoot/GSException.hpp"
#include "Https/HttpsTransport.hpp"
#include "Https/RequestChecks.hpp"
#include "Https/SessionX.hpp"
#include "Https/TlsContext.hpp"

namespace ssl = boost::asio::ssl;

namespace {

// Content-Length is the sum of all piece sizes: pieces of 3 and 5 bytes give "Content-Length: 8".
// A version of 10 writes HTTP/1.0, and any other value writes HTTP/1.1.
std::string RequestHead(const HttpsMessage& message) {
    std::uint64_t length = 0;
    for (const HttpsBodyPiece& piece : message.body) length += piece.size;
    std::string head = message.method + " " + message.target +
                       (message.version == 10 ? " HTTP/1.0\r\n" : " HTTP/1.1\r\n");
    head += "Host: " + (message.hostField.empty() ? message.host : message.hostField) + "\r\n";
    // Fields are stored as (value, name), hence the binding order.
    for (const auto& [value, name] : message.headers) head += name + ": " + value + "\r\n";
    if (message.contentLength) head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "\r\n";
    return head;
}

// Methods a server may receive twice with the effect of once.
bool SafeToRepeat(const std::string& method) {
    return method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "TRACE" ||
           method == "PUT" || method == "DELETE";
}

}  // namespace

HttpsAnswer ExchangeOverTls(const HttpsMessage& message, HttpsConnectionPool& pool) {
    HttpsAnswer answer;
    if (auto refusal = mirlec::network::RequestRefusal(message)) {
        answer.cause = *refusal;
        answer.body = std::move(*refusal);
        return answer;
    }
    const HttpsTransport transport = CurrentHttpsTransport();
    const HttpsTimeouts& timeouts = transport.timeouts;
    const auto endpoint = mirlec::network::HostAndService(message);
    const std::string& name = endpoint.first;
    const std::string& service = endpoint.second;

    // One verified context per set of trusted authorities, shared by every exchange.
    const std::string& extraCa = transport.extraCaFile;
    std::shared_ptr<ssl::context> tls = mirlec::network::SharedTlsContext(extraCa);
    // The context's address is part of the key. Each pooled connection holds its context, so no
    // other context can take that address while one is kept, and connections of another context
    // never match.
    const std::string origin = name + "\n" + service + "\n" + extraCa + "\n" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(tls.get()));

    const auto exchangeOn = [&](HttpsConnection& connection) {
        try {
            auto session = std::make_shared<sessionX>(connection, timeouts, message.bodyLimit,
                                                      message.headLimit);
            session->Run(name.c_str(), service.c_str(), RequestHead(message), message.body,
                         message.method == "HEAD");
            // The context stopped when the previous exchange's run returned. Without restart, run
            // would return at once and do nothing.
            connection.ioc.restart();
            connection.ioc.run();
            answer.headers = session->Headers();
            answer.failure = session->Failure();
            answer.step = session->Step();
            answer.cause = session->Cause();
            const HttpsResult result = session->TakeResult();
            answer.status = result.status;
            answer.body = result.body;
            return session->WriteFailed();
        } catch (const GS::GSException&) {
            throw;
        } catch (const std::exception& e) {
            // Memory for an answer (or a request) that cannot be had: the exchange fails, and
            // the connection, left in an unknown state, goes.
            connection.Close();
            answer.headers.clear();
            answer.failure = HttpsFailure::Memory;
            answer.status = -1;
            answer.cause = e.what();
            answer.body = "failed to hold the exchange: " + answer.cause;
            return false;
        }
    };

    std::unique_ptr<HttpsConnection> connection =
        pool.Take(origin, [](HttpsConnection& kept) { return kept.StillOpen(); });
    const bool kept = connection != nullptr;
    const auto newConnection = [&] {
        auto made = std::make_unique<HttpsConnection>(tls);
        made->sessionOrigin = mirlec::network::SessionOrigin(extraCa, name, service);
        return made;
    };
    if (!connection) connection = newConnection();
    const bool writeFailed = exchangeOn(*connection);
    // Only a kept connection is retried. The second exchange overwrites every field of answer, and
    // the assignment destroys the first connection.
    if (kept && writeFailed && SafeToRepeat(message.method)) {
        // The server closed the kept connection while the request was on its way.
        connection = newConnection();
        exchangeOn(*connection);
    }
    if (connection->reusable) pool.Put(origin, std::move(connection));
    return answer;
}
