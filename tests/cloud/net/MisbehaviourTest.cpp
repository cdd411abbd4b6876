// Every misbehaviour, over real TLS.

#include <thread>

#include "NetFixture.hpp"
#include "Testing/detail/TimeScale.hpp"

namespace vessik::cloud::testing {
namespace {

using Misbehaving = NetTest;

TEST_F(Misbehaving, StatusAppliesAsManyTimesAsAsked) {
    struct Row {
        int times;
        std::vector<int> statuses;
    };
    // Each row gives how many times the 503 applies and the statuses three requests should get;
    // kAlways keeps it on every request.
    const Row rows[] = {{1, {503, 200, 200}}, {2, {503, 503, 200}}, {kAlways, {503, 503, 503}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.times);
        // Rules and logged requests from the previous row are cleared so they cannot affect this
        // row's counts.
        server_.ClearMisbehaviours();
        server_.ClearRequests();
        server_.Misbehave({"GET", "/v3/hubs"},
                          Misbehaviour::WithStatus(503, R"({"Message":"down"})"), row.times);
        for (const int status : row.statuses) {
            const WireResponse response = Send("GET", "/v3/hubs", Bearer());
            EXPECT_EQ(response.status, status);
            if (status == 503) {
                EXPECT_EQ(response.body, R"({"Message":"down"})");
            }
        }
        const auto log = server_.Requests();
        ASSERT_EQ(log.size(), row.statuses.size());
        for (std::size_t i = 0; i < log.size(); ++i)
            EXPECT_EQ(log[i].misbehaviour, row.statuses[i] == 503 ? "status" : "");
    }
}

TEST_F(Misbehaving, RulesMatchByMethodPrefixOrPredicate) {
    // "/pages/" works as a prefix, so it matches "/pages/a", and only for POST.
    server_.Misbehave({"POST", "/pages/"}, Misbehaviour::WithStatus(500), kAlways);
    RouteMatch flagged;
    // The predicate matches any request that carries an X-Fail header, whatever its method or
    // path.
    flagged.predicate = [](const LoggedRequest& r) { return r.Header("X-Fail").has_value(); };
    server_.Misbehave(flagged, Misbehaviour::WithStatus(418), kAlways);
    EXPECT_EQ(Send("GET", "/pages/a").status, 200);
    EXPECT_EQ(Send("POST", "/pages/a", {}, "x").status, 500);
    EXPECT_EQ(Send("GET", "/pages/a", {{"X-Fail", "yes"}}).status, 418);
    // Both rules match this request; the one registered first decides the answer.
    EXPECT_EQ(Send("POST", "/pages/a", {{"X-Fail", "yes"}}, "x").status, 500);  // first rule wins
}

TEST_F(Misbehaving, DropClosesWithoutAnswer) {
    server_.Misbehave({"GET", "/v3/hubs"}, Misbehaviour::Drop());
    WireResponse response;
    const auto ec =
        Fetch(server_.Port(), ClientOptions(), "GET", "/v3/hubs", Bearer(), {}, response);
    EXPECT_TRUE(ec);
    EXPECT_NE(ec, boost::beast::error::timeout);
    EXPECT_EQ(server_.Requests().at(0).misbehaviour, "drop");
    EXPECT_EQ(Send("GET", "/v3/hubs", Bearer()).status, 200);  // once only
}

TEST_F(Misbehaving, StallHoldsTheAnswerUntilReleasedOrStopped) {
    // With kAlways every matching request is held, not just the first.
    server_.Misbehave({"GET", "/v3/hubs"}, Misbehaviour::Stall(), kAlways);

    // A client with a short time-out for the answer gives up.
    TlsTestClient impatient(server_.Port(), ClientOptions());
    // Connect returns an error code, so false means it connected.
    ASSERT_FALSE(impatient.Connect());
    impatient.SetTimeout(300ms);
    WireResponse response;
    EXPECT_EQ(impatient.Exchange("GET", "/v3/hubs", Bearer(), {}, response),
              boost::beast::error::timeout);
    // The server must record the stall before it is released; the release frees the answer this
    // client has already given up on.
    ASSERT_TRUE(server_.WaitForStalled(1, vhost::testing::Scaled(10s)));
    server_.ReleaseStalls();

    // A patient one gets the normal answer once released.
    WireResponse released;
    boost::system::error_code releasedError;
    std::thread patient([&] {
        releasedError =
            Fetch(server_.Port(), ClientOptions(), "GET", "/v3/hubs", Bearer(), {}, released);
    });
    // Waits for the second request to arrive and be held, so the release below frees the patient
    // client and not an empty set.
    ASSERT_TRUE(server_.WaitForRequests(2, vhost::testing::Scaled(10s)));
    ASSERT_TRUE(server_.WaitForStalled(1, vhost::testing::Scaled(10s)));
    server_.ReleaseStalls();
    patient.join();
    EXPECT_FALSE(releasedError) << releasedError.message();
    EXPECT_EQ(released.status, 200);
    EXPECT_EQ(At(released.body, "/0/Id"), "hub-north");

    // Stopping the server ends a stall with a closed connection.
    boost::system::error_code stoppedError;
    std::thread cut([&] {
        WireResponse ignored;
        stoppedError =
            Fetch(server_.Port(), ClientOptions(), "GET", "/v3/hubs", Bearer(), {}, ignored);
    });
    // Waits for the third request to arrive and be held, so Stop ends a live stall.
    ASSERT_TRUE(server_.WaitForRequests(3, vhost::testing::Scaled(10s)));
    ASSERT_TRUE(server_.WaitForStalled(1, vhost::testing::Scaled(10s)));
    server_.Stop();
    cut.join();
    EXPECT_TRUE(stoppedError);
    EXPECT_NE(stoppedError, boost::beast::error::timeout);
    // Stopping leaves no stalled answer behind.
    EXPECT_EQ(server_.StalledCount(), 0u);
}

TEST_F(Misbehaving, HugeBodyIsSentInFull) {
    // (8 << 20) + 1 is 8388609 bytes; the rule applies twice, to both fetches below.
    constexpr std::uint64_t kSize = (8u << 20) + 1;  // one byte past a common client limit
    server_.Misbehave({"GET", "/files/"}, Misbehaviour::HugeBody(kSize), 2);
    WireResponse response;
    EXPECT_EQ(Fetch(server_.Port(), ClientOptions(), "GET", "/files/big.bin", {}, {}, response),
              boost::beast::http::error::body_limit);

    TlsTestClient::Options roomy = ClientOptions();
    // 16 MiB is room enough, so the full 8388609-byte body arrives.
    roomy.bodyLimit = 16u << 20;
    ASSERT_FALSE(Fetch(server_.Port(), roomy, "GET", "/files/big.bin", {}, {}, response));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body.size(), kSize);
    EXPECT_EQ(response.Header("Content-Type"), "application/octet-stream");
}

TEST_F(Misbehaving, ChunkedAnswerCarriesTheNormalBody) {
    // The plain answer is read before the rule is added, so the chunked body can be compared with
    // it.
    const std::string normal = Send("GET", kProject, Bearer()).body;
    server_.Misbehave({"GET", kProject}, Misbehaviour::Chunked(5));
    const WireResponse chunked = Send("GET", kProject, Bearer());
    EXPECT_EQ(chunked.status, 200);
    EXPECT_EQ(chunked.Header("Transfer-Encoding"), "chunked");
    EXPECT_FALSE(chunked.Header("Content-Length").has_value());
    EXPECT_EQ(chunked.body, normal);
}

TEST_F(Misbehaving, RedirectChainsLeadToTheFinalRoute) {
    struct Row {
        const char* method;
        std::string target;
        int status;
        int hops;
        std::string finalTarget;
        int finalStatus;
    };
    // An empty final target means the chain ends back at the original route; the 307 row checks
    // that POST keeps its method and body.
    const Row rows[] = {
        {"GET", "/v3/hubs", 302, 3, "", 200},
        {"GET", "/pages/old", 302, 1, "/pages/new", 200},
        {"POST", kProject + "/Issues/1001/Comments", 307, 2, "", 201},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        server_.ClearRequests();
        server_.Misbehave({row.method, row.target},
                          Misbehaviour::Redirect(row.hops, row.finalTarget, row.status));
        const std::string body = row.method == std::string("POST") ? R"({"Comment":"moved"})" : "";
        std::vector<HeaderField> headers = Bearer();
        if (!body.empty()) headers.push_back({"Content-Type", "application/json"});

        // Follow like a client that keeps method and body.
        std::string target = row.target;
        int redirects = 0;
        WireResponse response;
        for (;;) {
            response = Send(row.method, target, headers, body);
            // Any answer other than the row's redirect status ends the chain.
            if (response.status != row.status) break;
            // A cap of 10 keeps a chain that never ends from looping forever.
            ASSERT_LT(++redirects, 10);
            const auto location = response.Header("Location");
            ASSERT_TRUE(location.has_value());
            EXPECT_TRUE(location->starts_with(server_.BaseUrl())) << *location;
            target = TargetOf(*location);
        }
        EXPECT_EQ(redirects, row.hops);
        EXPECT_EQ(response.status, row.finalStatus);
        const auto log = server_.Requests();
        // Each hop adds one request to the final one: 3 hops give 4 logged requests.
        ASSERT_EQ(log.size(), static_cast<std::size_t>(row.hops + 1));
        EXPECT_EQ(log.front().misbehaviour, "redirect");
        EXPECT_EQ(log.back().target, row.finalTarget.empty() ? row.target : row.finalTarget);
        EXPECT_EQ(log.back().method, row.method);
    }
}

TEST_F(Misbehaving, ExtraHeadersReplaceOrRemoveFields) {
    const std::string issues = kProject + "/Issues?additionalIncludes=Viewpoints,ClashGroup";
    // Two rules on the same route, each applied once: the first answer gets the replaced headers,
    // the second loses x-pagination, and the third is normal.
    server_.Misbehave(
        {"GET", kProject + "/Issues"},
        Misbehaviour::ExtraHeaders({{"X-Pagination", R"({"TotalCount":99})"}, {"X-Extra", "1"}}));
    server_.Misbehave({"GET", kProject + "/Issues"},
                      Misbehaviour::ExtraHeaders({}, {"x-pagination"}));

    const WireResponse replaced = Send("GET", issues, Bearer());
    EXPECT_EQ(replaced.status, 200);
    int paginationFields = 0;
    // Names are compared case-insensitively, so a replaced field that had been added alongside the
    // original would be counted twice.
    for (const HeaderField& field : replaced.headers)
        if (boost::beast::iequals(field.name, "x-pagination")) {
            ++paginationFields;
            EXPECT_EQ(field.name, "X-Pagination");
            EXPECT_EQ(field.value, R"({"TotalCount":99})");
        }
    EXPECT_EQ(paginationFields, 1);
    EXPECT_EQ(replaced.Header("X-Extra"), "1");

    const WireResponse removed = Send("GET", issues, Bearer());
    EXPECT_EQ(removed.status, 200);
    EXPECT_FALSE(removed.Header("x-pagination").has_value());
    // The third answer has the normal header again, which shows that each rule was used once.
    EXPECT_TRUE(Send("GET", issues, Bearer()).Header("x-pagination").has_value());
}

}  // namespace
}  // namespace vessik::cloud::testing
