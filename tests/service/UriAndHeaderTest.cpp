/*
 * Checks the pieces a request is built from: the URI class splits absolute addresses, escapes
 * targets and query values, and resolves redirect references; the header field collection keeps
 * fields in add order and refuses text that could split a message; the method table gives each id
 * its wire name. Each test builds its own objects, so no state passes between them and the order
 * of tests does not matter.
 */
#include <gtest/gtest.h>

#include "GSRoot/GSException.hpp"
#include "HTTP/MessageHeader/HeaderField.hpp"
#include "HTTP/MessageHeader/Method.hpp"
#include "InputOutput/URI.hpp"

namespace {

using IO::URI::URI;

TEST(Uri, SplitsAbsoluteAddresses) {
    struct Row {
        const char* text;
        bool valid;
        const char* scheme;
        const char* host;
        UInt16 port;
        const char* target;
    };
    // A port of 0 means the text names none. Targets show the escaping: blank, quote, < and >
    // become %20, %22, %3C and %3E, and CR LF in the query becomes %0D%0A, so it cannot start a
    // header line. The fragment is dropped, the scheme is lower-cased and IPv6 brackets leave the
    // host. Ports 0, 65536 and "12x", a user part, an empty host and CR LF in the host all make
    // the address invalid.
    const Row rows[] = {
        {"https://api.example.com/v3/hubs", true, "https", "api.example.com", 0, "/v3/hubs"},
        {"HTTPS://127.0.0.1:8443/a?b=c", true, "https", "127.0.0.1", 8443, "/a?b=c"},
        {"https://localhost:1", true, "https", "localhost", 1, "/"},
        {"https://[::1]:9/x", true, "https", "::1", 9, "/x"},
        {"https://h/a b\"<>", true, "https", "h", 0, "/a%20b%22%3C%3E"},
        {"https://h/p?q=\r\nX: y", true, "https", "h", 0, "/p?q=%0D%0AX:%20y"},
        {"https://h/p#frag", true, "https", "h", 0, "/p"},
        {"https://h:0/", false, "https", "h", 0, "/"},
        {"https://h:65536/", false, "https", "h", 0, "/"},
        {"https://h:12x/", false, "https", "h", 0, "/"},
        {"https://user@h/", false, "https", "", 0, "/"},
        {"https:///path", false, "https", "", 0, "/path"},
        {"no address", false, "", "", 0, "/no%20address"},
        {"https://h\r\nX/", false, "https", "h\r\nX", 0, "/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const URI uri{GS::UniString(row.text, CC_UTF8)};
        EXPECT_EQ(uri.IsValid(), row.valid);
        // For an invalid row only IsValid is checked; its other columns are never compared.
        if (!row.valid) continue;
        EXPECT_EQ(uri.GetScheme(), row.scheme);
        EXPECT_EQ(uri.GetHost(), row.host);
        EXPECT_EQ(uri.GetPort(), row.port);
        EXPECT_EQ(uri.GetRequestTarget(), row.target);
    }
}

TEST(Uri, QueryParametersAreEscapedAndKeepAnExistingQuery) {
    URI uri{GS::UniString("https://h/Issues?additionalIncludes=Viewpoints,ClashGroup")};
    // The existing query keeps its comma unescaped, while the new value is escaped: & becomes %26,
    // = becomes %3D, / becomes %2F, and é is written as its UTF-8 bytes %C3%A9.
    uri.AddQueryParameterValue("filters.term", GS::UniString("a b&c=d/é", CC_UTF8));
    // An empty value still writes its name and "=", giving "&sort=".
    uri.AddQueryParameterValue("sort", "");
    EXPECT_EQ(uri.GetRequestTarget(),
              "/Issues?additionalIncludes=Viewpoints,ClashGroup&filters.term=a%20b%26c%3Dd%2F%C3%A9"
              "&sort=");

    URI bare{GS::UniString("https://h/x")};
    // With no existing query, the first parameter is joined with "?" rather than "&".
    bare.AddQueryParameterValue("k", "v");
    EXPECT_EQ(bare.ToString(), "https://h/x?k=v");
}

TEST(Uri, ResolvesRedirectLocations) {
    // Relative references replace the last path segment: "d" gives /a/b/d and "../d" gives /a/d.
    // The base's query never carries over. A reference starting "//" keeps only the base's scheme.
    const URI base{GS::UniString("https://h:8443/a/b/c?q=1")};
    struct Row {
        const char* reference;
        const char* expected;
    };
    const Row rows[] = {
        {"https://other/x", "https://other/x"},
        {"/root?z=2", "https://h:8443/root?z=2"},
        {"d", "https://h:8443/a/b/d"},
        {"../d", "https://h:8443/a/d"},
        {"//elsewhere:9/p", "https://elsewhere:9/p"},
        {"http://plain/", "http://plain/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reference);
        EXPECT_EQ(base.Resolve(row.reference).ToString(), row.expected);
    }
}

TEST(HeaderFields, KeepAddOrderAndRefuseInjection) {
    // Names keep the case they were added with.
    HTTP::MessageHeader::HeaderFieldCollection fields;
    fields.Add("B", "1");
    fields.Add("a", "2");
    fields.Add("b", "3");
    GS::Array<HTTP::MessageHeader::HeaderField> list;
    fields.GetHeaderFields(list);
    ASSERT_EQ(list.GetSize(), 3u);
    EXPECT_EQ(list[0].GetName(), "B");
    EXPECT_EQ(list[1].GetName(), "a");
    EXPECT_EQ(list[2].GetName(), "b");
    GS::UniString value;
    // The lookup ignores case, so "b" matches both "B" and "b", and their values are joined by the
    // given separator in add order: "1,3".
    ASSERT_TRUE(fields.GetHeaderValue("b", ',', value));
    EXPECT_EQ(value, "1,3");
    EXPECT_FALSE(fields.GetHeaderValue("missing", ',', value));

    const char* badValues[] = {"a\r\nX-Injected: 1", "a\nb", "a\rb"};
    for (const char* bad : badValues) {
        EXPECT_THROW(fields.Add("X", bad), GS::IllegalArgumentException) << bad;
    }
    EXPECT_THROW(fields.Add("X", GS::UniString(std::string("a\0b", 3), CC_UTF8)),
                 GS::IllegalArgumentException);
    const char* badNames[] = {"", "Bad Name", "X:Y", "X\r\n"};
    for (const char* bad : badNames) {
        EXPECT_THROW(fields.Add(bad, "v"), GS::IllegalArgumentException) << bad;
    }
    // A refused Add leaves the collection as it was, so three fields remain after all eight
    // refusals.
    EXPECT_EQ(fields.GetSize(), 3u);
}

TEST(Methods, EveryIdHasItsWireName) {
    using namespace HTTP::MessageHeader;
    const char* names[] = {"DELETE",   "GET",       "HEAD",   "POST",   "PUT",   "CONNECT",
                           "OPTIONS",  "TRACE",     "COPY",   "LOCK",   "MKCOL", "MOVE",
                           "PROPFIND", "PROPPATCH", "UNLOCK", "UNKNOWN"};
    // Each id indexes the names array directly, so the array's order must follow the ids from 0 to
    // 15.
    for (Int32 id = 0; id <= 15; ++id) {
        EXPECT_STREQ(Method::ToString(static_cast<Method::Id>(id)), names[id]);
    }
}

}  // namespace
