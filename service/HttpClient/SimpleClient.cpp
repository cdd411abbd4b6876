/*
 * Sends HTTPS requests through a TLS exchange that reuses connections from the client's own pool.
 * Each public method fills an Exchange, and Perform does the work. Perform appends any query pairs
 * to the address and checks every header field before anything is sent. It then exchanges and
 * follows redirects up to the Exchange's limit, dropping credentials across origins and turning
 * some requests into GET. Failures are raised through Raise as exceptions of the kind of their
 * cause. The stored fields, the bearer token's Authorization, live under a mutex and are sent
 * unless the exchange turns them off, as Fetch does.
 */
#include "HttpClient/SimpleClient.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "Configuration/DeploymentSettings.hpp"
#include "Configuration/PluginVersionService.hpp"
#include "GSRoot/GSException.hpp"
#include "Https/ExchangeOverTls.hpp"
#include "Https/HttpsExceptions.hpp"
#include "Url/Url.hpp"

namespace mirlec::httpclient {

namespace MH = HTTP::MessageHeader;

// Holds a reference and pointers to the caller's objects, so an Exchange must not outlive the
// public call that builds it.
struct SimpleClient::Exchange {
    const GS::UniString& url;
    const NameValueList* query = nullptr;
    // When true, the fields from GetStoredHeaders go out as well; Fetch sets this to false.
    bool sendStored = true;
    NameValueList* callerHeaders = nullptr;  // sent, then replaced by the answer's fields
    std::vector<BodyPiece> body;
    bool hasBody = false;  // Content-Length goes out (also for an empty body)
    const GS::UniString* contentType = nullptr;
    Method method = MH::Method::Get;
    // With 0, no redirect is followed and a 3xx answer is returned as it came.
    Int32 maxRedirects = 0;
    // The largest answer body taken; none: the deployment's answer limit (the service's answers
    // are JSON records).
    std::optional<std::uint64_t> maxBody;
};

namespace {

// What a page's fetch may read: far more than a service record, still a bound.
constexpr std::uint64_t fetchBodyLimit = std::uint64_t{512} << 20;
// The answer's status line and fields.
constexpr std::uint32_t headLimit = 64 * 1024;

// The table is indexed by the Method id, so its names must keep the order of the ids; an id
// outside Delete..Unknown gives "UNKNOWN".
const char* MethodName(MH::Method::Id method) {
    static const char* const names[] = {
        "DELETE", "GET",  "HEAD",  "POST", "PUT",      "CONNECT",   "OPTIONS", "TRACE",
        "COPY",   "LOCK", "MKCOL", "MOVE", "PROPFIND", "PROPPATCH", "UNLOCK",  "UNKNOWN"};
    if (method < MH::Method::Delete || method > MH::Method::Unknown) return "UNKNOWN";
    return names[method];
}

bool IsTokenChar(char ch) {
    // The unsigned cast keeps bytes from 0x80 up out of the letter ranges, so they fail the test.
    const auto c = static_cast<unsigned char>(ch);
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos;
}

// ASCII letters compare without case, so "content-length" matches "Content-Length"; any other byte
// must match exactly.
bool IsNamed(const std::string& name, std::string_view expected) {
    if (name.size() != expected.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(name[i]) != lower(expected[i])) return false;
    }
    return true;
}

// The fields that frame the message are the exchange's own.
bool FramesTheMessage(const std::string& name) {
    return IsNamed(name, "Host") || IsNamed(name, "Content-Length") ||
           IsNamed(name, "Transfer-Encoding");
}

// A field that could change the message is refused before anything is sent.
void CheckField(const std::string& name, const std::string& value) {
    if (name.empty()) throw GS::IllegalArgumentException("HTTP header field without a name");
    for (const char c : name) {
        if (!IsTokenChar(c))
            throw GS::IllegalArgumentException("HTTP header field name is not a token");
    }
    // The string is built with length 3 because a literal alone would end at the NUL; a CR or LF
    // in a value could start a field of its own.
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw GS::IllegalArgumentException("HTTP header field value holds CR, LF or NUL");
}

// Bytes a request line may not carry as they are.
bool NeedsEscapeInTarget(unsigned char c) {
    // Control bytes, space, DEL and every byte from 0x80 (such as UTF-8 bytes) are escaped; '%' is
    // not listed, so escapes already present pass through unchanged.
    return c <= 0x20 || c >= 0x7F ||
           std::string_view("\"<>\\^`{|}#").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string EscapeForTarget(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscapeInTarget(c)) {
            out += '%';
            // The high nibble comes first, so a space (0x20) becomes "%20" and the byte 0xC3
            // becomes "%C3".
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

// The address without query and fragment, for a failure text (a query may hold anything), and
// with the password of any user information hidden: a server's Location may carry one.
std::string Shown(const std::string& address) {
    // For example, "/p?token=1" is cut to "/p" before any password is hidden.
    return network::HidePassword(address.substr(0, address.find_first_of("?#")));
}

std::uint16_t PortOf(const network::Url& url) {
    // A port of 0 means the address named none.
    return url.port != 0 ? url.port : 443;
}

// The address a connection to `url` tries: host and port.
std::string AddressOf(const network::Url& url) {
    // A bracketed host gets its brackets back, so host "::1" gives "[::1]:443".
    const std::string host = url.bracketedHost ? "[" + url.host + "]" : url.host;
    return host + ":" + std::to_string(PortOf(url));
}

// An https address the exchange can go to, or the failure of the host module's kind.
network::Url HttpsAddress(const std::string& text) {
    std::optional<network::Url> url = network::ParseUrl(text);
    if (!url)
        throw mirlec::network::BadAddressException(
            GS::UniString("not an absolute address: " + Shown(text), CC_UTF8));
    if (url->scheme != "https")
        throw mirlec::network::BadAddressException(
            GS::UniString("only https addresses are supported: " + Shown(text), CC_UTF8));
    return *url;
}

std::string Target(const network::Url& url) {
    // An empty path gives "/" and a path without a leading slash gets one; the query follows only
    // when it is not empty, and the fragment never goes out.
    std::string target = url.path.empty() ? "/" : EscapeForTarget(url.path);
    if (target.front() != '/') target.insert(target.begin(), '/');
    if (url.query && !url.query->empty()) target += "?" + EscapeForTarget(*url.query);
    return target;
}

bool IsRedirect(int status) {
    // Other 3xx statuses, such as 300 or 304, are returned as they came.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool SameOrigin(const network::Url& a, const network::Url& b) {
    // Schemes are not compared because every address reaching here is https; a port of 0 counts as
    // 443, so ":443" and no port are the same origin.
    return IsNamed(a.host, b.host) && PortOf(a) == PortOf(b);
}

// What failed at `step`, naming the address tried.
std::string FailedStep(HttpsStep step, const std::string& address) {
    // Check has no text of its own and ends in the general refusal text.
    switch (step) {
        case HttpsStep::Check:
            break;
        case HttpsStep::Resolve:
            return "cannot resolve " + address;
        case HttpsStep::Connect:
            return "cannot connect to " + address;
        case HttpsStep::Handshake:
            return "the TLS handshake with " + address + " failed";
        case HttpsStep::Write:
            return "cannot send the request to " + address;
        case HttpsStep::Read:
            return "cannot read the answer from " + address;
    }
    return "HTTP request refused";
}

// The failure of an exchange raised as the kind of its cause, in a sentence: what failed, the
// address, the cause. `limitNote` follows a refusal by the answer limit, and only that refusal.
[[noreturn]] void Raise(const HttpsAnswer& answer, const network::Url& url,
                        const std::string& limitNote) {
    const std::string address = AddressOf(url);
    const auto said = [](const std::string& text) { return GS::UniString(text, CC_UTF8); };
    const std::string failed = FailedStep(answer.step, address) + ": " + answer.cause;
    // Read and None fall through to a ProtocolException carrying the failed-step text.
    switch (answer.failure) {
        case HttpsFailure::Refused:
            throw GS::IllegalArgumentException(said("HTTP request refused: " + answer.cause));
        case HttpsFailure::Resolve:
        case HttpsFailure::Connect:
            throw mirlec::network::ConnectionException(said(failed));
        case HttpsFailure::Handshake:
            throw mirlec::network::SecurityException(said(failed));
        case HttpsFailure::Timeout:
            // The cause is left out of the timeout text; only the step and address are named.
            throw mirlec::network::TimeoutException(
                said(FailedStep(answer.step, address) + ": timed out"));
        case HttpsFailure::Stalled:
            throw mirlec::network::TimeoutException(
                said("the answer from " + address + " timed out (" + answer.cause + ")"));
        case HttpsFailure::TooLarge:
            // limitNote is empty whenever the exchange set its own bound.
            throw mirlec::network::ProtocolException(
                said("the answer from " + address + " is " + answer.cause + limitNote));
        case HttpsFailure::Closed:
            throw mirlec::network::ConnectionException(
                said("the connection to " + address +
                     " closed before the whole answer: " + answer.cause));
        case HttpsFailure::Write:
            throw mirlec::network::ConnectionException(said(failed));
        case HttpsFailure::Memory:
            throw mirlec::network::ProtocolException(
                said("cannot hold the exchange with " + address + ": " + answer.cause));
        case HttpsFailure::Read:
        case HttpsFailure::None:
            break;
    }
    throw mirlec::network::ProtocolException(said(failed));
}

HttpsConnectionPool* NewPool() {
    return new HttpsConnectionPool();
}

}  // namespace

SimpleClient::SimpleClient() : idle(NewPool()) {}

SimpleClient::~SimpleClient() = default;

// A bound of zero or less also empties the pool at once, so no idle connection stays open.
void SimpleClient::SetIdleBound(std::chrono::milliseconds bound) {
    idle->SetIdleBound(bound);
    if (bound.count() <= 0) idle->Clear();
}

HttpResult SimpleClient::Perform(const Exchange& exchange) {
    // Query pairs go before any fragment and after any query. For "/p?a=1#f" and the pair b,2 the
    // result is "/p?a=1&b=2#f"; for "/p?" nothing is inserted; for "/p" a '?' is added.
    std::string address = exchange.url.ToUtf8();
    if (exchange.query != nullptr) {
        // Each pair after any query the address holds, escaped as the host's URI object does.
        std::string appended;
        for (const auto& pair : *exchange.query) {
            if (!appended.empty()) appended += '&';
            appended += network::PercentEncode(pair.first.ToUtf8()) + "=" +
                        network::PercentEncode(pair.second.ToUtf8());
        }
        if (!appended.empty()) {
            const std::size_t hash = address.find('#');
            const std::string fragment = hash == std::string::npos ? "" : address.substr(hash);
            // std::min turns npos into the size, so an address without '#' is left whole.
            address.erase(std::min(hash, address.size()));
            const std::size_t question = address.find('?');
            if (question == std::string::npos) {
                address += "?";
            } else if (question + 1 < address.size()) {
                address += "&";
            }
            address += appended + fragment;
        }
    }
    // The address is parsed after the pairs are appended, so appended text is checked too.
    network::Url url = HttpsAddress(address);

    // The settings are read once per call, and maxBody holds for every redirect hop.
    const auto settings = services::configuration::DeploymentSettings::Current();
    const std::uint64_t maxBody = exchange.maxBody.value_or(settings.answerLimit);
    const std::string limitNote = exchange.maxBody
                                      ? std::string()
                                      : " (answers are taken up to " + std::to_string(maxBody) +
                                            " bytes: VESSIK_ANSWER_LIMIT_BYTES)";

    // Every field is checked before a connection is made or taken.
    HttpsMessage message;
    message.method = MethodName(exchange.method);
    message.version = 11;
    message.bodyLimit = maxBody;
    message.headLimit = headLimit;
    const auto userAgent = PluginVersionService::StoredUserAgent();
    // Before start-up stores a User-Agent, FallbackUserAgent is sent.
    const std::string agent = userAgent ? userAgent->ToUtf8() : std::string(FallbackUserAgent);
    CheckField("User-Agent", agent);
    // Header pairs hold the value first and the name second, the same order as in the answer's
    // fields.
    message.headers.emplace_back(agent, "User-Agent");
    if (exchange.sendStored) {
        for (const auto& pair : GetStoredHeaders()) {
            CheckField(pair.first.ToUtf8(), pair.second.ToUtf8());
            message.headers.emplace_back(pair.second.ToUtf8(), pair.first.ToUtf8());
        }
    }
    if (exchange.callerHeaders != nullptr) {
        // The exchange writes the framing fields itself; a caller's are replaced by them.
        for (const auto& pair : *exchange.callerHeaders) {
            const std::string name = pair.first.ToUtf8();
            CheckField(name, pair.second.ToUtf8());
            // A caller's Host, Content-Length or Transfer-Encoding is checked like any other field
            // and then dropped.
            if (!FramesTheMessage(name)) message.headers.emplace_back(pair.second.ToUtf8(), name);
        }
    }
    if (exchange.contentType != nullptr) {
        CheckField("Content-Type", exchange.contentType->ToUtf8());
        message.headers.emplace_back(exchange.contentType->ToUtf8(), "Content-Type");
    }
    // The pieces point at the caller's bytes, which must stay valid until Perform returns; Fetch
    // keeps its bytes in a local for that.
    message.body = exchange.body;
    // POST and PUT always send Content-Length, even without a body.
    message.contentLength = exchange.hasBody || exchange.method == MH::Method::Post ||
                            exchange.method == MH::Method::Put;

    HttpsAnswer answer;
    // followed counts the redirects taken. With maxRedirects 20, the 21st answer is returned as it
    // came, even if it is a redirect.
    for (Int32 followed = 0;; ++followed) {
        const std::string host = url.bracketedHost ? "[" + url.host + "]" : url.host;
        message.host = host + ":" + std::to_string(PortOf(url));
        // The Host field leaves out the port when it is 443.
        message.hostField = PortOf(url) == 443 ? host : message.host;
        message.target = Target(url);
        answer = ExchangeOverTls(message, *idle);
        // Only transport failures raise; a 4xx or 5xx status comes back in the result.
        if (answer.failure != HttpsFailure::None) Raise(answer, url, limitNote);

        if (followed >= exchange.maxRedirects || !IsRedirect(answer.status)) break;
        std::optional<std::string> location;
        for (const auto& [value, name] : answer.headers) {
            if (IsNamed(name, "Location")) {
                location = value;
                break;
            }
        }
        // A redirect without a Location field is returned as it came.
        if (!location) break;
        // A Location with a scheme stands as it is: never a path of this server.
        const std::string target = network::ResolveReference(url, *location);
        const std::optional<network::Url> next = network::ParseUrl(target);
        if (!next || next->scheme != "https") {
            // The text before the first ':' chooses which reason is raised.
            const bool https = IsNamed(target.substr(0, target.find(':')), "https");
            throw mirlec::network::ProtocolException(GS::UniString(
                (https ? "redirect to an https address that is not well-formed or carries user "
                         "information: "
                       : "redirect to an address that is not https: ") +
                    Shown(*location),
                CC_UTF8));
        }

        // 303 turns any request but HEAD into a GET, 301 and 302 a POST, as browsers do.
        const bool toGet = answer.status == 303 ? message.method != "HEAD"
                                                : (answer.status == 301 || answer.status == 302) &&
                                                      message.method == "POST";
        // Credentials go only to the origin they were meant for; a body's type only with it.
        const bool sameOrigin = SameOrigin(*next, url);
        HttpsHeaderList kept;
        for (auto& field : message.headers) {
            const std::string& name = field.second;
            // Once these fields are dropped they stay dropped, even if a later redirect returns to
            // the first origin.
            if (!sameOrigin && (IsNamed(name, "Authorization") || IsNamed(name, "Cookie")))
                continue;
            if (toGet && IsNamed(name, "Content-Type")) continue;
            kept.push_back(std::move(field));
        }
        message.headers = std::move(kept);
        if (toGet) {
            message.method = "GET";
            // The body and its Content-Length go with the method change, so the next hop sends a
            // plain GET.
            message.body.clear();
            message.contentLength = false;
        }
        url = *next;
    }

    HttpResult result;
    result.status = answer.status;
    // The answer bytes are read as UTF-8.
    result.body = GS::UniString(std::move(answer.body), CC_UTF8);
    if (exchange.callerHeaders != nullptr) {
        // One pair per answer field, in arrival order; its value joins every field of that name.
        exchange.callerHeaders->Clear();
        // A repeated name gives one pair per occurrence, each with the joined value; two
        // Set-Cookie fields "a" and "b" give two pairs, both "a,b".
        for (const auto& field : answer.headers) {
            std::string joined;
            bool found = false;
            for (const auto& [value, name] : answer.headers) {
                if (!IsNamed(name, field.second)) continue;
                if (found) joined += ',';
                joined += value;
                found = true;
            }
            exchange.callerHeaders->PushNew(GS::UniString(field.second, CC_UTF8),
                                            GS::UniString(joined, CC_UTF8));
        }
    }
    return result;
}

HttpResult SimpleClient::Request(const GS::UniString& url, Method method) {
    // An empty query list leaves the address unchanged.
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
    // A length of 0 or less sends no bytes, yet Content-Length still goes out because hasBody is
    // set.
    if (length > 0) {
        if (data == nullptr) throw GS::IllegalArgumentException("HTTP request body without bytes");
        exchange.body.push_back({data, static_cast<std::size_t>(length)});
    }
    exchange.hasBody = true;
    exchange.contentType = &contentType;
    exchange.method = method;
    return Perform(exchange);
}

HttpResult SimpleClient::SendPieces(const GS::UniString& url, const std::vector<BodyPiece>& body,
                                    const GS::UniString& contentType, Method method) {
    Exchange exchange{url};
    for (const BodyPiece& piece : body) {
        // Every piece is checked before any is taken, so a bad piece refuses the whole request.
        if (piece.size > 0 && piece.data == nullptr)
            throw GS::IllegalArgumentException("HTTP request body without bytes");
    }
    exchange.body = body;
    exchange.hasBody = true;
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
    // Stored fields are not sent, so the bearer token never goes to the addresses that pages
    // fetch.
    exchange.sendStored = false;
    exchange.callerHeaders = &headers;
    exchange.method = method;
    exchange.maxRedirects = 20;
    // A page may fetch what it likes, within a bound of its own.
    exchange.maxBody = fetchBodyLimit;
    const std::string bytes = body.ToUtf8();
    // An empty body sends no bytes and, for methods other than POST and PUT, no Content-Length.
    if (!bytes.empty()) {
        exchange.body.push_back({bytes.data(), bytes.size()});
        exchange.hasBody = true;
    }
    return Perform(exchange);
}

void SimpleClient::SetBearerToken(const GS::UniString& newToken) {
    std::lock_guard lock(mutex);
    // The same token leaves the stored fields untouched.
    if (newToken == token) return;
    // Every stored field is replaced, so only the new Authorization remains.
    headers = NameValueList();
    headers.PushNew(GS::UniString("Authorization"), GS::UniString("Bearer ") + newToken);
    token = newToken;
}

NameValueList SimpleClient::GetStoredHeaders() const {
    // A copy is taken under the lock, so Perform works through a snapshot while another thread may
    // set a new token.
    std::lock_guard lock(mutex);
    return headers;
}

}  // namespace mirlec::httpclient
