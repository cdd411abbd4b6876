#pragma once

// Small text helpers of the stand-in cloud: letter case, percent coding, form bodies, base64url.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vessik::cloud {

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string ToLower(std::string_view text);
std::string_view TrimBlanks(std::string_view text);

// Percent-decodes; with plusIsBlank, "+" becomes a blank (form and query encoding). A broken
// escape is kept as it is.
std::string PercentDecode(std::string_view text, bool plusIsBlank);
// Percent-encodes everything but the unreserved characters of RFC 3986.
std::string PercentEncode(std::string_view text);

// "a=1&b=2" into decoded pairs, in order; empty pieces are skipped.
std::vector<std::pair<std::string, std::string>> ParseFormEncoded(std::string_view text);

// Base64url without padding (RFC 4648 section 5).
std::string Base64UrlEncode(std::string_view bytes);

// Base64url of the SHA-256 digest of `text`: the PKCE S256 challenge of a verifier.
std::string S256Challenge(std::string_view text);

// `bytes` random bytes from OpenSSL's generator, in base64url.
std::string RandomToken(std::size_t bytes);

}  // namespace vessik::cloud
