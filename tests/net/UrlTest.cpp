/*
 * Table-driven tests of the address helpers: ParseUrl's rules for taking and splitting an absolute
 * address, ResolveReference of redirect locations against one base, SplitHostPort's lenient name
 * and port split, IsHostLabel, and the PercentEncode/PercentDecode pair. Each test walks an array
 * of rows with SCOPED_TRACE naming the row, so a failure points at its input. ResolveReference's
 * results are fed back into ParseUrl, which ties the resolver's output to the parser's rules for
 * what counts as a usable address.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Url/Url.hpp"

namespace {

using mirlec::network::ParseUrl;

// One row per rule of the address reader: what it takes, and how it splits what it takes.
TEST(ParseUrl, TakesAbsoluteAddressesAndRefusesEverythingElse) {
    // Refused rows fill only text and taken; the other fields stay value-initialized and are never
    // compared, because the loop moves on once the parse fails. A port of 0 means no port was
    // written, since a written ":0" is refused.
    struct Row {
        std::string text;
        bool taken;
        std::string scheme, host;
        std::uint16_t port;
        std::string path;
        std::optional<std::string> query, fragment;
    };
    const std::optional<std::string> none;
    const Row rows[] = {
        {"https://a.example/x/y?q=1#top", true, "https", "a.example", 0, "/x/y", "q=1", "top"},
        {"HTTPS://A.example:8443", true, "https", "A.example", 8443, "", none, none},
        {"https://a.example?q", true, "https", "a.example", 0, "", "q", none},
        {"https://a.example/?", true, "https", "a.example", 0, "/", "", none},
        {"https://a.example/p#f?g", true, "https", "a.example", 0, "/p", none, "f?g"},
        {"https://a.example#f/g", true, "https", "a.example", 0, "", none, "f/g"},
        // IPv6 literals only in brackets.
        {"https://[::1]:99/p", true, "https", "::1", 99, "/p", none, none},
        {"https://[fe80::1]", true, "https", "fe80::1", 0, "", none, none},
        {"https://[::1", false},
        {"https://[::1]x/p", false},
        {"https://::1/p", false},
        {"https://[]/p", false},
        // User information is never taken.
        {"https://user@a.example/", false},
        {"https://user:pw@a.example/", false},
        {"https://a.example@b.example/", false},
        // Ports: written means 1 to 65535.
        {"https://a.example:/", false},
        {"https://[::1]:/", false},
        {"https://a.example:0/", false},
        {"https://a.example:65535/", true, "https", "a.example", 65535, "/", none, none},
        {"https://a.example:65536/", false},
        {"https://a.example:99999999999/", false},
        {"https://a.example:+1/", false},
        {"https://a.example:8x/", false},
        {"https://a.example:1:2/", false},
        // Hosts: no percent-encoding, no blanks, controls, backslashes or non-ASCII bytes.
        {"https://a%2eexample/", false},
        {"https://a%00.example/", false},
        {"https://a example/", false},
        {"https://a\\b.example/", false},
        {"https://\xc3\xa9.example/", false},
        {std::string("https://a.exa\0mple/", 19), false},
        {"https://a.example\r\nX: y/", false},
        // Path, query and fragment keep whatever they hold; the request line is not built here.
        {"https://a.example/p\r\nX: y", true, "https", "a.example", 0, "/p\r\nX: y", none, none},
        {std::string("https://a.example/?q=\0", 22), true, "https", "a.example", 0, "/",
         std::string("q=\0", 3), none},
        // Schemes.
        {"http://a.example/", true, "http", "a.example", 0, "/", none, none},
        {"a+b-c.d://h/", true, "a+b-c.d", "h", 0, "/", none, none},
        {"1https://a.example/", false},
        {"ht tps://a.example/", false},
        {"://a.example/", false},
        {"https:/a.example/", false},
        {"https:a.example", false},
        {"https://", false},
        {"https:///p", false},
        {"", false},
        {"not an address", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto url = ParseUrl(row.text);
        // ASSERT ends the whole test at the first row whose acceptance differs, so a parse wrongly
        // refused is never dereferenced below; rows after it go unchecked.
        ASSERT_EQ(url.has_value(), row.taken);
        // Past this point the last check also requires that the authority's length, counted from
        // just after "://", lands exactly where AfterAuthority begins.
        if (!url) continue;
        // The scheme comes back lower-cased ("HTTPS" gives "https") while the host keeps its case
        // ("A.example").
        EXPECT_EQ(url->scheme, row.scheme);
        EXPECT_EQ(url->host, row.host);
        EXPECT_EQ(url->port, row.port);
        EXPECT_EQ(url->path, row.path);
        EXPECT_EQ(url->query, row.query);
        EXPECT_EQ(url->fragment, row.fragment);
        // Nothing after the authority is lost or changed.
        EXPECT_EQ(row.text.substr(row.text.find("://") + 3 + url->authority.size()),
                  url->AfterAuthority());
    }
}

TEST(ResolveReference, TakesARedirectsLocationRelativeToItsAddress) {
    // RFC 3986's own examples (section 5.4) on their base, and what a Location may hold.
    const auto base = mirlec::network::ParseUrl("https://a/b/c/d;p?q");
    // Every row depends on this base, so a refused base ends the test.
    ASSERT_TRUE(base.has_value());
    struct Row {
        const char* reference;
        const char* target;
        bool taken;  // an address ParseUrl takes
    };
    const Row rows[] = {
        {"g:h", "g:h", false},
        {"g", "https://a/b/c/g", true},
        {"./g", "https://a/b/c/g", true},
        // A colon after a "/" is the path's, not a scheme's end: same server.
        {"./g:h", "https://a/b/c/g:h", true},
        {"/files/10:30.pdf", "https://a/files/10:30.pdf", true},
        {"g/", "https://a/b/c/g/", true},
        {"/g", "https://a/g", true},
        {"//g", "https://g", true},
        {"?y", "https://a/b/c/d;p?y", true},
        {"g?y", "https://a/b/c/g?y", true},
        {"#s", "https://a/b/c/d;p?q#s", true},
        {"", "https://a/b/c/d;p?q", true},
        {".", "https://a/b/c/", true},
        {"..", "https://a/b/", true},
        {"../g", "https://a/b/g", true},
        {"../../../g", "https://a/g", true},
        {"/./g", "https://a/g", true},
        {"/../g", "https://a/g", true},
        {"g/../h", "https://a/b/c/h", true},
        {"g;x=1/../y", "https://a/b/c/y", true},
        {"g?y/./x", "https://a/b/c/g?y/./x", true},
        {"g#s/../x", "https://a/b/c/g#s/../x", true},
        {"https:g", "https:g", false},
        {"https://other.example:8443/x/../y?z", "https://other.example:8443/y?z", true},
        {"HTTP://other.example/", "HTTP://other.example/", true},
        // A reference with a scheme is never a path of the base's server, taken or not.
        {"https://user:pw@a/e", "https://user:pw@a/e", false},
        {"https://a:99999/", "https://a:99999/", false},
        {"javascript:alert(1)", "javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", "data:text/html,<b>x</b>", false},
        {"mailto:x", "mailto:x", false},
        {"//user@evil.example/", "https://user@evil.example/", false},
        {"// /x", "https:// /x", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reference);
        // ResolveReference returns text even for targets ParseUrl refuses; the second check tells
        // which results are usable addresses.
        const std::string target = mirlec::network::ResolveReference(*base, row.reference);
        EXPECT_EQ(target, row.target);
        EXPECT_EQ(mirlec::network::ParseUrl(target).has_value(), row.taken);
    }
}

// The port defaults to "443" only when no port separator is found. "host:" yields an empty port
// rather than the default, and malformed brackets such as "[::1" fall back to the whole text as
// the name.
TEST(SplitHostPort, SplitsNameAndPortLeniently) {
    struct Row {
        const char* text;
        const char* name;
        const char* port;
    };
    // "[::1]x" keeps the bracketed name and the default port, ignoring what follows the bracket.
    // "a:b:c", with more than one colon, is taken whole as a name.
    const Row rows[] = {
        {"api.example.com", "api.example.com", "443"},
        {"127.0.0.1:8443", "127.0.0.1", "8443"},
        {"localhost:1", "localhost", "1"},
        {"host:", "host", ""},
        {"[::1]:99", "::1", "99"},
        {"[::1]", "::1", "443"},
        {"[::1]x", "::1", "443"},
        {"[::1", "[::1", "443"},
        {"::1", "::1", "443"},
        {"a:b:c", "a:b:c", "443"},
        {"", "", "443"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto split = mirlec::network::SplitHostPort(row.text);
        EXPECT_EQ(split.name, row.name);
        EXPECT_EQ(split.port, row.port);
    }
}

// The longest accepted label has 26+26+11 = 63 letters, and the same text with one more letter
// (64) is refused. A hyphen is allowed inside a label but not at either end.
TEST(HostLabel, OneDnsLabelOnly) {
    for (const char* label :
         {"a", "hub-1", "H0", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk"})
        EXPECT_TRUE(mirlec::network::IsHostLabel(label)) << label;
    for (const char* label : {"", "-a", "a-", "a.b", "a b", "a:1", "a/b", "a@b", "\xc3\xa9",
                              "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijkl"})
        EXPECT_FALSE(mirlec::network::IsHostLabel(label)) << label;
}

// Only letters, digits and "-._~" pass through; every other byte becomes '%' and two upper-case
// hex digits.
TEST(PercentCoding, OnlyUnreservedBytesStayAndDecodingUndoesEncoding) {
    EXPECT_EQ(mirlec::network::PercentEncode("aZ09-._~"), "aZ09-._~");
    // An explicit length of 12 is needed so that the NUL and the 0xFF byte after it reach the
    // encoder.
    EXPECT_EQ(mirlec::network::PercentEncode(std::string("a b/?#%+\r\n\0\xff", 12)),
              "a%20b%2F%3F%23%25%2B%0D%0A%00%FF");
    std::string every;
    // All 256 byte values, NUL and high bytes included, must survive encoding and then decoding
    // unchanged.
    for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
    EXPECT_EQ(mirlec::network::PercentDecode(mirlec::network::PercentEncode(every)), every);
    // A '%' not followed by two hex digits is kept literally, so the incomplete "%4" at the end
    // stays as written.
    EXPECT_EQ(mirlec::network::PercentDecode("%41%4"), "A%4");
}

}  // namespace
