#pragma once

// JSON numbers as the record layer reads and writes them: read exactly (integers as integers,
// everything else to the nearest double), and doubles written in a form that reads back to the
// double it came from, so that a text the layer wrote is written again byte for byte.

#include <cstddef>
#include <cstdint>

#include "Json/TextWriter.hpp"

namespace Mirlec::Json::detail {

// What one JSON number holds.
struct ReadNumberResult {
    enum class Kind {
        Unsigned,         // an integer from 0 to 2^64-1: `magnitude`
        Negative,         // a negative integer down to -2^63 (or "-0"): minus `magnitude`
        Double,           // any other number, to the nearest double: `value`
        Invalid,          // no number starts here
        MissingFraction,  // a point without digits after it
        MissingExponent,  // an "e" without digits after it
        TooBig,           // beyond the largest double
    };

    Kind kind = Kind::Invalid;
    std::uint64_t magnitude = 0;
    double value = 0;
    // Past the number's last character; where the error lies for the error kinds.
    const char* end = nullptr;
};

// Reads the JSON number (RFC 8259 grammar) that starts at `text`; the text ends with a character
// that is no part of a number (its NUL, for one). A double too small to tell from zero reads as
// zero of the number's sign.
ReadNumberResult ReadNumber(const char* text) noexcept;

// The most bytes WriteDouble writes.
constexpr std::size_t DoubleTextBytes = 32;

// Writes a finite double: the shortest digits that read back to it, with at most 10 decimals
// (the digits past the tenth are cut and the zeros left at the end dropped), ".0" on integral
// values, an exponent from 1e21 up and for small values whose first digit lies past the sixth
// decimal ("1.5e-7"), "0.0" for what is smaller than 1e-11, "-0.0" for negative zero. The text
// reads back and writes again to the same bytes: a cut text is the shortest text of the double it
// reads as. Answers the end of the text.
char* WriteDouble(double value, char* out) noexcept;

// Writes a double as a JSON number value in WriteDouble's form, where RapidJSON's writer would
// give its own digits; false for NaN and infinity, which JSON cannot express.
bool WriteDoubleValue(TextWriter& writer, double value);

}  // namespace Mirlec::Json::detail
