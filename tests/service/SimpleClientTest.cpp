/*
 * Tests for SimpleClient, the HTTPS client, covering how it builds a request head, encodes query
 * pairs, follows redirects and words its failures. The first tests need no server: they check the
 * stored bearer field and the refusal of bad addresses. The SimpleClientTest fixture builds on
 * CloudTest, whose cloud logs each request it gets and can be told to misbehave on a route. Where
 * the exact bytes matter, a RawTlsCapture on loopback records the raw head instead.
 * PluginVersionService is reset around each test because the User-Agent the client sends depends
 * on it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CloudFixture.hpp"
#include "Configuration/PluginVersionService.hpp"
#include "HeldTailServer.hpp"
#include "HttpClient/SimpleClient.hpp"
#include "Https/HttpsExceptions.hpp"
#include "LoopbackListeners.hpp"
#include "OwnLoopback.hpp"
#include "RawTlsCapture.hpp"

namespace {

using mirlec::httpclient::NameValueList;
using mirlec::httpclient::SimpleClient;
using vessik::cloud::Misbehaviour;
using vessik::cloud::RouteMatch;
namespace Method = HTTP::MessageHeader::Method;

// SetBearerToken keeps at most one stored field and rewrites it rather than adding another.
TEST(SimpleClientToken, BearerFieldFollowsTheTokenExactly) {
    SimpleClient client;
    // With no field stored yet, an empty token stores nothing.
    client.SetBearerToken("");
    EXPECT_TRUE(client.GetStoredHeaders().IsEmpty());

    client.SetBearerToken("abc");
    ASSERT_EQ(client.GetStoredHeaders().GetSize(), 1u);
    EXPECT_EQ(client.GetStoredHeaders()[0].first, "Authorization");
    EXPECT_EQ(client.GetStoredHeaders()[0].second, "Bearer abc");

    // Setting the same token again still leaves one field, and a new token replaces the value in
    // place.
    client.SetBearerToken("abc");
    EXPECT_EQ(client.GetStoredHeaders().GetSize(), 1u);
    client.SetBearerToken("ABC");
    ASSERT_EQ(client.GetStoredHeaders().GetSize(), 1u);
    EXPECT_EQ(client.GetStoredHeaders()[0].second, "Bearer ABC");

    // Once the field exists, an empty token does not remove it: it keeps the field with the value
    // "Bearer " and its trailing space.
    client.SetBearerToken("");
    ASSERT_EQ(client.GetStoredHeaders().GetSize(), 1u);
    EXPECT_EQ(client.GetStoredHeaders()[0].second, "Bearer ");
}

// The user information runs up to the last '@' before the host, and everything after its first
// colon is hidden. So "a@b:pw@h" shows as "a@b:***@h", and "user:p:w@h" shows as "user:***@h". An
// '@' after a path separator or inside the query is not user information.
TEST(SimpleClientAddress, FailureTextsHideThePasswordWhereverABrowserReadsUserInformation) {
    // None of these is an https address the client takes, so nothing is sent. A browser takes
    // "\" as "/" in an http(s) address, any number of them after the scheme, and drops tabs and
    // line breaks; the text shown is otherwise the address as given, up to its query.
    const struct {
        const char* address;
        const char* failure;
    } rows[] = {
        {"https://user:pw@h/echo", "not an absolute address: https://user:***@h/echo"},
        {"https:\\\\user:pw@h\\echo", "not an absolute address: https:\\\\user:***@h\\echo"},
        {"https:/\\user:pw@h/echo", "not an absolute address: https:/\\user:***@h/echo"},
        {"HTTPS:\\/\\user:pw@h", "not an absolute address: HTTPS:\\/\\user:***@h"},
        {"http:\\\\user:pw@h\\echo", "not an absolute address: http:\\\\user:***@h\\echo"},
        {"https:user:pw@h/echo", "not an absolute address: https:user:***@h/echo"},
        {"https:///user:pw@h", "not an absolute address: https:///user:***@h"},
        {"wss:\\\\user:p:w@h", "not an absolute address: wss:\\\\user:***@h"},
        {"https:/\t/user:pw@h", "not an absolute address: https:/\t/user:***@h"},
        {"ht\ntps:\\\\user:pw@h", "not an absolute address: ht\ntps:\\\\user:***@h"},
        {"https://a@b:pw@h/", "not an absolute address: https://a@b:***@h/"},
        {"//user:pw@h/echo", "not an absolute address: //user:***@h/echo"},
        {"\\\\user:pw@h\\echo", "not an absolute address: \\\\user:***@h\\echo"},
        {"/\\user:pw@h", "not an absolute address: /\\user:***@h"},
        {"foo://user:pw@h/x", "not an absolute address: foo://user:***@h/x"},
        // No user information: shown as given.
        {"https:\\\\h\\a:b@c", "not an absolute address: https:\\\\h\\a:b@c"},
        {"https:\\\\h\\echo?user:pw@x", "not an absolute address: https:\\\\h\\echo"},
        {"ftp://h/a:b@c", "only https addresses are supported: ftp://h/a:b@c"},
    };
    // A single client serves every row, since each refusal happens before anything is sent.
    SimpleClient client;
    for (const auto& [address, failure] : rows) {
        SCOPED_TRACE(address);
        try {
            // Any address that gets past the check is itself a failure; only BadAddressException
            // is caught, so any other exception fails the test as well.
            client.Request(GS::UniString(address, CC_UTF8), Method::Get);
            ADD_FAILURE() << "taken";
        } catch (const mirlec::network::BadAddressException& e) {
            EXPECT_EQ(e.GetMessage().ToUtf8(), failure);
        }
    }
}

// A 256-letter name passes the address reader, and the later host check refuses it with
// IllegalArgumentException. Its message names the check, "invalid host", and leaves out the long
// address.
TEST(SimpleClientAddress, ARequestTheChecksRefuseNamesTheCheckNotTheAddress) {
    // The address reader takes a name of any length; the exchange's checks refuse one longer
    // than DNS allows before any lookup (and its 256-byte label could not be sent in a query).
    SimpleClient client;
    try {
        client.Request(GS::UniString("https://" + std::string(256, 'a') + "/v3/hubs", CC_UTF8),
                       Method::Get);
        ADD_FAILURE() << "taken";
    } catch (const GS::IllegalArgumentException& e) {
        EXPECT_EQ(e.GetMessage().ToUtf8(), "HTTP request refused: invalid host");
    }
}

// The client is a member, so each test starts with a client that has no stored token.
class SimpleClientTest : public vessik::servicetest::CloudTest {
protected:
    // After the reset the User-Agent is "Whatever Floats your boat 2.0" until a test gives a
    // version.
    void SetUp() override {
        CloudTest::SetUp();
        PluginVersionService::ResetForTesting();
    }
    // The reset here keeps a version set by one test from changing the User-Agent of the next.
    void TearDown() override {
        PluginVersionService::ResetForTesting();
        CloudTest::TearDown();
    }
    SimpleClient client;
};

// Checks the field order: Host, User-Agent, the stored Authorization, the caller's fields, then
// Content-Type and Content-Length when there is a body.
TEST_F(SimpleClientTest, FieldsGoOutAsUserAgentStoredCallerAndContentType) {
    client.SetBearerToken("tok");
    client.Request(GS::UniString(Url("/v3/hubs?x=1"), CC_UTF8), Method::Get);
    auto logged = OnlyRequest();
    EXPECT_EQ(logged.target, "/v3/hubs?x=1");
    EXPECT_EQ(vessik::servicetest::FieldNames(logged),
              (std::vector<std::string>{"Host", "User-Agent", "Authorization"}));
    EXPECT_EQ(logged.Header("User-Agent").value(), "Whatever Floats your boat 2.0");
    EXPECT_EQ(logged.Header("Authorization").value(), "Bearer tok");

    // After GetUserAgent is called with a version, later requests carry the User-Agent built from
    // it.
    PluginVersionService::GetUserAgent("2.1.3");
    // The log is cleared so that OnlyRequest sees only the next request.
    cloud->ClearRequests();
    NameValueList query{{"a b", "c&d"}, {"e", ""}};
    NameValueList headers{{"X-One", "1"}, {"X-Two", "2"}};
    client.RequestWithHeaders(GS::UniString(Url("/v3/hubs?x=1"), CC_UTF8), query, headers,
                              Method::Get);
    logged = OnlyRequest();
    // Pairs are appended to the address's own query with '&' and percent-encoded. "a b" becomes
    // "a%20b", "c&d" becomes "c%26d", and an empty value keeps its '=' as "e=".
    EXPECT_EQ(logged.target, "/v3/hubs?x=1&a%20b=c%26d&e=");
    EXPECT_EQ(vessik::servicetest::FieldNames(logged),
              (std::vector<std::string>{"Host", "User-Agent", "Authorization", "X-One", "X-Two"}));
    EXPECT_EQ(logged.Header("User-Agent").value(), "Quenlar 2.1.3 Archicad 29");
    // Afterwards the list holds the answer's fields only.
    bool sawContentType = false;
    // The header list is both input and output: after the call the caller's X-One is gone and the
    // answer's fields, among them Content-Type in any letter case, take its place.
    for (const auto& pair : headers) {
        EXPECT_NE(pair.first, "X-One");
        sawContentType = sawContentType || pair.first.IsEqual("Content-Type", GS::CaseInsensitive);
    }
    EXPECT_TRUE(sawContentType);

    cloud->ClearRequests();
    const std::string bytes("{\"FolderId\": 3}");
    // Send takes raw bytes with an Int32 length and a content type; the body must arrive byte for
    // byte.
    client.Send(GS::UniString(Url("/v3/x"), CC_UTF8), bytes.data(),
                static_cast<Int32>(bytes.size()), "application/json", Method::Put);
    logged = OnlyRequest();
    EXPECT_EQ(logged.method, "PUT");
    EXPECT_EQ(vessik::servicetest::FieldNames(logged),
              (std::vector<std::string>{"Host", "User-Agent", "Authorization", "Content-Type",
                                        "Content-Length"}));
    EXPECT_EQ(std::string(logged.body), bytes);
}

// Fetch sends only the caller's fields, so the stored "stored-token" must never appear; the
// caller's own Authorization goes out on every hop.
TEST_F(SimpleClientTest, FetchSendsNoStoredFieldsFollowsRedirectsAndJoinsAnswerFields) {
    client.SetBearerToken("stored-token");
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::Redirect(3));
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::ExtraHeaders({{"X-Multi", "a"}}));
    NameValueList headers{{"Authorization", "Bearer page"}};
    const auto result =
        client.Fetch(GS::UniString(Url("/v3/hubs")), {}, headers, GS::UniString(), Method::Get);
    const auto requests = cloud->Requests();
    // Three redirects plus the final answer make four requests.
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& logged : requests) {
        EXPECT_EQ(logged.Header("Authorization").value_or(""), "Bearer page");
        // A bodiless GET carries no Content-Length on any hop.
        EXPECT_FALSE(logged.Header("Content-Length").has_value());
        EXPECT_TRUE(logged.body.empty());
    }
    // The result is the last answer reached, not a redirect.
    EXPECT_NE(result.status, 302);
    bool found = false;
    for (const auto& pair : headers) found = found || pair.first == "X-Multi";
    EXPECT_TRUE(found);

    cloud->ClearRequests();
    NameValueList none;
    // A non-empty text body goes out as its UTF-8 bytes, so the 'é' arrives unchanged.
    client.Fetch(GS::UniString(Url("/v3/x")), {}, none, GS::UniString("{\"a\":\"é\"}", CC_UTF8),
                 Method::Post);
    EXPECT_EQ(std::string(OnlyRequest().body), "{\"a\":\"é\"}");

    // A name the answer repeats, in any letter case: each of its fields comes back with every
    // value of that name, joined in arrival order.
    vessik::servicetest::RawTlsCapture repeating(
        cloud->Ca().Leaf(vessik::cloud::LeafKind::Good),
        "HTTP/1.1 200 OK\r\nX-Multi: a\r\nX-Other: 1\r\nx-multi: b\r\nContent-Length: 0\r\n"
        "Connection: close\r\n\r\n");
    // This empty list receives the fields of the canned answer. That answer repeats X-Multi in two
    // letter cases, with X-Other between them.
    NameValueList answered;
    client.Fetch(
        GS::UniString("https://127.0.0.1:" + std::to_string(repeating.Port()) + "/", CC_UTF8), {},
        answered, GS::UniString(), Method::Get);
    std::vector<std::string> multi;
    std::string other;
    for (const auto& pair : answered) {
        if (pair.first.IsEqual("X-Multi", GS::CaseInsensitive))
            multi.push_back(pair.second.ToUtf8());
        if (pair.first == "X-Other") other = pair.second.ToUtf8();
    }
    // Each field of the repeated name is kept as its own entry, but each carries every value
    // joined with ',' in arrival order: two entries of "a,b".
    EXPECT_EQ(multi, (std::vector<std::string>{"a,b", "a,b"}));
    EXPECT_EQ(other, "1");
}

TEST_F(SimpleClientTest, EveryMethodGoesOutByItsNameWithTheRequestHeadInOrder) {
    // The whole head as the server reads it: request line with the address's query and the
    // appended pairs, Host, then User-Agent, the stored field, the caller's, Content-Type, and
    // the length of the body.
    client.SetBearerToken("t");
    // The table covers every Method value the test names, Unknown included; each must appear as
    // the literal method name in the request line.
    const std::pair<Method::Id, const char*> methods[] = {
        {Method::Delete, "DELETE"},
        {Method::Get, "GET"},
        {Method::Head, "HEAD"},
        {Method::Post, "POST"},
        {Method::Put, "PUT"},
        {Method::Options, "OPTIONS"},
        {Method::Trace, "TRACE"},
        {Method::Copy, "COPY"},
        {Method::Lock, "LOCK"},
        {Method::Mkcol, "MKCOL"},
        {Method::Move, "MOVE"},
        {Method::Propfind, "PROPFIND"},
        {Method::Proppatch, "PROPPATCH"},
        {Method::Unlock, "UNLOCK"},
        {Method::Unknown, "UNKNOWN"},
    };
    for (const auto& [method, name] : methods) {
        SCOPED_TRACE(name);
        // A fresh capture, and so a fresh port, for each method keeps each head separate.
        vessik::servicetest::RawTlsCapture capture(cloud->Ca().Leaf(vessik::cloud::LeafKind::Good));
        const std::string hostPort = "127.0.0.1:" + std::to_string(capture.Port());
        NameValueList headers{{"X-B", "1"}, {"x-a", "2"}};
        const GS::UniString contentType("text/plain");
        const auto result =
            client.RequestWithHeaders(GS::UniString("https://" + hostPort + "/a%2Fb?c=d", CC_UTF8),
                                      {{GS::UniString("é q", CC_UTF8), "&="}}, headers, method);
        // The capture's reply is expected to read back as status 204.
        EXPECT_EQ(result.status, 204);
        // Caller fields keep their given order and letter case ("X-B" before "x-a"). Only POST and
        // PUT carry "Content-Length: 0" when there is no body; no other method sends a length.
        EXPECT_EQ(
            capture.Take(),
            std::string(name) +
                " /a%2Fb?c=d&%C3%A9%20q=%26%3D HTTP/1.1\r\n"
                "Host: " +
                hostPort +
                "\r\nUser-Agent: Whatever Floats your boat 2.0\r\n"
                "Authorization: Bearer t\r\nX-B: 1\r\nx-a: 2\r\n" +
                (method == Method::Post || method == Method::Put ? "Content-Length: 0\r\n" : "") +
                "\r\n");
    }
    vessik::servicetest::RawTlsCapture capture(cloud->Ca().Leaf(vessik::cloud::LeafKind::Good));
    // The explicit length keeps the embedded NUL, so three bytes go out and Send must not stop at
    // the NUL.
    const std::string body("x\0y", 3);
    client.Send(
        GS::UniString("https://127.0.0.1:" + std::to_string(capture.Port()) + "/u", CC_UTF8),
        body.data(), 3, "application/octet-stream", Method::Proppatch);
    EXPECT_EQ(capture.Take(),
              "PROPPATCH /u HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(capture.Port()) +
                  "\r\nUser-Agent: Whatever Floats your boat 2.0\r\n"
                  "Authorization: Bearer t\r\n"
                  "Content-Type: application/octet-stream\r\n"
                  "Content-Length: 3\r\n\r\n" +
                  body);
}

// The expected Host is read from the first line after the request line, so Host must come first in
// the head.
TEST_F(SimpleClientTest, TheHostFieldNamesThePortOnlyWhenItIsNotTheDefault) {
    // On 443, the default, the field names the host alone, as browsers write it; on any other
    // port it names the port too. The servers listen on a loopback of the test's own, where 443
    // is free.
    struct Row {
        std::string address;  // "{port}": a port other than 443
        std::string host;     // the Host field expected
    };
    const Row rows[] = {
        {"https://127.0.0.1/", "127.0.0.1"},
        {"https://localhost:443/", "localhost"},
        {"https://127.0.0.1:{port}/", "127.0.0.1:{port}"},
        {"https://localhost:{port}/", "localhost:{port}"},
    };
    const auto withPort = [](std::string text, unsigned short port) {
        const std::size_t at = text.find("{port}");
        if (at != std::string::npos) text.replace(at, 6, std::to_string(port));
        return text;
    };
    std::vector<std::string> heads;
    // OnOwnLoopback returns a reason when it cannot run the body; an empty reason means every row
    // ran.
    const std::string why = vessik::servicetest::OnOwnLoopback([&] {
        for (const Row& row : rows) {
            // Rows without a placeholder listen on 443; the others pass 0, so the system picks a
            // free port.
            const bool defaultPort = row.address.find("{port}") == std::string::npos;
            vessik::servicetest::RawTlsCapture capture(
                cloud->Ca().Leaf(vessik::cloud::LeafKind::Good),
                "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", defaultPort ? 443 : 0);
            // A failure is recorded as text rather than thrown, so the rows stay matched to their
            // heads and the failing head shows in the assertion below.
            try {
                client.Request(GS::UniString(withPort(row.address, capture.Port()), CC_UTF8),
                               Method::Get);
            } catch (const GS::GSException& e) {
                heads.push_back("failed: " + e.GetMessage().ToUtf8());
                continue;
            }
            heads.push_back(capture.Take());
            // The port is appended after the head's closing blank line so that the check can
            // recover it when building the expected Host.
            heads.back() += std::to_string(capture.Port());
        }
    });
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(heads.size(), std::size(rows));
    for (std::size_t i = 0; i < heads.size(); ++i) {
        SCOPED_TRACE(rows[i].address);
        const std::string& head = heads[i];
        // rfind at position 0 is a starts-with test.
        ASSERT_EQ(head.rfind("GET / HTTP/1.1\r\n", 0), 0u) << head;
        const std::size_t end = head.rfind("\r\n\r\n");
        const unsigned short port = static_cast<unsigned short>(std::stoul(head.substr(end + 4)));
        // 16 is the length of "GET / HTTP/1.1\r\n", so the field read is the first one after the
        // request line.
        EXPECT_EQ(head.substr(16, head.find("\r\n", 16) - 16),
                  "Host: " + withPort(rows[i].host, port));
    }
}

// With 20 hops the 21st request gets the final answer. With 21 hops the 21st request still gets a
// 302, and that 302 is returned instead of followed. Both runs make 21 requests.
TEST_F(SimpleClientTest, FetchFollowsTwentyRedirectsAndNoMore) {
    for (const int hops : {20, 21}) {
        SCOPED_TRACE(hops);
        cloud->ClearRequests();
        cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::Redirect(hops));
        NameValueList headers;
        const auto result =
            client.Fetch(GS::UniString(Url("/v3/hubs")), {}, headers, GS::UniString(), Method::Get);
        EXPECT_EQ(cloud->RequestCount(), 21u);
        EXPECT_EQ(result.status == 302, hops > 20) << result.status;
    }
}

// The origin is scheme, host and port. A redirect to another origin drops Authorization and Cookie
// but carries the page's other fields on.
TEST_F(SimpleClientTest, FetchKeepsTheAuthorizationFieldToItsOrigin) {
    // The same server under another name is another origin: the page's credentials stay behind,
    // its other fields go on.
    const std::string elsewhere =
        "https://localhost:" + std::to_string(cloud->Port()) + "/v3/other?x=1";
    Misbehaviour away = Misbehaviour::WithStatus(302, "");
    away.headers = {{"Location", elsewhere}};
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, away);
    NameValueList headers{{"Authorization", "Bearer page"}, {"Cookie", "c=1"}, {"X-Page", "1"}};
    client.Fetch(GS::UniString(Url("/v3/hubs")), {}, headers, GS::UniString(), Method::Get);
    auto requests = cloud->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("Authorization").value_or(""), "Bearer page");
    EXPECT_EQ(requests[0].Header("Cookie").value_or(""), "c=1");
    EXPECT_EQ(requests[1].target, "/v3/other?x=1");
    EXPECT_FALSE(requests[1].Header("Authorization").has_value());
    EXPECT_FALSE(requests[1].Header("Cookie").has_value());
    EXPECT_EQ(requests[1].Header("X-Page").value_or(""), "1");

    // The same name on another port is another origin too.
    vessik::servicetest::RawTlsCapture otherPort(cloud->Ca().Leaf(vessik::cloud::LeafKind::Good));
    Misbehaviour toOtherPort = Misbehaviour::WithStatus(307, "");
    toOtherPort.headers = {
        {"Location", "https://127.0.0.1:" + std::to_string(otherPort.Port()) + "/v3/other"}};
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, toOtherPort);
    NameValueList again{{"Authorization", "Bearer page"}, {"Cookie", "c=1"}, {"X-Page", "1"}};
    client.Fetch(GS::UniString(Url("/v3/hubs")), {}, again, GS::UniString(), Method::Get);
    // Take returns the raw head, so the test can check that a field is absent outright.
    const std::string head = otherPort.Take();
    EXPECT_EQ(head.rfind("GET /v3/other HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_EQ(head.find("\r\nAuthorization:"), std::string::npos) << head;
    EXPECT_EQ(head.find("\r\nCookie:"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-Page: 1\r\n"), std::string::npos) << head;

    // After a POST, 303 and (as browsers do) 301 and 302 go on as a GET without the body or its
    // type; 307 and 308 keep the method and the body. The origin is the same: the credentials
    // go on.
    const std::pair<int, bool> redirects[] = {
        {301, false}, {302, false}, {303, false}, {307, true}, {308, true}};
    // Each run gets its own cleared log and its own redirect of POST /v3/x.
    for (const auto& [status, keepsTheMethod] : redirects) {
        SCOPED_TRACE(status);
        cloud->ClearRequests();
        Misbehaviour moved = Misbehaviour::WithStatus(status, "");
        // The relative Location resolves against "/v3/x": ".." climbs out of "/v3/", which gives
        // "/v3/hubs".
        moved.headers = {{"Location", "../v3/hubs"}};
        cloud->Misbehave(RouteMatch{"POST", "/v3/x"}, moved);
        NameValueList posted{{"Authorization", "Bearer page"},
                             {"Content-Type", "application/json"}};
        client.Fetch(GS::UniString(Url("/v3/x")), {}, posted, "{}", Method::Post);
        requests = cloud->Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].method, keepsTheMethod ? "POST" : "GET");
        EXPECT_EQ(requests[1].target, "/v3/hubs");
        EXPECT_EQ(requests[1].Header("Authorization").value_or(""), "Bearer page");
        EXPECT_EQ(requests[1].Header("Content-Type").value_or(""),
                  keepsTheMethod ? "application/json" : "");
        // A kept body keeps its length, which is "2" for "{}".
        EXPECT_EQ(requests[1].Header("Content-Length").value_or(""), keepsTheMethod ? "2" : "");
        EXPECT_EQ(std::string(requests[1].body), keepsTheMethod ? "{}" : "");
    }

    // Never to an address that is not https.
    cloud->ClearRequests();
    // A redirect from https to http is refused with ProtocolException before anything is sent to
    // it, so the log holds only the first request.
    Misbehaviour plain = Misbehaviour::WithStatus(307, "");
    plain.headers = {{"Location", "http://127.0.0.1:" + std::to_string(cloud->Port()) + "/"}};
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, plain);
    EXPECT_THROW(
        client.Fetch(GS::UniString(Url("/v3/hubs")), {}, headers, GS::UniString(), Method::Get),
        mirlec::network::ProtocolException);
    EXPECT_EQ(cloud->RequestCount(), 1u);
}

// Each row gives the Location, the cause the message starts with, and the text it must name. An
// empty named text means the Location is shown as given.
TEST_F(SimpleClientTest, FetchGoesToNoRedirectTargetItDoesNotTakeAndNamesIt) {
    // Each Location has a scheme, so it stands as it is: never a path of the server that sent it.
    const std::string here = "127.0.0.1:" + std::to_string(cloud->Port());
    const std::string refused =
        "redirect to an https address that is not well-formed or carries "
        "user information: ";
    const std::string notHttps = "redirect to an address that is not https: ";
    // The failure names the Location, with a password it carries hidden.
    const struct {
        std::string location, cause, named;
    } rows[] = {
        {"https://user:pw@" + here + "/v3/hubs", refused, "https://user:***@" + here + "/v3/hubs"},
        // A browser reads "\" as "/" in these, and so the user information too.
        {"https:\\\\user:pw@" + here + "\\echo", refused, "https:\\\\user:***@" + here + "\\echo"},
        {"https:/\\user:pw@" + here + "\\echo", refused, "https:/\\user:***@" + here + "\\echo"},
        {"\\\\user:pw@" + here + "\\echo", notHttps, "\\\\user:***@" + here + "\\echo"},
        {"http:\\\\user:pw@" + here + "\\echo", notHttps, "http:\\\\user:***@" + here + "\\echo"},
        {"//user:pw@" + here + "/echo", refused, "//user:***@" + here + "/echo"},
        {"https://127.0.0.1:99999/v3/hubs", refused, ""},
        {"https:v3/hubs", refused, ""},
        {"javascript:alert(1)", notHttps, ""},
        {"data:text/html,<b>x</b>", notHttps, ""},
        {"mailto:x", notHttps, ""},
    };
    // The first request is logged and the refused target is never contacted, so the count stays at
    // one.
    for (const auto& [location, cause, named] : rows) {
        SCOPED_TRACE(location);
        cloud->ClearRequests();
        Misbehaviour away = Misbehaviour::WithStatus(302, "");
        away.headers = {{"Location", location}};
        cloud->Misbehave(RouteMatch{"GET", "/v3/x"}, away);
        NameValueList headers{{"Authorization", "Bearer page"}};
        try {
            const auto result = client.Fetch(GS::UniString(Url("/v3/x")), {}, headers,
                                             GS::UniString(), Method::Get);
            ADD_FAILURE() << "followed, answered " << result.status;
        } catch (const mirlec::network::ProtocolException& e) {
            // The message is the cause plus the Location, with any password masked, for example
            // "redirect to an address that is not https: mailto:x".
            EXPECT_EQ(e.GetMessage().ToUtf8(), cause + (named.empty() ? location : named));
        }
        EXPECT_EQ(cloud->RequestCount(), 1u);
    }
}

// No token is stored in this test, so no Authorization goes out. Host is rewritten to the cloud's
// host:port, Content-Length follows the body, and transfer-encoding is dropped.
TEST_F(SimpleClientTest, APagesFramingFieldsAreReplacedByTheConnections) {
    // A page may name Host or Content-Length in its fetch; the request carries each once, as
    // the connection writes it.
    NameValueList headers{{"Host", "elsewhere.example"},
                          {"Content-Length", "999"},
                          {"transfer-encoding", "chunked"},
                          {"X-Page", "1"}};
    client.Fetch(GS::UniString(Url("/v3/x"), CC_UTF8), {}, headers, "{}", Method::Post);
    const auto logged = OnlyRequest();
    EXPECT_EQ(vessik::servicetest::FieldNames(logged),
              (std::vector<std::string>{"Host", "User-Agent", "X-Page", "Content-Length"}));
    EXPECT_EQ(logged.Header("Host").value_or(""), cloud->HostPort());
    EXPECT_EQ(logged.Header("Content-Length").value_or(""), "2");
    EXPECT_EQ(std::string(logged.body), "{}");
}

// The check is that no request ever carries a value mixed from the two tokens.
TEST_F(SimpleClientTest, TheTokenMayChangeWhileAnotherThreadSends) {
    // One thread keeps changing the stored token while this one sends: every request carries
    // one whole token.
    client.SetBearerToken("first");
    // An atomic flag lets the changer thread see the stop without a data race.
    std::atomic<bool> sending{true};
    std::thread changer([&] {
        for (int i = 0; sending; ++i) client.SetBearerToken(i % 2 == 0 ? "second" : "first");
    });
    for (int i = 0; i < 12; ++i)
        client.Request(GS::UniString(Url("/v3/hubs"), CC_UTF8), Method::Get);
    sending = false;
    // The join comes before the log is read, so no token change can overlap the reading.
    changer.join();
    const auto requests = cloud->Requests();
    EXPECT_EQ(requests.size(), 12u);
    for (const auto& logged : requests) {
        const std::string field = logged.Header("Authorization").value_or("");
        // Only the two whole values are allowed.
        EXPECT_TRUE(field == "Bearer first" || field == "Bearer second") << field;
    }
}

// Error statuses come back as results with their bodies. Only a dropped connection throws.
TEST_F(SimpleClientTest, StatusesAndBodiesComeBackUnjudged) {
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::WithStatus(404, "missing"));
    auto result = client.Request(GS::UniString(Url("/v3/hubs"), CC_UTF8), Method::Get);
    EXPECT_EQ(result.status, 404);
    EXPECT_EQ(result.body, "missing");

    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::WithStatus(500, ""));
    result = client.Request(GS::UniString(Url("/v3/hubs"), CC_UTF8), Method::Get);
    EXPECT_EQ(result.status, 500);
    EXPECT_TRUE(result.body.IsEmpty());

    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::Drop());
    EXPECT_THROW(client.Request(GS::UniString(Url("/v3/hubs"), CC_UTF8), Method::Get),
                 GS::GSException);
}

// Each row pairs a kind of peer with the expected text, which is a kind prefix, the failure's
// opening words, host:port, then the cause.
TEST_F(SimpleClientTest, FailuresReadAsSentencesOfWhatFailedTheAddressAndTheCause) {
    // The reports and page answers made from these show the text as it is.
    UseShortReadTimeout();
    enum class Peer {
        Closed,      // nobody listens
        Replying,    // a TLS server that writes `reply` and closes
        Silent,      // takes the connection, never answers the handshake
        Holding,     // reads the request, never answers
        Unresolved,  // a name no lookup finds
    };
    struct Row {
        const char* what;
        Peer peer;
        std::string reply;
        std::string failure;
        std::string cause;
    };
    // The limit comes from the deployment settings, so the expected text follows whatever value
    // they hold.
    const std::string limit =
        std::to_string(mirlec::services::configuration::DeploymentSettings::Current().answerLimit);
    // The stall message names the short read timeout in milliseconds.
    const std::string period = std::to_string(ShortTimeout().count()) + " ms";
    // For the over-limit row, the reply declares one byte more than the limit and sends no body.
    // The expected text is the limit message, not a truncation, so the declared length alone
    // decides it.
    const Row rows[] = {
        {"a refused connection", Peer::Closed, "", "connection: cannot connect to ",
         ": Connection refused"},
        {"a cut answer", Peer::Replying, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc",
         "connection: the connection to ", " closed before the whole answer: stream truncated"},
        {"a bad chunk", Peer::Replying,
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         "protocol: cannot read the answer from ", ": bad chunk"},
        {"an answer over the limit", Peer::Replying,
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(std::stoull(limit) + 1) +
             "\r\n\r\n",
         "protocol: the answer from ",
         " is larger than " + limit + " bytes (answers are taken up to " + limit +
             " bytes: VESSIK_ANSWER_LIMIT_BYTES)"},
        {"a handshake never answered", Peer::Silent, "", "timeout: the TLS handshake with ",
         " failed: timed out"},
        {"an answer that never comes", Peer::Holding, "", "timeout: the answer from ",
         " timed out (stalled: nothing arrived in " + period + ")"},
        {"a name that does not resolve", Peer::Unresolved, "", "connection: cannot resolve ",
         ": Host not found (authoritative)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto& leaf = cloud->Ca().Leaf(vessik::cloud::LeafKind::Good);
        // Only the peer the row chooses is built, and it lives until the end of the iteration,
        // across the request.
        std::optional<vessik::servicetest::ClosedPort> closed;
        std::optional<vessik::servicetest::RawTlsCapture> replying;
        std::optional<vessik::servicetest::ConnectionCounter> silent;
        std::optional<vessik::servicetest::HeldTailServer> holding;
        std::string hostPort;
        switch (row.peer) {
            case Peer::Closed:
                hostPort = "127.0.0.1:" + std::to_string(closed.emplace().Port());
                break;
            case Peer::Replying:
                hostPort = "127.0.0.1:" + std::to_string(replying.emplace(leaf, row.reply).Port());
                break;
            case Peer::Silent:
                hostPort = "127.0.0.1:" + std::to_string(silent.emplace().Port());
                break;
            case Peer::Holding:
                // The held-tail server is given two empty strings here; this row is expected to
                // fail with the answer timing out after the short timeout.
                hostPort = "127.0.0.1:" + std::to_string(holding.emplace(leaf, "", "").Port());
                break;
            case Peer::Unresolved:
                // A DNS label holds at most 63 bytes, so the resolver cannot write a query for
                // this name and refuses it at once: nothing leaves the machine (".invalid"
                // alone would be asked of the configured name server).
                hostPort = std::string(64, 'a') + ".invalid:443";
                break;
        }
        std::string failure = "answered";
        try {
            client.Request(GS::UniString("https://" + hostPort + "/v3/hubs?t=1", CC_UTF8),
                           Method::Get);
        } catch (const mirlec::network::ConnectionException& e) {
            failure = "connection: " + e.GetMessage().ToUtf8();
        } catch (const mirlec::network::ProtocolException& e) {
            failure = "protocol: " + e.GetMessage().ToUtf8();
        } catch (const mirlec::network::TimeoutException& e) {
            failure = "timeout: " + e.GetMessage().ToUtf8();
        } catch (const GS::GSException& e) {
            failure = "another kind: " + e.GetMessage().ToUtf8();
        }
        EXPECT_EQ(failure, row.failure + hostPort + row.cause);
    }
}

TEST_F(SimpleClientTest, HeaderFieldsWithLineBreaksAreRefusedBeforeSending) {
    // A CR LF in the stored token is refused with IllegalArgumentException.
    client.SetBearerToken("evil\r\nX-Injected: 1");
    EXPECT_THROW(client.Request(GS::UniString(Url("/v3/hubs"), CC_UTF8), Method::Get),
                 GS::IllegalArgumentException);
    // A bare LF in a caller's field is refused the same way.
    NameValueList headers{{"X-Page", "a\nb"}};
    EXPECT_THROW(
        client.Fetch(GS::UniString(Url("/v3/hubs"), CC_UTF8), {}, headers, "", Method::Get),
        GS::IllegalArgumentException);
    // Neither request reached the cloud.
    EXPECT_EQ(cloud->RequestCount(), 0u);
}

}  // namespace
