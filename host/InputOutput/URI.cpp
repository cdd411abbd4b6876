#include "InputOutput/URI.hpp"

#include <cctype>
#include <charconv>
#include <string>
#include <vector>

namespace IO::URI {

namespace {

bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

// Bytes a request line may not carry as they are.
bool NeedsEscapeInTarget(unsigned char c) {
    // Controls, space, DEL and every byte of 0x80 and up (each byte of a multi-byte UTF-8
    // sequence) are escaped. '#' is escaped too, because a target never carries a fragment.
    if (c <= 0x20 || c >= 0x7F) return true;
    switch (c) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
        case '#':
            return true;
        default:
            return false;
    }
}

void AppendEscaped(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    // Writes '%' and then two upper-case hex digits, high nibble first: a space (0x20) becomes
    // "%20".
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 0x0F];
}

std::string EscapeForTarget(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscapeInTarget(c)) {
            AppendEscaped(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

std::string ToLower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsSchemeText(const std::string& scheme) {
    if (scheme.empty() || std::isalpha(static_cast<unsigned char>(scheme[0])) == 0) return false;
    for (const char ch : scheme) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Removes "." and ".." segments of an absolute path.
std::string RemoveDotSegments(const std::string& path) {
    std::string out;
    std::size_t pos = 0;
    std::vector<std::string> kept;
    // Looping while pos <= size also visits the empty segment after a trailing '/', so "/a/b/"
    // keeps its slash. The empty segment before the leading '/' is skipped.
    while (pos <= path.size()) {
        const std::size_t next = path.find('/', pos);
        const std::string segment =
            path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (segment == "..") {
            // A ".." drops the last kept segment and stops at the root: "/a/../../c" gives "/c".
            if (!kept.empty()) kept.pop_back();
        } else if (segment != "." && !(pos == 0 && segment.empty())) {
            kept.push_back(segment);
        }
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    for (const auto& segment : kept) out += "/" + segment;
    // A path ending in "." or ".." names a folder, so it keeps a trailing '/': "/a/b/.." gives
    // "/a/". A path that keeps nothing gives "/".
    const bool trailingDot = path.ends_with("/.") || path.ends_with("/..");
    if (trailingDot || out.empty()) out += "/";
    return out;
}

}  // namespace

std::string PercentEncode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            AppendEscaped(out, c);
        }
    }
    return out;
}

URI::URI(const GS::UniString& text) {
    Parse(text.ToUtf8());
}

void URI::Parse(const std::string& text) {
    // Only the last line sets valid_, so every early return leaves an invalid address whose parts
    // are filled up to that point.
    valid_ = false;
    const std::size_t schemeEnd = text.find("://");
    // Text without "://", or with an unusable scheme, is kept whole as the path and the scheme
    // stays empty, so ToString gives the text back unchanged.
    if (schemeEnd == std::string::npos) {
        path_ = GS::UniString(text, CC_UTF8);
        return;
    }
    const std::string scheme = text.substr(0, schemeEnd);
    if (!IsSchemeText(scheme)) {
        path_ = GS::UniString(text, CC_UTF8);
        return;
    }
    // Only the scheme is lower-cased; the host keeps its case.
    scheme_ = GS::UniString(ToLower(scheme), CC_UTF8);

    std::string rest = text.substr(schemeEnd + 3);
    const std::size_t hashPos = rest.find('#');
    if (hashPos != std::string::npos) {
        fragment_ = GS::UniString(rest.substr(hashPos + 1), CC_UTF8);
        rest.erase(hashPos);
    }
    // The authority ends at the first '/' or '?'. When there is neither, the whole rest is
    // authority and the path stays empty.
    const std::size_t authorityEnd = rest.find_first_of("/?");
    std::string authority = rest.substr(0, authorityEnd);
    std::string pathAndQuery = authorityEnd == std::string::npos ? "" : rest.substr(authorityEnd);
    const std::size_t queryPos = pathAndQuery.find('?');
    if (queryPos != std::string::npos) {
        query_ = GS::UniString(pathAndQuery.substr(queryPos + 1), CC_UTF8);
        pathAndQuery.erase(queryPos);
    }
    path_ = GS::UniString(pathAndQuery, CC_UTF8);

    // User information in the address is not supported: such an address is refused.
    if (authority.empty() || authority.find('@') != std::string::npos) return;

    std::string portText;
    // A bracketed host may hold colons. "[::1]:8080" gives host "::1", with the brackets
    // remembered for ToString, and port text "8080". Anything after ']' other than ":port" is
    // refused.
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return;
        host_ = GS::UniString(authority.substr(1, close - 1), CC_UTF8);
        bracketedHost_ = true;
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return;
            portText = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.find(':');
        host_ = GS::UniString(authority.substr(0, colon), CC_UTF8);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
        // More than one colon in an unbracketed authority is refused, so an unbracketed host such
        // as "::1" makes the address invalid.
        if (authority.find(':', colon == std::string::npos ? colon : colon + 1) !=
            std::string::npos)
            return;
    }
    if (host_.IsEmpty()) return;
    for (const char ch : host_.ToUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
        // The host may not hold controls, blanks, non-ASCII bytes, slashes or '%'. This check
        // applies to bracketed hosts as well.
        if (c <= 0x20 || c >= 0x7F || c == '/' || c == '\\' || c == '%') return;
    }
    // A trailing ':' with no digits passes empty text to from_chars, which fails, so "host:" is
    // refused rather than taken as port 0. Port text must be all decimal digits with a value from
    // 1 to 65535.
    if (!portText.empty() || authority.back() == ':') {
        unsigned value = 0;
        const auto [end, ec] =
            std::from_chars(portText.data(), portText.data() + portText.size(), value);
        if (ec != std::errc() || end != portText.data() + portText.size() || value == 0 ||
            value > 65535)
            return;
        port_ = static_cast<UInt16>(value);
    }
    valid_ = true;
}

void URI::AddQueryParameterValue(const GS::UniString& name, const GS::UniString& value) {
    std::string query = query_.ToUtf8();
    // Existing query text is kept as it is and joined with '&': query "a=1" plus ("q", "x y")
    // gives "a=1&q=x%20y".
    if (!query.empty()) query += '&';
    query += PercentEncode(name.ToUtf8());
    query += '=';
    query += PercentEncode(value.ToUtf8());
    query_ = GS::UniString(query, CC_UTF8);
}

GS::UniString URI::GetRequestTarget() const {
    // An empty path becomes "/", and a path that does not start with '/' gets one, so the target
    // always begins with '/'. Example: path "/a b" with query "x=%41" gives "/a%20b?x=%41".
    std::string target = path_.IsEmpty() ? "/" : EscapeForTarget(path_.ToUtf8());
    if (target.front() != '/') target.insert(target.begin(), '/');
    if (!query_.IsEmpty()) target += "?" + EscapeForTarget(query_.ToUtf8());
    return GS::UniString(target, CC_UTF8);
}

GS::UniString URI::ToString() const {
    // An address whose scheme was never parsed is returned as its kept text. Otherwise the parts
    // are joined again, with the brackets restored and the port written only when it is nonzero.
    if (scheme_.IsEmpty()) return path_;
    std::string text = scheme_.ToUtf8() + "://";
    text += bracketedHost_ ? "[" + host_.ToUtf8() + "]" : host_.ToUtf8();
    if (port_ != 0) text += ":" + std::to_string(port_);
    text += path_.ToUtf8();
    if (!query_.IsEmpty()) text += "?" + query_.ToUtf8();
    if (!fragment_.IsEmpty()) text += "#" + fragment_.ToUtf8();
    return GS::UniString(text, CC_UTF8);
}

URI URI::Resolve(const GS::UniString& reference) const {
    const std::string ref = reference.ToUtf8();
    const std::size_t colon = ref.find(':');
    const std::size_t firstDelimiter = ref.find_first_of("/?#");
    // A colon that comes before any '/', '?' or '#', with valid scheme text before it, marks an
    // absolute reference, which is parsed on its own. "a/b:c" is relative because its colon comes
    // after a '/'.
    if (colon != std::string::npos && colon < firstDelimiter && IsSchemeText(ref.substr(0, colon)))
        return URI(reference);

    std::string base = scheme_.ToUtf8() + "://";
    base += bracketedHost_ ? "[" + host_.ToUtf8() + "]" : host_.ToUtf8();
    if (port_ != 0) base += ":" + std::to_string(port_);

    // A reference that starts with "//" names its own host and takes only the scheme of this
    // address.
    if (ref.starts_with("//")) return URI(GS::UniString(scheme_.ToUtf8() + ":" + ref, CC_UTF8));

    std::string pathPart = ref;
    std::string suffix;
    const std::size_t suffixPos = pathPart.find_first_of("?#");
    if (suffixPos != std::string::npos) {
        suffix = pathPart.substr(suffixPos);
        pathPart.erase(suffixPos);
    }
    std::string path;
    // An empty path part ("?query", "#fragment" or nothing) keeps this path. This query is kept
    // unless the reference brings its own, and this fragment is never kept.
    if (pathPart.empty()) {
        path = path_.IsEmpty() ? "/" : path_.ToUtf8();
        if (suffix.empty() || suffix.front() == '#') {
            if (!query_.IsEmpty()) path += "?" + query_.ToUtf8();
        }
    } else if (pathPart.front() == '/') {
        path = RemoveDotSegments(pathPart);
    } else {
        // A relative path replaces everything after the last '/' of this path: "/docs/index.html"
        // with "../img/a.png" gives "/docs/../img/a.png", which becomes "/img/a.png".
        std::string dir = path_.ToUtf8();
        const std::size_t slash = dir.rfind('/');
        dir = slash == std::string::npos ? "/" : dir.substr(0, slash + 1);
        path = RemoveDotSegments(dir + pathPart);
    }
    // The joined text is parsed again, so Parse decides whether the result is valid.
    return URI(GS::UniString(base + path + suffix, CC_UTF8));
}

}  // namespace IO::URI
