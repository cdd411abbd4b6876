#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// Assumed: the host's integer, handle and character-code types.
// Fixed-width types of the host. The host's "int" and "long" are both 32 bits wide.
using Int8 = std::int8_t;
using UInt8 = std::uint8_t;
using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using USize = UInt32;
using UIndex = UInt32;
using GSSize = Int64;
using GSFlags = UInt32;
using GSErrCode = Int32;
using GSPtr = char*;
using GSConstPtr = const char*;
using GSHandle = char**;
using GSConstHandle = const char* const*;

// The host's 32-bit time value, with no type of its own. Here: unsigned seconds since
// 1970-01-01T00:00:00 UTC, so it holds every second up to 2106-02-07T06:28:15.
using GSTime = UInt32;

// Assumed: the host's integer, handle and character-code types.
constexpr GSErrCode NoError = 0;
constexpr UIndex MaxUIndex = std::numeric_limits<UIndex>::max();

// Text encodings the host knows. The default code is the system's 8-bit code page: Windows-1252
// here, as on a Western Windows.
enum GSCharCode : Int32 {
    // Assumed: the host's integer, handle and character-code types.
    CC_Default = 0,
    CC_UTF8 = 99
};

namespace GS {
// Assumed: the host's integer, handle and character-code types.
using Int32 = ::Int32;
using UInt32 = ::UInt32;
using Int64 = ::Int64;
using UInt64 = ::UInt64;
using USize = ::USize;
using UIndex = ::UIndex;
using ErrCode = ::GSErrCode;

constexpr GSErrCode Error = -1;
}  // namespace GS
