#include "HttpClient/SimpleClient.hpp"

#include "Configuration/DeploymentSettings.hpp"
#include "Configuration/PluginVersionService.hpp"
#include "HTTP/Client/ClientConnection.hpp"
#include "HTTP/Client/Request.hpp"
#include "HTTP/Client/Response.hpp"
#include "InputOutput/URI.hpp"

namespace mirlec::httpclient {

namespace MH = HTTP::MessageHeader;

struct SimpleClient::Exchange {
    const GS::UniString& url;
    const NameValueList* query = nullptr;
    bool sendStored = true;
    NameValueList* callerHeaders = nullptr;  // sent, then replaced by the answer's fields
    const char* body = nullptr;
    GSSize bodyLength = -1;  // -1: no body
    const GS::UniString* contentType = nullptr;
    Method method = MH::Method::Get;
    Int32 maxRedirects = -1;  // -1: the module's default
};

HttpResult SimpleClient::Perform(const Exchange& exchange) {
    IO::URI::URI uri(exchange.url);
    if (exchange.query != nullptr) {
        for (const auto& pair : *exchange.query)
            uri.AddQueryParameterValue(pair.first, pair.second);
    }

    const auto settings = services::configuration::DeploymentSettings::Current();
    HTTP::Client::ClientConnection connection(uri);
    if (exchange.maxRedirects >= 0) connection.SetMaximumRedirection(exchange.maxRedirects);
    connection.SetTimeouts(
        {settings.connectTimeout, settings.handshakeTimeout, settings.readTimeout});
    connection.SetExtraCertificateAuthorityFile(settings.extraCaFile);

    // Every field is checked (as it is added) before the connection is made.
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

    HTTP::Client::Response response;
    connection.Connect();

    if (exchange.bodyLength >= 0) {
        connection.Send(request, exchange.body, exchange.bodyLength);
    } else {
        connection.Send(request);
    }

    HttpResult result;
    HTTP::Client::BodyChannel& channel = connection.BeginReceive(response);
    result.body = channel.ReadUniStringAsUTF8();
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

    connection.FinishReceive();
    connection.Close(exchange.bodyLength >= 0 && exchange.contentType != nullptr);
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
