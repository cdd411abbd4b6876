#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

namespace GS {

// 16-byte identifier. Its text form is "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in upper-case hex.
class Guid {
public:
    Guid() = default;                      // the null identifier
    explicit Guid(const UniString& text);  // text that does not parse gives the null identifier
    explicit Guid(const char* text) : Guid(UniString(text)) {}

    // A new random identifier (version 4) from the operating system's cryptographic source.
    static Guid Generate();

    UniString ToUniString() const;
    // The same text as ToUniString.
    UniString ToString() const { return ToUniString(); }

    // Assumed: guids.
    bool IsNull() const;
    void SetNull() { bytes_.fill(0); }
    const std::array<UInt8, 16>& GetBytes() const { return bytes_; }

    // Compared as two words: a lookup's one comparison reads the 16 bytes at once.
    bool operator==(const Guid& other) const {
        return Word(0) == other.Word(0) && Word(1) == other.Word(1);
    }
    bool operator!=(const Guid& other) const { return !(*this == other); }
    bool operator<(const Guid& other) const { return bytes_ < other.bytes_; }

private:
    std::uint64_t Word(std::size_t i) const {
        std::uint64_t w;
        std::memcpy(&w, bytes_.data() + 8 * i, sizeof w);
        return w;
    }

    std::array<UInt8, 16> bytes_{};
};

extern const Guid NULLGuid;

}  // namespace GS

template <>
struct std::hash<GS::Guid> {
    std::size_t operator()(const GS::Guid& g) const noexcept {
        std::size_t h = 0;
        std::memcpy(&h, g.GetBytes().data(), sizeof h);
        return h;
    }
};
