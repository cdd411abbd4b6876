#include "Handlers/Fetch.hpp"

#include <rapidjson/document.h>

#include <optional>
#include <string_view>

#include "GSRoot/GSException.hpp"
#include "HttpClient/SimpleClient.hpp"
#include "Json/MemberRules.hpp"
#include "Json/Serialization.hpp"
#include "Url/Url.hpp"
#include "WebModels/PageRequests.hpp"

namespace mirlec::services::WebIncommingInteractions {

namespace {

namespace Method = HTTP::MessageHeader::Method;

struct MethodName {
    const char* name;
    Method::Id id;
};

// The methods a page may send, the WebDAV ones among them. The rest of the host's list is refused
// rather than sent as something else: CONNECT opens a tunnel, TRACE echoes the request with its
// credentials, and UNKNOWN is no method at all; a method not on the list (PATCH among them) sent as
// GET would answer a change that was never made.
constexpr MethodName Methods[] = {
    {"DELETE", Method::Delete}, {"GET", Method::Get},           {"HEAD", Method::Head},
    {"POST", Method::Post},     {"PUT", Method::Put},           {"OPTIONS", Method::Options},
    {"COPY", Method::Copy},     {"LOCK", Method::Lock},         {"MKCOL", Method::Mkcol},
    {"MOVE", Method::Move},     {"PROPFIND", Method::Propfind}, {"PROPPATCH", Method::Proppatch},
    {"UNLOCK", Method::Unlock},
};

// The method a page names; the empty text, as no method at all, is a GET.
std::optional<Method::Id> MethodOf(const GS::UniString& text) {
    if (text.IsEmpty()) return Method::Get;
    const GS::UniString upper = text.ToUpperCase();
    for (const MethodName& method : Methods) {
        if (upper == method.name) return method.id;
    }
    return std::nullopt;
}

// A line break or a zero character would end the field early and let the rest become another
// field or another request.
bool IsSafeFieldText(const GS::UniString& text) {
    return std::string_view(text.ToUtf8()).find_first_of(std::string_view("\r\n\0", 3)) ==
           std::string_view::npos;
}

// The page's request as the record reads it, and whether its "method" member is there with a
// value that is not a text (null, as no method, is not): the record leaves such a method unset,
// which would send a GET. Told by the same read of the same text, so no text the record reads can
// slip past the check.
class PageFetchRequest : public mirlec::webmodels::requests::FetchRequest {
public:
    bool methodOfAnotherKind = false;

    void Read(const rapidjson::Value& object) override {
        FetchRequest::Read(object);
        // The member the record's text member reads: exactly the key, the first of that name.
        const rapidjson::Value* member = Mirlec::Json::detail::FindExact(object, "method");
        methodOfAnotherKind = member != nullptr && !member->IsString() && !member->IsNull();
    }
};

[[noreturn]] void Refuse(const char* why) {
    throw GS::IllegalArgumentException(GS::UniString("fetch refused: ") + why);
}

}  // namespace

mirlec::webmodels::response::FetchRequest Fetch(const GS::UniString& requestJson) {
    const std::optional<PageFetchRequest> read =
        Mirlec::Json::TryDeserialize<PageFetchRequest>(requestJson);
    if (!read) Refuse("the argument is not the JSON text of a record");
    const PageFetchRequest& request = *read;
    if (request.methodOfAnotherKind) Refuse("the method is not a text");

    const GS::UniString url = request.url.ValueOr(GS::UniString());
    const auto address = network::ParseUrl(url.ToUtf8());
    if (!address || address->scheme != "https") Refuse("the address is not https");

    Method::Id method = Method::Get;
    if (request.method.HasValue()) {
        const auto named = MethodOf(request.method.Get());
        if (!named) Refuse("the method is not supported");
        method = *named;
    }

    httpclient::NameValueList headers;
    if (request.headers.HasValue()) {
        for (const auto& [name, value] : request.headers.Get().Entries) {
            if (!IsSafeFieldText(name) || !IsSafeFieldText(value))
                Refuse("a header field holds a line break or a zero character");
            headers.PushNew(name, value);
        }
    }
    const GS::UniString body = request.body.ValueOr(GS::UniString());

    httpclient::SimpleClient client;
    const httpclient::HttpResult result = client.Fetch(url, {}, headers, body, method);

    mirlec::webmodels::response::FetchRequest answer;
    answer.Code.Set(result.status);
    answer.Body.Set(result.body);
    if (!headers.IsEmpty()) {
        mirlec::webmodels::DynamicDictionary fields;
        for (const auto& field : headers) fields.Entries.Add(field.first, field.second);
        answer.Headers.Set(fields);
    }
    return answer;
}

}  // namespace mirlec::services::WebIncommingInteractions
