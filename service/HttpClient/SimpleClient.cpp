#include "HttpClient/SimpleClient.hpp"

#include <optional>

#include "Configuration/DeploymentSettings.hpp"
#include "Configuration/PluginVersionService.hpp"
#include "HTTP/Client/ClientConnection.hpp"
#include "HTTP/Client/Request.hpp"
#include "HTTP/Client/Response.hpp"
#include "HTTP/HTTPException.hpp"
#include "InputOutput/URI.hpp"

#include <exception>
#include <string>

namespace mirlec::httpclient {

namespace MH = HTTP::MessageHeader;

struct SimpleClient::Exchange {
    const GS::UniString& url;
    const NameValueList* query = nullptr;
    bool sendStored = true;
    NameValueList* callerHeaders = nullptr;  // sent, then replaced by the answer's fields
    const char* body = nullptr;
    GSSize bodyLength = -1;                          // -1: no body
    const std::vector<BodyPiece>* pieces = nullptr;  // a body in pieces instead
    const GS::UniString* contentType = nullptr;
    Method method = MH::Method::Get;
    Int32 maxRedirects = -1;  // -1: the module's default
    // The largest answer body taken; none: the deployment's answer limit (the service's answers
    // are JSON records).
    std::optional<std::uint64_t> maxBody;
};

namespace {

// The address a connection to `uri` tries: host and port (443 when it names none).
std::string AddressOf(const IO::URI::URI& uri) {
    std::string host = uri.GetHost().ToUtf8();
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return host + ":" + std::to_string(uri.GetPort() != 0 ? uri.GetPort() : 443);
}

// Methods a server may receive twice with the effect of once.
bool SafeToRepeat(MH::Method::Id method) {
    return method == MH::Method::Get || method == MH::Method::Head ||
           method == MH::Method::Options || method == MH::Method::Trace ||
           method == MH::Method::Put || method == MH::Method::Delete;
}

void SendOn(HTTP::Client::ClientConnection& connection, const HTTP::Client::Request& request,
            const char* body, GSSize bodyLength,
            const std::vector<HTTP::Client::ClientConnection::BodyPiece>* pieces) {
    if (pieces != nullptr) {
        connection.Send(request, *pieces);
    } else if (bodyLength >= 0) {
        connection.Send(request, body, bodyLength);
    } else {
        connection.Send(request);
    }
}

}  // namespace

HttpResult SimpleClient::Perform(const Exchange& exchange) {
    try {
        return Run(exchange);
    } catch (const GS::GSException&) {
        throw;
    } catch (const std::exception& e) {
        // An answer (or request) too large for the memory there is fails the exchange as the
        // module's own failures do; its connection was dropped on the way out.
        throw HTTP::Client::ProtocolException(
            GS::UniString(std::string("cannot hold the exchange: ") + e.what()));
    }
}

HttpResult SimpleClient::Run(const Exchange& exchange) {
    IO::URI::URI uri(exchange.url);
    if (exchange.query != nullptr) {
        for (const auto& pair : *exchange.query)
            uri.AddQueryParameterValue(pair.first, pair.second);
    }

    const auto settings = services::configuration::DeploymentSettings::Current();
    const std::uint64_t maxBody = exchange.maxBody.value_or(settings.answerLimit);

    // Every field is checked (as it is added) before a connection is made or taken.
    HTTP::Client::Request request(exchange.method, uri, MH::HTTPVersion::Version11);
    auto& fields = request.GetRequestHeaderFieldCollection();
    const auto userAgent = PluginVersionService::StoredUserAgent();
    fields.Add(MH::HeaderFieldName::UserAgent,
               userAgent ? *userAgent : GS::UniString(FallbackUserAgent));
    if (exchange.sendStored) {
        const NameValueList stored = GetStoredHeaders();
        for (const auto& pair : stored) fields.Add(pair.first, pair.second);
    }
    if (exchange.callerHeaders != nullptr) {
        // The connection writes the framing fields itself; a caller's are replaced by them.
        for (const auto& pair : *exchange.callerHeaders) {
            if (!MH::RequestHeaderFieldCollection::IsFramingField(pair.first))
                fields.Add(pair.first, pair.second);
        }
    }
    if (exchange.contentType != nullptr) fields.Add("Content-Type", *exchange.contentType);

    const auto newConnection = [&] {
        auto made = std::make_unique<HTTP::Client::ClientConnection>(uri);
        if (exchange.maxRedirects >= 0) made->SetMaximumRedirection(exchange.maxRedirects);
        made->SetMaximumBodySize(maxBody);
        made->SetExtraCertificateAuthorityFile(settings.extraCaFile);
        made->SetTimeouts(
            {settings.connectTimeout, settings.handshakeTimeout, settings.readTimeout});
        try {
            made->Connect();
        } catch (const HTTP::Client::ConnectionException& e) {
            // The module's words may leave out where it went; the user needs the address.
            throw HTTP::Client::ConnectionException(
                GS::UniString("cannot connect to " + AddressOf(uri) + ": ", CC_UTF8) +
                e.GetMessage());
        }
        return made;
    };

    // A redirect may leave the connection at another origin: such exchanges keep none.
    const bool keep = exchange.maxRedirects <= 0;
    const std::string origin = uri.GetScheme().ToUtf8() + "://" + uri.GetHost().ToUtf8() + ":" +
                               std::to_string(uri.GetPort() != 0 ? uri.GetPort() : 443) + "|" +
                               settings.extraCaFile.ToUtf8();
    std::unique_ptr<HTTP::Client::ClientConnection> connection;
    if (keep) {
        connection = idle.Take(
            origin, [](const HTTP::Client::ClientConnection& kept) { return kept.IsReusable(); });
    }
    if (connection) {
        connection->SetTimeouts(
            {settings.connectTimeout, settings.handshakeTimeout, settings.readTimeout});
        connection->SetMaximumBodySize(maxBody);
        try {
            SendOn(*connection, request, exchange.body, exchange.bodyLength, exchange.pieces);
        } catch (const HTTP::Client::ConnectionException&) {
            // The server closed the kept connection while the request was on its way.
            if (!SafeToRepeat(exchange.method)) throw;
            connection = newConnection();
            SendOn(*connection, request, exchange.body, exchange.bodyLength, exchange.pieces);
        }
    } else {
        connection = newConnection();
        SendOn(*connection, request, exchange.body, exchange.bodyLength, exchange.pieces);
    }

    HTTP::Client::Response response;
    HttpResult result;
    try {
        HTTP::Client::BodyChannel& channel = connection->BeginReceive(response);
        result.body = channel.ReadUniStringAsUTF8();
    } catch (const HTTP::Client::ProtocolException& e) {
        if (exchange.maxBody) throw;
        // An answer past the deployment's limit is refused here: the user needs the setting.
        throw HTTP::Client::ProtocolException(
            e.GetMessage() + GS::UniString(" (answers are taken up to " + std::to_string(maxBody) +
                                           " bytes: VESSIK_ANSWER_LIMIT_BYTES)"));
    }
    result.status = response.GetStatusCode();

    if (exchange.callerHeaders != nullptr) {
        const MH::ResponseHeaderFieldCollection answerFields =
            response.GetResponseHeaderFieldCollection();
        GS::Array<MH::HeaderField> list;
        answerFields.GetHeaderFields(list);
        exchange.callerHeaders->Clear();
        for (const auto& field : list) {
            GS::UniString value;
            answerFields.GetHeaderValue(field.GetName(), ',', value);
            exchange.callerHeaders->PushNew(field.GetName(), value);
        }
    }

    connection->FinishReceive();
    if (keep && connection->IsReusable()) {
        idle.Put(origin, std::move(connection));
    } else {
        // Our TLS goodbye goes out after a body; the server's is not waited for.
        connection->Close(exchange.bodyLength >= 0 || exchange.pieces != nullptr);
    }
    return result;
}

HttpResult SimpleClient::Request(const GS::UniString& url, Method method) {
    return RequestWithQuery(url, NameValueList(), method);
}

HttpResult SimpleClient::RequestWithQuery(const GS::UniString& url, const NameValueList& query,
                                          Method method) {
    Exchange exchange{url};
    exchange.query = &query;
    exchange.method = method;
    return Perform(exchange);
}

HttpResult SimpleClient::Send(const GS::UniString& url, const char* data, Int32 length,
                              const GS::UniString& contentType, Method method) {
    Exchange exchange{url};
    exchange.body = data;
    exchange.bodyLength = length < 0 ? 0 : length;
    exchange.contentType = &contentType;
    exchange.method = method;
    return Perform(exchange);
}

HttpResult SimpleClient::SendPieces(const GS::UniString& url, const std::vector<BodyPiece>& body,
                                    const GS::UniString& contentType, Method method) {
    Exchange exchange{url};
    exchange.pieces = &body;
    exchange.contentType = &contentType;
    exchange.method = method;
    return Perform(exchange);
}

HttpResult SimpleClient::RequestWithHeaders(const GS::UniString& url, const NameValueList& query,
                                            NameValueList& headers, Method method) {
    Exchange exchange{url};
    exchange.query = &query;
    exchange.callerHeaders = &headers;
    exchange.method = method;
    return Perform(exchange);
}

HttpResult SimpleClient::Fetch(const GS::UniString& url, const NameValueList& query,
                               NameValueList& headers, const GS::UniString& body, Method method) {
    Exchange exchange{url};
    exchange.query = &query;
    exchange.sendStored = false;
    exchange.callerHeaders = &headers;
    exchange.method = method;
    exchange.maxRedirects = 20;
    // A page may fetch what it likes; the module's own bound applies.
    exchange.maxBody = HTTP::Client::ClientConnection::DefaultMaximumBodySize;
    if (!body.IsEmpty()) {
        exchange.body = body.ToUtf8().data();
        exchange.bodyLength = static_cast<GSSize>(body.ToUtf8().size());
    }
    return Perform(exchange);
}

void SimpleClient::SetBearerToken(const GS::UniString& newToken) {
    std::lock_guard lock(mutex);
    if (newToken == token) return;
    headers = NameValueList();
    headers.PushNew(GS::UniString("Authorization"), GS::UniString("Bearer ") + newToken);
    token = newToken;
}

NameValueList SimpleClient::GetStoredHeaders() const {
    std::lock_guard lock(mutex);
    return headers;
}

}  // namespace mirlec::httpclient
