#include "Json/NumberText.hpp"

#include <rapidjson/internal/dtoa.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace Mirlec::Json::detail {

namespace {

bool IsDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// The integer of the digits [first, last), when it fits 64 bits.
bool IntegerOf(const char* first, const char* last, std::uint64_t& out) noexcept {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    // Up to 19 digits always fit.
    if (last - first <= 19) {
        for (const char* p = first; p != last; ++p)
            value = value * 10 + static_cast<unsigned>(*p - '0');
        out = value;
        return true;
    }
    for (const char* p = first; p != last; ++p) {
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        if (value > (most - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

// The power of ten of the number's first nonzero digit (1.5 gives 0, 0.015 gives -2), from its
// digits and its exponent; only asked of numbers with a nonzero digit. Exponents beyond any
// double's are kept from overflowing.
long long LeadingPower(const char* integer, const char* integerEnd, const char* fraction,
                       const char* fractionEnd, long long exponent) noexcept {
    for (const char* p = integer; p != integerEnd; ++p) {
        if (*p != '0') return exponent + (integerEnd - p - 1);
    }
    for (const char* p = fraction; p != fractionEnd; ++p) {
        if (*p != '0') return exponent - (p - fraction + 1);
    }
    return exponent;
}

}  // namespace

ReadNumberResult ReadNumber(const char* text) noexcept {
    using Kind = ReadNumberResult::Kind;
    ReadNumberResult result;
    const char* p = text;
    const bool minus = *p == '-';
    if (minus) ++p;

    // int = zero / ( digit1-9 *DIGIT )
    const char* integer = p;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (IsDigit(*p)) ++p;
    } else {
        result.end = p;
        return result;
    }
    const char* integerEnd = p;

    // frac = decimal-point 1*DIGIT
    const char* fraction = p;
    const char* fractionEnd = p;
    if (*p == '.') {
        ++p;
        if (!IsDigit(*p)) {
            result.kind = Kind::MissingFraction;
            result.end = p;
            return result;
        }
        fraction = p;
        while (IsDigit(*p)) ++p;
        fractionEnd = p;
    }

    // exp = e [ minus / plus ] 1*DIGIT
    long long exponent = 0;
    bool hasExponent = false;
    if (*p == 'e' || *p == 'E') {
        hasExponent = true;
        ++p;
        const bool exponentMinus = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        if (!IsDigit(*p)) {
            result.kind = Kind::MissingExponent;
            result.end = p;
            return result;
        }
        for (; IsDigit(*p); ++p) {
            // Far past any double's range the digits change nothing.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
        }
        if (exponentMinus) exponent = -exponent;
    }
    result.end = p;

    // Integers keep their exact value where 64 bits hold it.
    if (fraction == fractionEnd && !hasExponent &&
        IntegerOf(integer, integerEnd, result.magnitude)) {
        constexpr std::uint64_t mostNegative = std::uint64_t{1} << 63;
        if (!minus) {
            result.kind = Kind::Unsigned;
            return result;
        }
        if (result.magnitude <= mostNegative) {
            result.kind = Kind::Negative;
            return result;
        }
    }

    // Few digits and a small exponent: the digits and the power of ten are exact doubles, so one
    // multiplication or division rounds correctly (Clinger's fast path).
    constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto fractionDigits = fractionEnd - fraction;
    const long long power = exponent - fractionDigits;
    if ((integerEnd - integer) + fractionDigits <= 15 && power >= -22 && power <= 22) {
        std::uint64_t digits = 0;
        for (const char* q = integer; q != integerEnd; ++q)
            digits = digits * 10 + static_cast<unsigned>(*q - '0');
        for (const char* q = fraction; q != fractionEnd; ++q)
            digits = digits * 10 + static_cast<unsigned>(*q - '0');
        const auto magnitude = static_cast<double>(digits);
        const double value = power < 0 ? magnitude / powers[-power] : magnitude * powers[power];
        result.kind = Kind::Double;
        result.value = minus ? -value : value;
        return result;
    }

    // Correctly rounded, whatever the digits and the exponent (a zero with any exponent is zero).
    double value = 0;
    const std::from_chars_result read = std::from_chars(text, p, value);
    if (read.ec == std::errc::result_out_of_range) {
        // Past the range on the small side is zero; on the large side it is no double.
        if (LeadingPower(integer, integerEnd, fraction, fractionEnd, exponent) >= 0) {
            result.kind = Kind::TooBig;
            result.end = text;
            return result;
        }
        value = minus ? -0.0 : 0.0;
    } else if (read.ec != std::errc() || read.ptr != p) {
        result.end = text;
        return result;
    }
    result.kind = Kind::Double;
    result.value = value;
    return result;
}

namespace {

// The shortest digits that read back to `value` (positive, finite, nonzero) and the power of ten
// of the last of them: value = digits * 10^power.
int ShortestDigits(double value, char* digits, int& power) noexcept {
    char text[DoubleTextBytes];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    // "d[.ddd]e±xx"
    const char* p = text;
    int length = 0;
    digits[length++] = *p++;
    if (*p == '.') {
        for (++p; *p != 'e'; ++p) digits[length++] = *p;
    }
    ++p;  // 'e'
    const bool minus = *p == '-';
    ++p;  // the exponent's sign
    int exponent = 0;
    std::from_chars(p, written.ptr, exponent);
    if (minus) exponent = -exponent;
    power = exponent - (length - 1);
    return length;
}

constexpr int MaxDecimals = 10;

// Below this every integral double is its own shortest text: its neighbours lie within 1.
constexpr double ExactIntegers = 9007199254740992.0;  // 2^53

// `value` positive, finite and nonzero.
char* WritePositive(double value, char* out) noexcept {
    // Whole numbers (directions, counts, angles) are most of what records hold: their digits,
    // then ".0", as the general form writes them.
    if (value < ExactIntegers) {
        const auto whole = static_cast<std::uint64_t>(value);
        if (static_cast<double>(whole) == value) {
            char* end = std::to_chars(out, out + 20, whole).ptr;
            std::memcpy(end, ".0", 2);
            return end + 2;
        }
    }
    int power = 0;
    const int length = ShortestDigits(value, out, power);
    // RapidJSON's writer gives the form; only its digits were not always the shortest. The cut
    // text needs no reading back: below 2^19 a double's neighbours lie less than 1e-10 apart, so a
    // text cut to 10 decimals is the shortest text of the double it reads as; from 2^19 up they
    // lie 2^-33 (above 1e-10) apart or more, so every double there has a text of at most 10
    // decimals within its rounding interval and its shortest text is never cut.
    return rapidjson::internal::Prettify(out, length, power, MaxDecimals);
}

}  // namespace

char* WriteDouble(double value, char* out) noexcept {
    if (std::signbit(value)) *out++ = '-';
    if (value == 0) {
        std::memcpy(out, "0.0", 3);
        return out + 3;
    }
    return WritePositive(std::fabs(value), out);
}

bool WriteDoubleValue(TextWriter& writer, double value) {
    if (!std::isfinite(value)) return false;
    char text[DoubleTextBytes];
    const char* end = WriteDouble(value, text);
    return writer.RawValue(text, static_cast<std::size_t>(end - text), rapidjson::kNumberType);
}

}  // namespace Mirlec::Json::detail
