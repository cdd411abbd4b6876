/*
 * Produces the PKCE pieces: a random code verifier, a SHA-256 digest and the base64url text both
 * are written in. GenerateCodeVerifier draws random bytes and passes them through Base64UrlEncode;
 * under S256 the challenge is the Base64UrlEncode of ComputeSha256 of that verifier.
 */
#include "Authentication/Pkce.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <vector>

#include "GSRoot/GSException.hpp"

std::string GenerateCodeVerifier(Int32 byteCount) {
    // A zero or negative count gives an empty verifier without calling the generator.
    if (byteCount <= 0) return {};
    std::vector<unsigned char> random(static_cast<std::size_t>(byteCount));
    // The verifier is a secret: OpenSSL's cryptographic generator, never a seeded one.
    if (RAND_bytes(random.data(), byteCount) != 1)
        throw GS::GeneralException(GS::UniString("no random bytes for the login's code verifier"));
    GS::Array<unsigned char> bytes;
    for (const unsigned char b : random) bytes.Push(b);
    return Base64UrlEncode(bytes);
}

GS::Array<unsigned char> ComputeSha256(const std::string& text) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A context that could not be made, or any failing digest step, gives an empty array; the
    // unique_ptr frees the context on every path.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        return {};
    }
    GS::Array<unsigned char> result;
    for (unsigned int i = 0; i < length; ++i) result.Push(digest[i]);
    return result;
}

std::string Base64UrlEncode(const GS::Array<unsigned char>& bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // This is the exact unpadded length: 32 bytes give (128 + 2) / 3 = 43 characters.
    out.reserve((bytes.GetSize() * 4 + 2) / 3);
    const USize size = bytes.GetSize();
    for (USize i = 0; i < size; i += 3) {
        const UInt32 b0 = bytes[i];
        // Bytes past the end count as zero, so the last group can still be split into 6-bit
        // indices.
        const UInt32 b1 = i + 1 < size ? bytes[i + 1] : 0;
        const UInt32 b2 = i + 2 < size ? bytes[i + 2] : 0;
        const UInt32 group = (b0 << 16) | (b1 << 8) | b2;
        out += alphabet[(group >> 18) & 0x3F];
        out += alphabet[(group >> 12) & 0x3F];
        // Characters made only of those zero bytes are left out: one trailing byte gives 2
        // characters, two give 3, with no "=".
        if (i + 1 < size) out += alphabet[(group >> 6) & 0x3F];
        if (i + 2 < size) out += alphabet[group & 0x3F];
    }
    return out;
}
