// Numbers read exactly, and doubles written in a form that reads back and writes the same again.

#include <gtest/gtest.h>

#include <rapidjson/internal/dtoa.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Json/NumberText.hpp"
#include "Json/Serialization.hpp"
#include "JsonTestSupport.hpp"
#include "TestRecords.hpp"

namespace {

using Mirlec::Json::Deserialize;
using Mirlec::Json::DeserializeArray;
using Mirlec::Json::Property;
using Mirlec::Json::Serialize;
using testrecords::AllKinds;
using testrecords::Point;

std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// Text nested deeper than the recursive parse takes, so that the text is parsed iteratively.
std::string DeepArray() {
    return std::string(300, '[') + std::string(300, ']');
}

// Each number is read as a record's member, as an array's element and from a text parsed
// iteratively: the three ways a text is parsed.
TEST(NumberRead, DoublesToTheNearestDoubleWithTheirSign) {
    struct Case {
        const char* text;
        double value;
    };
    const double max = std::numeric_limits<double>::max();
    const double minNormal = std::numeric_limits<double>::min();
    const double minSubnormal = std::numeric_limits<double>::denorm_min();
    const double maxSubnormal = std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF});
    const double one = 1.0;
    const Case cases[] = {
        // Zeros with every sign and exponent form.
        {"0e100", 0.0},
        {"-0e100", -0.0},
        {"0E+400", 0.0},
        {"0e308", 0.0},
        {"0e-23", 0.0},
        {"-0.0e-999", -0.0},
        {"0.000e5", 0.0},
        {"0e22", 0.0},
        {"0e-400", 0.0},
        {"-0.0", -0.0},
        {"0.0000000000000000000000000000000000000000e99999999999", 0.0},
        {"-0", 0.0},  // an integer: integers are read as integers
        // The largest and smallest normal and subnormal doubles; past the smallest, zero.
        {"1.7976931348623157e308", max},
        {"-1.7976931348623157e308", -max},
        {"2.2250738585072014e-308", minNormal},
        {"2.2250738585072009e-308", maxSubnormal},
        {"4.9406564584124654e-324", minSubnormal},
        {"5e-324", minSubnormal},
        {"-5e-324", -minSubnormal},
        {"2.4703282292062328e-324", minSubnormal},
        {"2.4703282292062327e-324", 0.0},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        // On rounding ties, to even; a digit past the tie rounds up.
        {"9007199254740993.0", 9007199254740992.0},
        {"9007199254740995.0", 9007199254740996.0},
        {"1.00000000000000011102230246251565404236316680908203125", one},
        {"1.00000000000000011102230246251565404236316680908203125000000000000001",
         std::nextafter(one, 2.0)},
        {"1.00000000000000033306690738754696212708950042724609375",
         std::nextafter(std::nextafter(one, 2.0), 2.0)},
        {"1e23", 1e23},
        {"8758.608880571801", 8758.608880571801},
        // Integers past 64 bits are doubles.
        {"18446744073709551616", 18446744073709551616.0},
        {"-9223372036854775809", -9223372036854775808.0},
        {"1e300", 1e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string member = std::string(R"({"X":)") + c.text + "}";
        const Point point = Deserialize<Point>(GS::UniString(member));
        ASSERT_TRUE(point.X.HasValue());
        EXPECT_EQ(Bits(point.X.Get()), Bits(c.value));

        const GS::Array<Point> points = DeserializeArray<Point>(GS::UniString("[" + member + "]"));
        ASSERT_EQ(points.GetSize(), 1u);
        ASSERT_TRUE(points[0].X.HasValue());
        EXPECT_EQ(Bits(points[0].X.Get()), Bits(c.value));

        const Point deep = Deserialize<Point>(
            GS::UniString(std::string(R"({"D":)") + DeepArray() + R"(,"X":)" + c.text + "}"));
        ASSERT_TRUE(deep.X.HasValue());
        EXPECT_EQ(Bits(deep.X.Get()), Bits(c.value));
    }
}

// Integers keep their exact value; a number past the largest double, or not a JSON number, makes
// the whole text be refused as before.
TEST(NumberRead, IntegersExactAndBadNumbersRefuseTheText) {
    const auto all =
        Deserialize<AllKinds>(R"({"Int":-2147483648,"Port":2147483647,"Real":9007199254740993})");
    EXPECT_EQ(all.Int.Get(), -2147483647 - 1);
    EXPECT_EQ(all.Port.Get(), 2147483647u);
    EXPECT_EQ(all.Real.Get(), 9007199254740992.0);  // the integer, converted once

    for (const char* text :
         {"1e309", "-1.7976931348623159e308", "1" /* then 309 zeros */, "01", "1.", "1.e5", ".5",
          "1e", "1e+", "+1", "-", "--1", "0x10", "1E5.5", "Infinity", "NaN"}) {
        std::string number = text;
        if (number == "1") number += std::string(309, '0');
        SCOPED_TRACE(number);
        const auto point = Deserialize<Point>(GS::UniString(R"({"Y":1.0,"X":)" + number + "}"));
        EXPECT_FALSE(point.Y.HasValue());
        EXPECT_TRUE(Mirlec::Json::TryDeserialize<Point>(GS::UniString(R"({"X":)" + number + "}")) ==
                    std::nullopt);
    }
}

// The records fuzzer's find: a zero with a large exponent in a text that then fails to parse.
TEST(NumberRead, FuzzerInputReadsWithoutUndefinedBehaviour) {
    const std::string input("{\"X\":0e308,\"Y\"\xe5-0\".,\"Z0:1e-1912,\"Wi\0\0\0tiO\":-0.5e-7}",
                            51);
    EXPECT_FALSE(Deserialize<Point>(GS::UniString(input)).X.HasValue());
    EXPECT_EQ(Bits(Deserialize<Point>(R"({"X":0e100,"Y":-0e100})").Y.Get()), Bits(-0.0));
}

// Exponents of any length (JSONTestSuite's i_number_huge_exp.json is of this kind): past any
// double's range their digits change nothing, whichever reader takes the number. Several of these
// exponents wrap to a small one in 64 bits: 5 * 2^64 to 0, 2^64 + 1 to 1.
TEST(NumberRead, ExponentsOfAnyLengthReadAsFarPastTheRange) {
    using Mirlec::Json::detail::ReadNumber;
    using Kind = Mirlec::Json::detail::ReadNumberResult::Kind;
    struct Case {
        const char* text;
        std::optional<double> value;  // none: too big, the text is refused
    };
    const Case cases[] = {
        {"1e9999999999999999999", std::nullopt},
        {"1e92233720368547758080", std::nullopt},
        {"-2E+18446744073709551617", std::nullopt},
        {"0.4e00669999999999999999999999999999999999999999999999999999999999999999", std::nullopt},
        {"1e-9999999999999999999", 0.0},
        {"-1.5e-92233720368547758080", -0.0},
        {"1e-18446744073709551617", 0.0},
        {"0e9999999999999999999", 0.0},
        {"-0.0E+92233720368547758080", -0.0},
        // Leading zeros leave a small exponent.
        {"1.5e-000000000000000000000001", 0.15},
        {"25E+00000000000000000000000000002", 2500.0},
        {"-7e0000000000000000000000000000000000000000", -7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        const std::string followed = text + "]";
        const auto number = ReadNumber(followed.c_str());
        const std::string member = R"({"X":)" + text + "}";
        if (!c.value) {
            EXPECT_EQ(number.kind, Kind::TooBig);
            EXPECT_TRUE(Mirlec::Json::TryDeserialize<Point>(GS::UniString(member)) == std::nullopt);
            EXPECT_EQ(DeserializeArray<Point>(GS::UniString("[" + member + "]")).GetSize(), 0u);
            continue;
        }
        ASSERT_EQ(number.kind, Kind::Double);
        EXPECT_EQ(Bits(number.value), Bits(*c.value));
        EXPECT_EQ(number.end, followed.c_str() + text.size());
        const Point point = Deserialize<Point>(GS::UniString(member));
        ASSERT_TRUE(point.X.HasValue());
        EXPECT_EQ(Bits(point.X.Get()), Bits(*c.value));
        const GS::Array<Point> points = DeserializeArray<Point>(GS::UniString("[" + member + "]"));
        ASSERT_EQ(points.GetSize(), 1u);
        ASSERT_TRUE(points[0].X.HasValue());
        EXPECT_EQ(Bits(points[0].X.Get()), Bits(*c.value));
    }
}

// Numbers of up to 20 digits with the point anywhere and small exponents, where the parse reads
// on its own or leaves the number to the exact reader (digits past 2^53, powers of ten past 22):
// every one reads as the correctly rounded double.
TEST(NumberRead, ShortNumbersReadAsTheNearestDouble) {
    std::mt19937_64 random(53);
    std::string text = "[";
    std::vector<std::string> numbers;
    for (int i = 0; i < 200'000; ++i) {
        std::string number = random() % 2 == 0 ? "" : "-";
        const auto length = 1 + static_cast<int>(random() % 20);
        std::string digits;
        for (int d = 0; d < length; ++d)
            digits += static_cast<char>('0' + (d == 0 ? 1 + random() % 9 : random() % 10));
        if (i % 7 == 0) digits = std::to_string(std::uint64_t{1} << 53 | random() % 4);
        switch (random() % 3) {
            case 0:
                number += digits;
                break;
            case 1: {
                const auto point = 1 + random() % digits.size();
                number += digits.substr(0, point) + "." + digits.substr(point) +
                          (point == digits.size() ? "0" : "");
                break;
            }
            default:
                number += "0." + std::string(random() % 4, '0') + digits;
        }
        if (random() % 2 == 0) number += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        text += (i == 0 ? R"({"X":)" : R"(,{"X":)") + number + "}";
        numbers.push_back(number);
    }
    text += "]";
    const GS::Array<Point> points = DeserializeArray<Point>(GS::UniString(text));
    ASSERT_EQ(points.GetSize(), numbers.size());
    int wrong = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        double expected = 0;
        std::from_chars(numbers[i].data(), numbers[i].data() + numbers[i].size(), expected);
        if (!points[i].X.HasValue() || Bits(points[i].X.Get()) != Bits(expected)) {
            if (++wrong <= 5) ADD_FAILURE() << numbers[i];
        }
    }
    EXPECT_EQ(wrong, 0);
}

std::string Written(double value) {
    char text[Mirlec::Json::detail::DoubleTextBytes];
    return std::string(text, Mirlec::Json::detail::WriteDouble(value, text));
}

double ReadBack(const std::string& text) {
    const auto number = Mirlec::Json::detail::ReadNumber(text.c_str());
    EXPECT_EQ(number.kind, Mirlec::Json::detail::ReadNumberResult::Kind::Double) << text;
    EXPECT_EQ(number.end, text.c_str() + text.size()) << text;
    return number.value;
}

// Doubles from a fixed seed: random bits (every exponent), and values with many decimals in the
// range where the tenth decimal is cut, up to where two cut texts can read as one double.
double SeededDouble(std::mt19937_64& random, int i) {
    switch (i % 4) {
        case 0: {
            const double value = std::bit_cast<double>(random());
            return std::isfinite(value) ? value : 1.0 / static_cast<double>(i + 1);
        }
        case 1:
            return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
        case 2:
            return std::uniform_real_distribution<double>(524288.0, 1e6)(random);
        default: {
            const int power = std::uniform_int_distribution<int>(-12, 22)(random);
            return std::uniform_real_distribution<double>(-1.0, 1.0)(random) * std::pow(10, power);
        }
    }
}

TEST(NumberWrite, EveryWrittenTextReadsBackAndWritesTheSameBytes) {
    // The issue's example: Grisu2's longer digits, cut, read back as a double written otherwise.
    EXPECT_EQ(Written(8758.608880571801), "8758.6088805718");
    EXPECT_EQ(Written(ReadBack("8758.6088805718")), "8758.6088805718");

    std::mt19937_64 random(38);
    int changed = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const double value = SeededDouble(random, i);
        const std::string first = Written(value);
        const std::string second = Written(ReadBack(first));
        if (first != second && ++changed <= 5) {
            ADD_FAILURE() << value << " written " << first << ", then " << second;
        }
    }
    EXPECT_EQ(changed, 0);
}

// Where RapidJSON's digits were the shortest ones, the text is the one its writer gave.
TEST(NumberWrite, KeepsTheWritersFormWhereItsDigitsWereShortest) {
    const auto rapidJsonText = [](double value) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.SetMaxDecimalPlaces(10);
        writer.Double(value);
        return std::string(buffer.GetString(), buffer.GetSize());
    };
    const auto grisuDigits = [](double value) {
        char digits[32];
        int length = 0;
        int power = 0;
        rapidjson::internal::Grisu2(std::fabs(value), digits, &length, &power);
        return std::string(digits, static_cast<std::size_t>(length));
    };
    const auto shortestDigits = [](double value) {
        char text[32];
        const auto end =
            std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific)
                .ptr;
        std::string digits;
        for (const char* p = text; p != end && *p != 'e'; ++p) {
            if (*p != '.') digits += *p;
        }
        return digits;
    };
    std::mt19937_64 random(1924);
    int compared = 0;
    for (int i = 0; i < 200'000; ++i) {
        const double value = SeededDouble(random, i);
        if (value == 0 || grisuDigits(value) != shortestDigits(value)) continue;
        ++compared;
        ASSERT_EQ(Written(value), rapidJsonText(value)) << value;
    }
    EXPECT_GT(compared, 150'000);
    for (const double value : {0.0, -0.0, 5.0, 1e21, 1e-7, 1e-12, -1e-12, 123456.5, 1e20}) {
        EXPECT_EQ(Written(value), rapidJsonText(value));
    }
}

// Both ways a record is written (streamed members, a hand-written Write's document) take the
// form: the double of "8758.6088805718" is not written "8758.6088805717".
TEST(NumberWrite, StreamedAndDocumentWritesTakeTheForm) {
    Point point;
    point.X.Set(8758.6088805718);
    EXPECT_EQ(Serialize(point, true).ToUtf8(), R"({"X":8758.6088805718})");
    Property<double> member{"V"};
    member.Set(8758.6088805718);
    EXPECT_EQ(jsontest::WriteOne(member, false), R"({"V":8758.6088805718})");
}

// Records are written in this form: their text reads back and writes the same bytes.
TEST(NumberWrite, RecordTextsWriteTheSameAfterReadingBack) {
    std::mt19937_64 random(7);
    GS::Array<Point> points;
    points.PushNew().X.Set(8758.608880571801);
    for (int i = 0; i < 50'000; ++i) {
        Point& point = points.PushNew();
        point.X.Set(SeededDouble(random, i));
        point.Y.Set(SeededDouble(random, i + 1));
    }
    const GS::UniString first = Mirlec::Json::SerializeArray(points, true);
    const GS::UniString second = Mirlec::Json::SerializeArray(DeserializeArray<Point>(first), true);
    EXPECT_TRUE(first.ToUtf8() == second.ToUtf8());
}

}  // namespace
