#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The add-on's one reader of addresses: absolute URLs, their authority ("host[:port]", IPv6
// names in brackets), and percent-coding. Every address or host text the add-on takes apart goes
// through here. Nothing here throws, and any bytes are survived.
namespace mirlec::network {

// An authority or host text split into its name and port. The name is without brackets.
struct Authority {
    std::string host;
    std::optional<std::string> port;  // the text after the ':' that ends the authority, if any
    bool bracketed = false;           // the name was written in brackets
    // Brackets closed with nothing but ":port" after them, and at most one ':' outside brackets.
    bool wellFormed = false;
};
Authority SplitAuthority(std::string_view text);

// A host text "name[:port]" split into its name and port text, leniently: the port is "443" when
// none is written; a text whose shape is off (an unclosed bracket, several colons) stays whole
// as the name, and a bare IPv6 address is a name without port.
struct HostAndPort {
    std::string name;
    std::string port;
};
HostAndPort SplitHostPort(std::string_view hostText);

// An absolute address "scheme://host[:port]/path?query#fragment".
struct Url {
    std::string scheme;      // lower case
    std::string authority;   // as written
    std::string host;        // without brackets
    std::uint16_t port = 0;  // 0 when none is written
    bool bracketedHost = false;
    std::string path;  // as written, possibly empty
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    // Path, query and fragment as they were written after the authority.
    std::string AfterAuthority() const;
};

// The address, or nothing when it is not an absolute one: no "scheme://", a scheme that is not
// letters, digits, "+", "-" or "."; an empty authority or one with user information; an unclosed
// bracket, more than one ':' outside brackets; a host holding blanks, controls, non-ASCII bytes,
// "/", "\" or "%" (a percent-encoded host is not decoded but refused); a port that is written
// but is not a number from 1 to 65535 (an empty port included). Path, query and fragment are
// kept as they are, whatever bytes they hold.
std::optional<Url> ParseUrl(std::string_view text);

// The target address of `reference` (a redirect's Location) taken relative to the absolute
// address `base`, as RFC 3986 section 5.2 resolves it (strictly): a reference with a scheme
// stands as it is, whatever its scheme ("g:h" gives "g:h"); "//authority..." takes the base's
// scheme, "/path" its authority too; one without a path ("?y", "#s", "") keeps the base's path,
// and its query unless it has its own; any other path merges with the base's. Every path loses
// its "." and ".." segments, and the base's fragment is never kept. The target may be no address
// ParseUrl takes: a caller parses it before going there.
std::string ResolveReference(const Url& base, std::string_view reference);

// `address` with the password of its user information as "***", found where a browser finds
// user information: it drops tabs and line breaks anywhere and blanks and controls in front;
// for http, https, ws, wss, ftp and file (and a reference without a scheme that starts with two
// or more of "/" and "\") it takes "\" for "/" and any number of either before the authority;
// any other scheme has an authority only after a literal "//". Everything else stays as given.
std::string HidePassword(std::string_view address);

// One DNS label: letters, digits and inner hyphens, at most 63 of them.
bool IsHostLabel(std::string_view label);

// Every byte but the unreserved characters A-Z a-z 0-9 - . _ ~ as "%XX" (upper-case digits).
std::string PercentEncode(std::string_view text);

// Every "%" followed by two hexadecimal digits replaced by the byte they spell; any other "%"
// stays as it stands, and "+" stays "+".
std::string PercentDecode(std::string_view text);

}  // namespace mirlec::network
