/*
 * Tests ParseMultipart, MultipartBoundary and LoggedRequest's query and part access against table
 * cases. Each case pairs a raw body with the parts it should yield, or with nothing when the body
 * must be refused. The boundary is passed separately. The second test reuses case 1 to require a
 * refusal for every prefix cut before the closing delimiter. It also runs every single-byte patch,
 * only to see that the parser returns.
 */
#include <gtest/gtest.h>

#include "LoggedRequest.hpp"
#include "Multipart.hpp"

namespace vessik::cloud {
namespace {

const std::string kBoundary = "-----------------------------28947758029299";
const std::string kDelimiter = "--" + kBoundary;
// The closing delimiter includes the CRLF before it, so that CRLF never ends up in the last part's
// body.
const std::string kClosing = "\r\n" + kDelimiter + "--\r\n";

struct PartWant {
    std::vector<HeaderField> headers;
    std::string name;
    std::optional<std::string> filename;
    std::string body;
};

struct Case {
    const char* what;
    std::string body;
    std::optional<std::vector<PartWant>> want;  // nothing: the body must be refused
};

std::vector<Case> Cases() {
    const std::string json = R"({"ViewType":"ThreeD"})";
    // The length 14 keeps the embedded NULs, which the char-pointer constructor would stop at. The
    // CRLF and -- inside force the parser to look for the whole delimiter, not for a line end or
    // dashes.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\r\n--", 14);
    return {
        {"one JSON part, Content-Type before Content-Disposition",
         kDelimiter +
             "\r\nContent-Type: application/json\r\n"
             "Content-Disposition: form-data; name=\"viewpointInput\"\r\n\r\n" +
             json + kClosing,
         std::vector<PartWant>{{{{"Content-Type", "application/json"},
                                 {"Content-Disposition", "form-data; name=\"viewpointInput\""}},
                                "viewpointInput",
                                std::nullopt,
                                json}}},
        {"JSON part and binary image with line ends and dashes inside",
         kDelimiter +
             "\r\nContent-Type: application/json\r\n"
             "Content-Disposition: form-data; name=\"viewpointInput\"\r\n\r\n" +
             json + "\r\n" + kDelimiter +
             "\r\nContent-Disposition: form-data; name=\"viewpoint.png\"; "
             "filename=\"viewpoint.png\"\r\nContent-Type: image/png\r\n\r\n" +
             png + kClosing,
         std::vector<PartWant>{{{{"Content-Type", "application/json"},
                                 {"Content-Disposition", "form-data; name=\"viewpointInput\""}},
                                "viewpointInput",
                                std::nullopt,
                                json},
                               {{{"Content-Disposition",
                                  "form-data; name=\"viewpoint.png\"; filename=\"viewpoint.png\""},
                                 {"Content-Type", "image/png"}},
                                "viewpoint.png",
                                "viewpoint.png",
                                png}}},
        {"a line end before the first delimiter, name with a quote inside",
         "\r\n" + kDelimiter +
             "\r\nContent-Disposition: form-data; name=\"a\"b.txt\"\r\n"
             "Content-Type: text/plain\r\n\r\nhello" +
             kClosing,
         std::vector<PartWant>{{{{"Content-Disposition", "form-data; name=\"a\"b.txt\""},
                                 {"Content-Type", "text/plain"}},
                                "a\"b.txt",
                                std::nullopt,
                                "hello"}}},
        {"preamble, empty part body, epilogue",
         "ignored preamble\r\n" + kDelimiter +
             "\r\nContent-Disposition: form-data; name=\"empty\"\r\n\r\n" + kClosing + "epilogue",
         std::vector<PartWant>{
             {{{"Content-Disposition", "form-data; name=\"empty\""}}, "empty", std::nullopt, ""}}},
        {"no closing delimiter",
         kDelimiter + "\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\nbody", std::nullopt},
        {"header line without a colon", kDelimiter + "\r\nnot a header\r\n\r\nbody" + kClosing,
         std::nullopt},
        {"no delimiter at all", "just some bytes", std::nullopt},
        {"empty body", "", std::nullopt},
    };
}

TEST(Multipart, SplitsPartsKeepingHeaderOrderAndBytes) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        // Parts are compared field by field: headers in their sent order, then name, the optional
        // filename and the body bytes.
        const auto parts = ParseMultipart(c.body, kBoundary);
        ASSERT_EQ(parts.has_value(), c.want.has_value());
        if (!parts) continue;
        ASSERT_EQ(parts->size(), c.want->size());
        for (std::size_t i = 0; i < parts->size(); ++i) {
            EXPECT_EQ((*parts)[i].headers, (*c.want)[i].headers);
            EXPECT_EQ((*parts)[i].name, (*c.want)[i].name);
            EXPECT_EQ((*parts)[i].filename, (*c.want)[i].filename);
            // The body is copied into a std::string so that it compares with the expected string.
            EXPECT_EQ(std::string((*parts)[i].body), (*c.want)[i].body);
        }
    }
}

TEST(Multipart, SurvivesEveryTruncationAndBytePatch) {
    const std::string body = Cases()[1].body;
    for (std::size_t n = 0; n <= body.size(); ++n) {
        const auto parts = ParseMultipart(std::string_view(body).substr(0, n), kBoundary);
        // Cases()[1] ends in "--\r\n". Prefixes shorter than size-2 lack the closing "--" and must
        // be refused; the last two lengths, with or without the final CRLF, are left unchecked.
        if (n < body.size() - 2) {
            EXPECT_FALSE(parts.has_value()) << n;  // closing cut off
        }
    }
    for (std::size_t i = 0; i < body.size(); ++i) {
        // The result is discarded; the loop only requires that each patched body parses to some
        // result without a crash.
        for (const char c : {'\0', '\r', '\n', '-', '"', ';'}) {
            std::string patched = body;
            patched[i] = c;
            (void)ParseMultipart(patched, kBoundary);
        }
    }
}

TEST(Multipart, BoundaryComesFromTheContentType) {
    struct Row {
        const char* contentType;
        std::optional<std::string> boundary;
    };
    // The type and subtype match without regard to case, earlier parameters are skipped and a
    // quoted boundary loses its quotes. Only multipart/form-data with a boundary yields one.
    const Row rows[] = {
        {"multipart/form-data; boundary=-----------------------------28947758029299",
         "-----------------------------28947758029299"},
        {"Multipart/Form-Data; charset=utf-8; boundary=\"a b\"", "a b"},
        {"multipart/mixed; boundary=x", std::nullopt},
        {"multipart/form-data", std::nullopt},
        {"application/json", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MultipartBoundary(row.contentType), row.boundary) << row.contentType;
}

TEST(LoggedRequest, ParsesTargetQueryAndMultipartOnce) {
    const std::string body = Cases()[1].body;
    // x appears twice, so QueryParamAll returns both values in order. Both + and %20 decode to a
    // space.
    const LoggedRequest request =
        MakeLoggedRequest("POST", "/a/b?x=1&y=two%20words&x=3&plus=a+b",
                          {{"Content-Type", "multipart/form-data; boundary=" + kBoundary}}, body);
    EXPECT_EQ(request.path, "/a/b");
    EXPECT_EQ(request.QueryParam("y"), "two words");
    EXPECT_EQ(request.QueryParam("plus"), "a b");
    EXPECT_EQ(request.QueryParamAll("x"), (std::vector<std::string>{"1", "3"}));
    EXPECT_FALSE(request.QueryParam("z").has_value());
    ASSERT_TRUE(request.multipartOk);
    ASSERT_NE(request.Part("viewpoint.png"), nullptr);

    // A copy outlives the original and still sees the part bytes.
    LoggedRequest copy;
    {
        // original is destroyed before the checks, so parts seen through copy must point into
        // copy's own body.
        const LoggedRequest original = request;
        copy = original;
    }
    EXPECT_EQ(std::string(copy.Part("viewpointInput")->body), R"({"ViewType":"ThreeD"})");
    EXPECT_EQ(copy.body, body);
}

}  // namespace
}  // namespace vessik::cloud
