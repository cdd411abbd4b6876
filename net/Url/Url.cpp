/*
 * Parses and rewrites address text and keeps no shared state. ParseUrl cuts off the scheme,
 * fragment, query and path, then checks the authority through SplitAuthority, IsHostText and
 * PortNumber. ResolveReference splits a reference with SplitReference and rebuilds its path with
 * RemoveDotSegments. HidePassword reads a copy cleaned as a browser would clean it, finds the
 * authority with FindAuthority and edits the original bytes.
 */
#include "Url/Url.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace mirlec::network {

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsUnreserved(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

int HexDigitValue(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A letter comes first, then letters, digits, '+', '-' or '.': "svn+ssh" passes and "1http" fails.
bool IsScheme(std::string_view scheme) {
    if (scheme.empty() || !IsAsciiLetter(scheme.front())) return false;
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

// A name that can stand for a host: no blanks, controls or non-ASCII bytes, nothing that would
// end or escape the host part, and no percent-encoding.
bool IsHostText(std::string_view host) {
    // Read as unsigned, bytes above 0x7F count as large rather than negative; c <= 0x20 takes the
    // space and all controls.
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c >= 0x7F || ch == '/' || ch == '\\' || ch == '%';
    });
}

// from_chars takes no sign or blank, and the end check refuses "80a"; "", "0" and "65536" fail as
// well.
std::optional<std::uint16_t> PortNumber(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::string Lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Where a browser reads the authority of `text` to begin, and whether "\" ends it as "/" does.
struct AuthorityStart {
    std::size_t at;
    bool backslashIsSlash;
};

std::optional<AuthorityStart> FindAuthority(std::string_view text) {
    const auto slashesEnd = [text](std::size_t from) {
        return std::min(text.find_first_not_of("/\\", from), text.size());
    };
    const std::size_t colon = text.find(':');
    // Text before the first ':' that is not a scheme, as in "//host:80", means the text has no
    // scheme.
    if (colon == std::string_view::npos || !IsScheme(text.substr(0, colon))) {
        // No scheme: taken relative to an https address, so "\\" starts an authority as "//".
        const std::size_t start = slashesEnd(0);
        // Fewer than two leading slashes give no authority; "\\host" starts one at 2.
        if (start < 2) return std::nullopt;
        return AuthorityStart{start, true};
    }
    const std::string scheme = Lowered(text.substr(0, colon));
    for (const char* special : {"http", "https", "ws", "wss", "ftp", "file"}) {
        // Any number of slashes is taken, even none: "http:host" starts at 5 and "https:/\host" at
        // 8.
        if (scheme == special) return AuthorityStart{slashesEnd(colon + 1), true};
    }
    if (text.substr(colon + 1, 2) == "//") return AuthorityStart{colon + 3, false};
    return std::nullopt;
}

}  // namespace

// "[::1]:8080" gives "::1" and port "8080"; "[::1]x" is not well formed, and neither is an
// unclosed "[::1", which is kept whole.
Authority SplitAuthority(std::string_view text) {
    Authority split;
    split.host = std::string(text);
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return split;
        split.host = std::string(text.substr(1, close - 1));
        split.bracketed = true;
        const std::string_view after = text.substr(close + 1);
        // An empty port, as in "[::1]:", is kept as empty text, not as none.
        if (!after.empty() && after.front() == ':') split.port = std::string(after.substr(1));
        split.wellFormed = after.empty() || after.front() == ':';
        return split;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        split.wellFormed = true;
    } else if (text.find(':', colon + 1) == std::string_view::npos) {
        split.host = std::string(text.substr(0, colon));
        split.port = std::string(text.substr(colon + 1));
        split.wellFormed = true;
    }
    // Several colons: a bare IPv6 address, kept whole without a port.
    return split;
}

// "[::1]:8443" gives "::1" and "8443"; a port that is written but empty stays empty, because
// value_or fills only a missing one.
HostAndPort SplitHostPort(std::string_view hostText) {
    Authority split = SplitAuthority(hostText);
    return HostAndPort{std::move(split.host), split.port.value_or("443")};
}

// A query that is present but empty still gets its mark: path "/a" with query "" gives "/a?".
std::string Url::AfterAuthority() const {
    std::string rest = path;
    if (query) rest += "?" + *query;
    if (fragment) rest += "#" + *fragment;
    return rest;
}

namespace {

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string_view path) {
    std::string out;
    // Traced on "/a/b/../c/./d": "/a" and "/b" are copied, "/../" drops "/b", "/c" is copied,
    // "/./" is skipped and "/d" is copied, giving "/a/c/d".
    while (!path.empty()) {
        if (path.starts_with("../")) {
            path.remove_prefix(3);
        } else if (path.starts_with("./")) {
            path.remove_prefix(2);
        } else if (path.starts_with("/./")) {
            path.remove_prefix(2);
        } else if (path == "/.") {
            path = "/";
        } else if (path.starts_with("/../") || path == "/..") {
            // Exactly "/.." becomes "/", so a slash is still written; erasing from the output's
            // last '/' drops its last segment, or all of the output when it holds no '/'.
            path = path.size() == 3 ? std::string_view("/") : path.substr(3);
            const std::size_t last = out.rfind('/');
            out.erase(last == std::string::npos ? 0 : last);
        } else if (path == "." || path == "..") {
            path = {};
        } else {
            const std::size_t next = path.find('/', 1);
            const std::size_t length = next == std::string_view::npos ? path.size() : next;
            out += path.substr(0, length);
            path.remove_prefix(length);
        }
    }
    return out;
}

// A reference split into its parts as RFC 3986 appendix B does; a part that is not there is
// nothing, which differs from an empty one.
struct ReferenceParts {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

ReferenceParts SplitReference(std::string_view text) {
    ReferenceParts parts;
    // The fragment is cut first and the query next, so a '?' or '/' in the fragment and a '/' in
    // the query delimit nothing.
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (const std::size_t mark = text.find('?'); mark != std::string_view::npos) {
        parts.query = text.substr(mark + 1);
        text = text.substr(0, mark);
    }
    // The scheme ends at the first ':' before any '/'.
    if (const std::size_t end = text.find_first_of(":/");
        end != std::string_view::npos && end > 0 && text[end] == ':') {
        // "g:h" has scheme "g"; "./a:b" meets a '/' first, and ":x" has nothing before its colon,
        // so neither of those has a scheme.
        parts.scheme = text.substr(0, end);
        text.remove_prefix(end + 1);
    }
    // "//x/p" gives authority "x" and path "/p".
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        const std::size_t end = std::min(text.find('/'), text.size());
        parts.authority = text.substr(0, end);
        text.remove_prefix(end);
    }
    parts.path = text;
    return parts;
}

std::optional<std::string> Copied(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return std::string(*text);
}

}  // namespace

std::string ResolveReference(const Url& base, std::string_view reference) {
    const ReferenceParts ref = SplitReference(reference);
    std::string scheme = base.scheme;
    // Always present, since it comes from a plain string; only a reference with a scheme and no
    // "//" drops it, so "g:h" gives "g:h".
    std::optional<std::string> authority = base.authority;
    std::string path;
    std::optional<std::string> query = Copied(ref.query);
    if (ref.scheme || ref.authority) {
        // A scheme or an authority of its own: the reference stands as it is.
        if (ref.scheme) scheme = *ref.scheme;
        authority = Copied(ref.authority);
        path = RemoveDotSegments(ref.path);
    } else if (ref.path.empty()) {
        path = base.path;
        if (!ref.query) query = base.query;
    } else if (ref.path.front() == '/') {
        path = RemoveDotSegments(ref.path);
    } else {
        // Merged with the base's path up to its last "/" (section 5.2.3).
        const std::size_t lastSlash = base.path.rfind('/');
        const std::string directory =
            lastSlash == std::string::npos ? std::string("/") : base.path.substr(0, lastSlash + 1);
        path = RemoveDotSegments(directory + std::string(ref.path));
    }
    // Recomposed as section 5.3 does.
    std::string target = scheme + ":";
    if (authority) target += "//" + *authority;
    target += path;
    if (query) target += "?" + *query;
    if (ref.fragment) target += "#" + std::string(*ref.fragment);
    return target;
}

std::optional<Url> ParseUrl(std::string_view text) {
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos || !IsScheme(text.substr(0, schemeEnd)))
        return std::nullopt;
    Url url;
    url.scheme = Lowered(text.substr(0, schemeEnd));

    std::string_view rest = text.substr(schemeEnd + 3);
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    const std::size_t authorityEnd = std::min(rest.find_first_of("/?"), rest.size());
    const std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view pathAndQuery = rest.substr(authorityEnd);
    if (const std::size_t mark = pathAndQuery.find('?'); mark != std::string_view::npos) {
        url.query = std::string(pathAndQuery.substr(mark + 1));
        pathAndQuery = pathAndQuery.substr(0, mark);
    }
    url.path = std::string(pathAndQuery);

    // User information is never taken: it would let an address look like another host's.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    // The host keeps its case: "Example.com:8443" gives host "Example.com" and port 8443.
    Authority split = SplitAuthority(authority);
    if (!split.wellFormed || !IsHostText(split.host)) return std::nullopt;
    // A written port must pass PortNumber, so "h:" and "h:0" are refused; no port at all leaves 0.
    if (split.port) {
        const auto number = PortNumber(*split.port);
        if (!number) return std::nullopt;
        url.port = *number;
    }
    url.authority = std::string(authority);
    url.host = std::move(split.host);
    url.bracketedHost = split.bracketed;
    return url;
}

// "a-b" passes; "-a", "a_b" and a 64-byte label fail.
bool IsHostLabel(std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
        return false;
    return std::all_of(label.begin(), label.end(),
                       [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-'; });
}

std::string PercentEncode(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (IsUnreserved(c)) {
            out += c;
            continue;
        }
        // The byte is read as unsigned so the shifts index 0 to 15: '/' (0x2F) gives "%2F", and
        // each byte of a multi-byte character is encoded on its own.
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a%2Fb" gives "a/b"; "%zz" and a trailing "%4" stay as they are; a decoded byte is not
        // read again, so "%2541" gives "%41".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string HidePassword(std::string_view address) {
    std::string shown(address);
    std::string read;
    std::vector<std::size_t> from;  // where each byte of `read` stands in `shown`
    // `read` is the text as a browser reads it, and `from` maps it back, so edits land on the
    // bytes as given.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const char c = shown[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        // Blanks and controls are dropped only in front, while nothing has been kept yet.
        if (read.empty() && static_cast<unsigned char>(c) <= 0x20) continue;
        read += c;
        from.push_back(i);
    }
    const std::optional<AuthorityStart> authority = FindAuthority(read);
    if (!authority) return shown;
    // The authority runs to the first '/' after its start, or also to a '\' where that counts as
    // '/', and otherwise to the end.
    const std::size_t end = std::min(
        read.find_first_of(authority->backslashIsSlash ? "/\\" : "/", authority->at), read.size());
    // The last '@' before that end closes the user information; an '@' before the authority's
    // start means there is none.
    const std::size_t at = read.rfind('@', end);
    if (at == std::string::npos || at < authority->at) return shown;
    const std::size_t colon = read.find(':', authority->at);
    // The span is measured in `shown`, so tabs or line breaks dropped from inside the password are
    // hidden along with it.
    if (colon < at) shown.replace(from[colon] + 1, from[at] - from[colon] - 1, "***");
    return shown;
}

}  // namespace mirlec::network
