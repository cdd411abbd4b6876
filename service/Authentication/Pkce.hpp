#pragma once

#include <string>

#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"

// The pieces of the PKCE S256 method.

// A new code verifier: `byteCount` bytes from the operating system's cryptographic random
// source, in base64url without padding (43 characters for 32 bytes).
std::string GenerateCodeVerifier(Int32 byteCount);

// The 32-byte SHA-256 digest of the text's bytes; empty when the digest cannot be computed.
GS::Array<unsigned char> ComputeSha256(const std::string& text);

// Base64url (RFC 4648, section 5) without "=" padding.
std::string Base64UrlEncode(const GS::Array<unsigned char>& bytes);
