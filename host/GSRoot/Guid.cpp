/*
 * Parses, prints and randomly generates 16-byte identifiers. Parsing reads hex pairs into a local
 * array and copies it into bytes_ only after the whole text checks out, so any malformed text
 * leaves the null identifier. Generate fills every byte from the platform's random source, then
 * stamps the version and variant bits. ToUniString writes the fixed 36-character upper-case form.
 */
#include "GSRoot/Guid.hpp"

#ifdef _WIN32
#include <windows.h>
// windows.h first.
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

#include <algorithm>
#include <cerrno>
#include <string>

#include "GSRoot/GSException.hpp"

namespace GS {

// Default-constructed, so it equals the identifier that IsNull compares against.
const Guid NULLGuid;

namespace {

// Gives the value of one hex digit in either case, or -1 for any other character; a -1 makes the
// parse give up.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

#ifdef _WIN32

// Fills the buffer from the operating system's cryptographic random source; throws on failure.
void GenerateRandomBytes(void* buffer, std::size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        // BCryptGenRandom takes a ULONG count, so a large buffer is filled in chunks of at most
        // 2^30 bytes.
        const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            throw GeneralException("the random source failed");
        out += chunk;
        size -= chunk;
    }
}

#else

void GenerateRandomBytes(void* buffer, std::size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        // getrandom may fill fewer bytes than asked or be interrupted by a signal, so the loop
        // advances by what it got and retries on EINTR.
        const ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw GeneralException("the random source failed");
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
}

#endif

}  // namespace

Guid::Guid(const UniString& text) {
    const std::string& s = text.ToUtf8();
    std::string_view body(s);
    // A braced form of 38 characters is unwrapped to its 36-character body; every other length
    // except 36 fails below.
    if (body.size() == 38 && body.front() == '{' && body.back() == '}') {
        body = body.substr(1, 36);
    }
    if (body.size() != 36) return;
    std::array<UInt8, 16> bytes{};
    std::size_t b = 0;
    for (std::size_t i = 0; i < body.size();) {
        // Dashes must sit at offsets 8, 13, 18 and 23. The 32 digits between them give 16 bytes;
        // for example, "3F" becomes 3*16+15 = 63.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (body[i] != '-') return;
            ++i;
            continue;
        }
        const int hi = HexValue(body[i]);
        const int lo = HexValue(body[i + 1]);
        if (hi < 0 || lo < 0) return;
        bytes[b++] = static_cast<UInt8>(hi * 16 + lo);
        i += 2;
    }
    bytes_ = bytes;
}

Guid Guid::Generate() {
    Guid g;
    GenerateRandomBytes(g.bytes_.data(), g.bytes_.size());
    // Keeps the low nibble of byte 6 and sets its high nibble to 4 (version 4), then sets the top
    // two bits of byte 8 to binary 10 (the variant).
    g.bytes_[6] = static_cast<UInt8>((g.bytes_[6] & 0x0F) | 0x40);
    g.bytes_[8] = static_cast<UInt8>((g.bytes_[8] & 0x3F) | 0x80);
    return g;
}

UniString Guid::ToUniString() const {
    static constexpr char hex[] = "0123456789ABCDEF";
    char text[36];
    std::size_t p = 0;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, which gives 8-4-4-4-12 digits. The buffer holds
        // exactly 36 characters and no terminator, so the string is built with an explicit length.
        if (i == 4 || i == 6 || i == 8 || i == 10) text[p++] = '-';
        text[p++] = hex[bytes_[i] >> 4];
        text[p++] = hex[bytes_[i] & 0xF];
    }
    return UniString(std::string(text, sizeof text));
}

bool Guid::IsNull() const {
    return *this == Guid();
}

}  // namespace GS
