#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "CloudFixture.hpp"
#include "Configuration/PluginVersionService.hpp"
#include "HTTP/HTTPException.hpp"
#include "HttpClient/SimpleClient.hpp"

namespace {

using mirlec::httpclient::NameValueList;
using mirlec::httpclient::SimpleClient;
using vessik::cloud::Misbehaviour;
using vessik::cloud::RouteMatch;
namespace Method = HTTP::MessageHeader::Method;

TEST(SimpleClientToken, BearerFieldFollowsTheTokenExactly) {
    SimpleClient client;
    client.SetBearerToken("");
    EXPECT_TRUE(client.GetStoredHeaders().IsEmpty());

    client.SetBearerToken("abc");
    ASSERT_EQ(client.GetStoredHeaders().GetSize(), 1u);
    EXPECT_EQ(client.GetStoredHeaders()[0].first, "Authorization");
    EXPECT_EQ(client.GetStoredHeaders()[0].second, "Bearer abc");

    client.SetBearerToken("abc");
    EXPECT_EQ(client.GetStoredHeaders().GetSize(), 1u);
    client.SetBearerToken("ABC");
    ASSERT_EQ(client.GetStoredHeaders().GetSize(), 1u);
    EXPECT_EQ(client.GetStoredHeaders()[0].second, "Bearer ABC");

    client.SetBearerToken("");
    ASSERT_EQ(client.GetStoredHeaders().GetSize(), 1u);
    EXPECT_EQ(client.GetStoredHeaders()[0].second, "Bearer ");
}

class SimpleClientTest : public vessik::servicetest::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        PluginVersionService::ResetForTesting();
    }
    void TearDown() override {
        PluginVersionService::ResetForTesting();
        CloudTest::TearDown();
    }
    SimpleClient client;
};

TEST_F(SimpleClientTest, FieldsGoOutAsUserAgentStoredCallerAndContentType) {
    client.SetBearerToken("tok");
    client.Request(GS::UniString(Url("/v3/hubs?x=1"), CC_UTF8), Method::Get);
    auto logged = OnlyRequest();
    EXPECT_EQ(logged.target, "/v3/hubs?x=1");
    EXPECT_EQ(vessik::servicetest::FieldNames(logged),
              (std::vector<std::string>{"Host", "User-Agent", "Authorization"}));
    EXPECT_EQ(logged.Header("User-Agent").value(), "Whatever Floats your boat 2.0");
    EXPECT_EQ(logged.Header("Authorization").value(), "Bearer tok");

    PluginVersionService::GetUserAgent("2.1.3");
    cloud->ClearRequests();
    NameValueList query{{"a b", "c&d"}, {"e", ""}};
    NameValueList headers{{"X-One", "1"}, {"X-Two", "2"}};
    client.RequestWithHeaders(GS::UniString(Url("/v3/hubs?x=1"), CC_UTF8), query, headers,
                              Method::Get);
    logged = OnlyRequest();
    EXPECT_EQ(logged.target, "/v3/hubs?x=1&a%20b=c%26d&e=");
    EXPECT_EQ(vessik::servicetest::FieldNames(logged),
              (std::vector<std::string>{"Host", "User-Agent", "Authorization", "X-One", "X-Two"}));
    EXPECT_EQ(logged.Header("User-Agent").value(), "Quenlar 2.1.3 Archicad 29");
    // Afterwards the list holds the answer's fields only.
    bool sawContentType = false;
    for (const auto& pair : headers) {
        EXPECT_NE(pair.first, "X-One");
        sawContentType = sawContentType || pair.first.IsEqual("Content-Type", GS::CaseInsensitive);
    }
    EXPECT_TRUE(sawContentType);

    cloud->ClearRequests();
    const std::string bytes("{\"FolderId\": 3}");
    client.Send(GS::UniString(Url("/v3/x"), CC_UTF8), bytes.data(),
                static_cast<Int32>(bytes.size()), "application/json", Method::Put);
    logged = OnlyRequest();
    EXPECT_EQ(logged.method, "PUT");
    EXPECT_EQ(vessik::servicetest::FieldNames(logged),
              (std::vector<std::string>{"Host", "User-Agent", "Authorization", "Content-Type",
                                        "Content-Length"}));
    EXPECT_EQ(std::string(logged.body), bytes);
}

TEST_F(SimpleClientTest, FetchSendsNoStoredFieldsFollowsRedirectsAndJoinsAnswerFields) {
    client.SetBearerToken("stored-token");
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::Redirect(3));
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::ExtraHeaders({{"X-Multi", "a"}}));
    NameValueList headers{{"Authorization", "Bearer page"}};
    const auto result =
        client.Fetch(GS::UniString(Url("/v3/hubs")), {}, headers, GS::UniString(), Method::Get);
    const auto requests = cloud->Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& logged : requests) {
        EXPECT_EQ(logged.Header("Authorization").value_or(""), "Bearer page");
        EXPECT_FALSE(logged.Header("Content-Length").has_value());
        EXPECT_TRUE(logged.body.empty());
    }
    EXPECT_NE(result.status, 302);
    bool found = false;
    for (const auto& pair : headers) found = found || pair.first == "X-Multi";
    EXPECT_TRUE(found);

    cloud->ClearRequests();
    NameValueList none;
    client.Fetch(GS::UniString(Url("/v3/x")), {}, none, GS::UniString("{\"a\":\"é\"}", CC_UTF8),
                 Method::Post);
    EXPECT_EQ(std::string(OnlyRequest().body), "{\"a\":\"é\"}");
}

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

TEST_F(SimpleClientTest, TheTokenMayChangeWhileAnotherThreadSends) {
    // One thread keeps changing the stored token while this one sends: every request carries
    // one whole token.
    client.SetBearerToken("first");
    std::atomic<bool> sending{true};
    std::thread changer([&] {
        for (int i = 0; sending; ++i) client.SetBearerToken(i % 2 == 0 ? "second" : "first");
    });
    for (int i = 0; i < 12; ++i)
        client.Request(GS::UniString(Url("/v3/hubs"), CC_UTF8), Method::Get);
    sending = false;
    changer.join();
    const auto requests = cloud->Requests();
    EXPECT_EQ(requests.size(), 12u);
    for (const auto& logged : requests) {
        const std::string field = logged.Header("Authorization").value_or("");
        EXPECT_TRUE(field == "Bearer first" || field == "Bearer second") << field;
    }
}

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

TEST_F(SimpleClientTest, HeaderFieldsWithLineBreaksAreRefusedBeforeSending) {
    client.SetBearerToken("evil\r\nX-Injected: 1");
    EXPECT_THROW(client.Request(GS::UniString(Url("/v3/hubs"), CC_UTF8), Method::Get),
                 GS::IllegalArgumentException);
    NameValueList headers{{"X-Page", "a\nb"}};
    EXPECT_THROW(
        client.Fetch(GS::UniString(Url("/v3/hubs"), CC_UTF8), {}, headers, "", Method::Get),
        GS::IllegalArgumentException);
    EXPECT_EQ(cloud->RequestCount(), 0u);
}

}  // namespace
