// The cloud's clock keeps 64-bit seconds: set just before 2038-01-19T03:14:07Z (the last second a
// signed 32-bit count holds) and past it, the dates it writes run on without a wrap, and "an hour
// from now" does not overflow.

#include <cstdint>
#include <string>

#include "CloudClock.hpp"
#include "CloudTestSupport.hpp"

namespace vessik::cloud {
namespace {

constexpr std::int64_t LastOf32Bits = 2147483647;  // 2038-01-19T03:14:07Z
// A generous bound on the seconds a test step takes: the clock runs on while the test does.
constexpr std::int64_t StepBound = 600;

// The bytes of base64url text without padding.
std::string Base64UrlDecode(std::string_view text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        bits = (bits << 6) | static_cast<std::uint32_t>(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

class CloudClockTest : public ServiceTest {
protected:
    CloudClockTest() { cloud_.SetOAuthClient({"client-1", "", "http://127.0.0.1:6465"}); }

    static std::int64_t Number(const std::string& json, const char* pointer) {
        return std::stoll(At(json, pointer));
    }
    static std::string Text(const std::string& json, const char* pointer) {
        const std::string quoted = At(json, pointer);
        return quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : quoted;
    }

    // The claims of an ID token the provider issues now (a refresh).
    std::string IdTokenClaims() {
        const std::string form = "grant_type=refresh_token&client_id=client-1&refresh_token=" +
                                 cloud_.MintTokens().refreshToken;
        const CloudResponse answer =
            cloud_.Call("POST", "/connect/token",
                        {{"Content-Type", "application/x-www-form-urlencoded"}}, form);
        EXPECT_EQ(answer.status, 200) << answer.body;
        const std::string token = Text(answer.body, "/id_token");
        const std::size_t first = token.find('.');
        const std::size_t second = token.find('.', first + 1);
        return Base64UrlDecode(token.substr(first + 1, second - first - 1));
    }
};

TEST_F(CloudClockTest, DatesRunOnPastTheLastSecondOf32Bits) {
    struct Case {
        std::int64_t start;
        const char* iso;  // of `start`
    };
    const Case cases[] = {
        {LastOf32Bits - 1, "2038-01-19T03:14:06Z"},
        {LastOf32Bits + 1, "2038-01-19T03:14:08Z"},
        {4102444800, "2100-01-01T00:00:00Z"},
    };
    const std::string attachment =
        MultipartBody({{{{"Content-Disposition", R"(form-data; name="a.txt")"}}, "text"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iso);
        EXPECT_EQ(CloudClock::Iso(c.start), c.iso);
        cloud_.SetClock(c.start);

        const CloudResponse uploaded =
            Upload("POST", kProject + "/Issues/1002/Attachments", attachment);
        ASSERT_EQ(uploaded.status, 201) << uploaded.body;
        const std::int64_t date = Number(uploaded.body, "/Date");
        EXPECT_GE(date, c.start);
        EXPECT_LT(date, c.start + StepBound);
        EXPECT_EQ(Number(uploaded.body, "/UrlExpirationDate"), date + 3600);

        // Dates written as text, in ISO 8601 form, order as the instants they name.
        const CloudResponse comment =
            Call("POST", kProject + "/Issues/1002/Comments", R"({"Comment":"now"})");
        ASSERT_EQ(comment.status, 201) << comment.body;
        const std::string written = Text(comment.body, "/CreationDate");
        EXPECT_GE(written, c.iso);
        EXPECT_LT(written, CloudClock::Iso(c.start + StepBound));

        const std::string claims = IdTokenClaims();
        const std::int64_t issued = Number(claims, "/iat");
        EXPECT_GE(issued, c.start);
        EXPECT_LT(issued, c.start + StepBound);
        EXPECT_EQ(Number(claims, "/exp"), issued + 3600);
    }
}

}  // namespace
}  // namespace vessik::cloud
