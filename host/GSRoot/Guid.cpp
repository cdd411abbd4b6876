#include "GSRoot/Guid.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

#include "GSRoot/GSException.hpp"

namespace GS {

const Guid NULLGuid;

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void GenerateRandomBytes(void* buffer, std::size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw GeneralException("the random source failed");
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
}

Guid::Guid(const UniString& text) {
    const std::string& s = text.ToUtf8();
    std::string_view body(s);
    if (body.size() == 38 && body.front() == '{' && body.back() == '}') {
        body = body.substr(1, 36);
    }
    if (body.size() != 36) return;
    std::array<UInt8, 16> bytes{};
    std::size_t b = 0;
    for (std::size_t i = 0; i < body.size();) {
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
    g.bytes_[6] = static_cast<UInt8>((g.bytes_[6] & 0x0F) | 0x40);
    g.bytes_[8] = static_cast<UInt8>((g.bytes_[8] & 0x3F) | 0x80);
    return g;
}

UniString Guid::ToUniString() const {
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes_[0],
                  bytes_[1], bytes_[2], bytes_[3], bytes_[4], bytes_[5], bytes_[6], bytes_[7],
                  bytes_[8], bytes_[9], bytes_[10], bytes_[11], bytes_[12], bytes_[13], bytes_[14],
                  bytes_[15]);
    return UniString(text);
}

bool Guid::IsNull() const {
    return *this == Guid();
}

}  // namespace GS
