// Records to JSON text and back: the text the writer makes and what texts the readers accept.

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "Json/Serialization.hpp"
#include "TestRecords.hpp"

namespace {

using Mirlec::Json::Deserialize;
using Mirlec::Json::DeserializeArray;
using Mirlec::Json::Serialize;
using Mirlec::Json::SerializeArray;
using Mirlec::Json::TryDeserialize;
using testrecords::AllKinds;
using testrecords::IdName;
using testrecords::Point;

std::string TextOfX(double x) {
    Point point;
    point.X.Set(x);
    return Serialize(point, true).ToUtf8();
}

TEST(TextWrite, DoublesWithAtMostTenDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {5.0, "5.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.23456789012345, "1.2345678901"},
        {0.12345678919, "0.1234567891"},  // cut after the tenth decimal, never rounded up
        {0.99999999999, "0.9999999999"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {1e-10, "1e-10"},
        {1e-12, "0.0"},
        {-1e-12, "-0.0"},
        {1.5e-7, "1.5e-7"},
        {123456.5, "123456.5"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e21"},
        {-1.7976931348623157e308, "-1.7976931348623157e308"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextOfX(c.value), std::string(R"({"X":)") + c.text + "}") << c.text;
    }
}

TEST(TextWrite, StringEscapes) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"tab\there", R"("tab\there")"},
        {"line\nbreak\r", R"("line\nbreak\r")"},
        {"quote\"back\\slash", R"("quote\"back\\slash")"},
        {"\b\f", R"("\b\f")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001F")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"a/b", R"("a/b")"},
        {"Zo\xc3\xab \xf0\x9f\x98\x80", "\"Zo\xc3\xab \xf0\x9f\x98\x80\""},
    };
    for (const Case& c : cases) {
        IdName record;
        record.Name.Set(GS::UniString(c.text, CC_UTF8));
        const GS::UniString json = Serialize(record, true);
        EXPECT_EQ(json.ToUtf8(), R"({"Name":)" + c.json + "}") << c.json;
        EXPECT_EQ(Deserialize<IdName>(json).Name.Get().ToUtf8(), c.text) << c.json;
    }
}

// What writeUnset decides: unset members and empty arrays out, or null and [].
TEST(TextWrite, UnsetNullAndEmptyArray) {
    struct Case {
        const char* name;
        bool omitUnset;
        const char* json;
    };
    AllKinds record;
    const Case cases[] = {
        {"omit", true, "{}"},
        {"write unset", false,
         R"({"Int":null,"Port":null,"Real":null,"Flag":null,"Text":null,"Date":null,"Tag":null,)"
         R"("Nested":null,"Ids":[],"Names":[],"Items":[]})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Serialize(record, c.omitUnset).ToUtf8(), c.json) << c.name;

    // A null read leaves a member unset, an empty array leaves the array empty: both are written
    // back the same way.
    const auto read = Deserialize<AllKinds>(R"({"Int":null,"Ids":[],"Nested":null})");
    EXPECT_EQ(Serialize(read, true).ToUtf8(), "{}");
}

TEST(TextWrite, Arrays) {
    EXPECT_EQ(SerializeArray(GS::Array<IdName>{}, true).ToUtf8(), "[]");
    GS::Array<IdName> records;
    records.PushNew().Id.Set(1);
    records.PushNew().Name.Set("b");
    EXPECT_EQ(SerializeArray(records, true).ToUtf8(), R"([{"Id":1},{"Name":"b"}])");
    EXPECT_EQ(SerializeArray(records, false).ToUtf8(),
              R"([{"Id":1,"Name":null},{"Id":null,"Name":"b"}])");
}

TEST(TextWrite, NonFiniteNumberNeverBreaksTheText) {
    GS::Array<Point> points;
    points.PushNew().X.Set(std::numeric_limits<double>::quiet_NaN());
    points.GetLast().Y.Set(1.0);
    points.PushNew().X.Set(std::numeric_limits<double>::infinity());
    EXPECT_EQ(SerializeArray(points, true).ToUtf8(), R"([{"Y":1.0},{}])");
}

// --- Reading text -------------------------------------------------------------------------------

// A double read back from its text is the same double, and writes the same text again: every
// reader (one record, an array read element by element) takes numbers to the nearest double.
TEST(TextRead, DoublesReadBackAsWrittenAndWriteTheSameTextAgain) {
    const auto readBack = [](const std::string& text) {
        const Point one = Deserialize<Point>(GS::UniString(text, CC_UTF8));
        const GS::Array<Point> list =
            DeserializeArray<Point>(GS::UniString("[" + text + "]", CC_UTF8));
        EXPECT_EQ(list.GetSize(), 1u) << text;
        EXPECT_TRUE(one.X.HasValue()) << text;
        if (list.GetSize() == 1 && one.X.HasValue()) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(list[0].X.Get()),
                      std::bit_cast<std::uint64_t>(one.X.Get()))
                << text;
        }
        return one.X.ValueOr(0.0);
    };
    const double values[] = {
        6.170549958284882e264,
        -2.374623746732768e47,
        0.1,
        -2.5,
        123456.5,
        1e21,
        1e23,
        1.7976931348623157e308,
        4.35e-5,
        9007199254740993.0,
    };
    for (const double value : values) {
        const std::string text = TextOfX(value);
        const double back = readBack(text);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
        EXPECT_EQ(TextOfX(back), text);
    }

    // Doubles of every exponent, from a fixed seed. From 1e7 up the text holds every digit the
    // double needs, so the same double comes back; below, the text may be cut after its tenth
    // decimal, and what comes back writes that same text.
    std::mt19937_64 bits(20261213);
    for (int i = 0; i < 10000; ++i) {
        const double value = std::bit_cast<double>(bits());
        if (!std::isfinite(value)) continue;
        const std::string text = TextOfX(value);
        const double back = readBack(text);
        if (std::fabs(value) >= 1e7) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value))
                << text;
        }
        ASSERT_EQ(TextOfX(back), text);
    }
}

TEST(TextRead, RecordFromText) {
    struct Case {
        std::string text;
        bool filled;  // Id 1 was read
    };
    const Case cases[] = {
        {R"({"Id":1})", true},
        {" \t\r\n{\"Id\":1} \n", true},
        {"", false},
        {"   ", false},
        {"{}", false},
        {R"({"Id":1} {"Id":2})", false},
        {R"({"Id":1} x)", false},
        {R"({"Id":1},)", false},
        {R"({"Id":1,})", false},
        {R"({"Id":1 /* c */})", false},
        {R"({"Id":NaN})", false},
        {R"({'Id':1})", false},
        {R"({"Id":1)", false},
        {R"([{"Id":1}])", false},
        {R"("text")", false},
        {"1", false},
        {"true", false},
        {"null", false},
        {"\xef\xbb\xbf{\"Id\":1}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const IdName fromText = Deserialize<IdName>(GS::UniString(c.text, CC_UTF8));
        const IdName fromCText = Deserialize<IdName>(c.text.c_str());
        EXPECT_EQ(fromText.Id.HasValue(), c.filled);
        EXPECT_EQ(fromCText.Id.HasValue(), c.filled);
        EXPECT_FALSE(fromText.Name.HasValue());
    }
}

TEST(TextRead, CTextEndsAtFirstNul) {
    const char bytes[] = "{\"Id\":1}\0garbage";
    EXPECT_EQ(Deserialize<IdName>(bytes).Id.Get(), 1);
    EXPECT_FALSE(Deserialize<IdName>(static_cast<const char*>(nullptr)).Id.HasValue());
}

// Input that must be read as given or refused: the whole text, or nothing.
TEST(TextRead, TryDeserializeReadsTheWholeTextOrGivesNothing) {
    const std::string nul(1, '\0');
    for (const std::string& refused :
         {std::string(), std::string("{\"Id\":1"), std::string(R"([{"Id":1}])"), "{\"Id\":1}" + nul,
          "{\"Id\":1}" + nul + "garbage", "{\"Name\":\"a" + nul + "b\"}"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(TryDeserialize<IdName>(GS::UniString(refused, CC_UTF8)).has_value());
    }
    const auto empty = TryDeserialize<IdName>(GS::UniString("{}"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->Id.HasValue());
    const auto read =
        TryDeserialize<IdName>(GS::UniString(R"({"Id":1,"Name":"a\u0000b"})", CC_UTF8));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Id.Get(), 1);
    EXPECT_EQ(read->Name.Get().ToUtf8(), "a" + nul + "b");
}

TEST(TextRead, TextWithNulEndsThere) {
    // The NUL early in a block, late in one, and in the bytes after the last whole block; what
    // follows it (ill-formed UTF-8 too) is never read.
    for (const std::string& array :
         {std::string("[{\"Id\":1}]"), std::string("[{\"Id\":1,\"Name\":\"0123456789abcdef\"}]")}) {
        for (const std::string& after : {std::string("garbage\xFF"), std::string("]")}) {
            const std::string text = array + std::string(1, '\0') + after;
            SCOPED_TRACE(text);
            const GS::Array<IdName> records =
                DeserializeArray<IdName>(GS::UniString(text, CC_UTF8));
            ASSERT_EQ(records.GetSize(), 1u);
            EXPECT_EQ(records[0].Id.Get(), 1);
        }
    }
    EXPECT_TRUE(DeserializeArray<IdName>(GS::UniString(std::string("[\0]", 3), CC_UTF8)).IsEmpty());

    // The text is copied in steps of 16 and 64 bytes: a NUL at every place in the first steps.
    for (std::size_t length = 0; length < 140; ++length) {
        const std::string name(length, 'n');
        const std::string text = "[{\"Id\":1,\"Name\":\"" + name + "\"}]" + std::string(1, '\0') +
                                 std::string(70, '\xFF');
        SCOPED_TRACE(length);
        const GS::Array<IdName> records = DeserializeArray<IdName>(GS::UniString(text, CC_UTF8));
        ASSERT_EQ(records.GetSize(), 1u);
        EXPECT_EQ(records[0].Name.Get().ToUtf8(), name);
    }
}

// Strings are scanned for their end a block of bytes at a time: wherever a string starts in the
// text, however long it is and wherever an escape or a character that ends the scan falls, the
// text read is the one written, as one record and as an array element; a raw control character
// still makes the text fail.
TEST(TextRead, StringsWhereverTheirEscapesFall) {
    const std::size_t shifts[] = {0, 1, 15};  // blanks before the record
    for (const std::size_t shift : shifts) {
        for (std::size_t length = 0; length <= 40; ++length) {
            // -1: no escape; else the position of the character written escaped.
            for (int at = -1; at < static_cast<int>(length); ++at) {
                std::string name;
                for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('a' + i % 26);
                if (at >= 0) name[static_cast<std::size_t>(at)] = "\"\n\\"[at % 3];
                IdName record;
                record.Name.Set(GS::UniString(name, CC_UTF8));
                const std::string json = std::string(shift, ' ') + Serialize(record, true).ToUtf8();
                SCOPED_TRACE(json);
                EXPECT_EQ(Deserialize<IdName>(json.c_str()).Name.Get().ToUtf8(), name);
                const GS::Array<IdName> records =
                    DeserializeArray<IdName>(GS::UniString("[" + json + "," + json + "]", CC_UTF8));
                ASSERT_EQ(records.GetSize(), 2u);
                EXPECT_EQ(records[1].Name.Get().ToUtf8(), name);
            }
            std::string raw = std::string(shift, ' ') + "{\"Name\":\"" + std::string(length, 'x');
            raw.insert(raw.size() - length / 2, 1, '\t');
            EXPECT_FALSE(Deserialize<IdName>((raw + "\"}").c_str()).Name.HasValue()) << raw;
        }
    }
}

TEST(TextRead, NonAsciiText) {
    const auto record = Deserialize<IdName>(
        GS::UniString("{\"Name\":\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac\"}", CC_UTF8));
    EXPECT_EQ(record.Name.Get().ToUtf8(), "\xc3\xa9t\xc3\xa9 \xe2\x82\xac");
}

TEST(TextRead, ArrayFromText) {
    struct Case {
        std::string text;
        std::vector<std::optional<Int32>> ids;  // one entry per record
    };
    // An element with thousands of members needs more room to be parsed than those around it.
    std::string wide = R"({"Id":9)";
    for (int i = 0; i < 5000; ++i) wide += ",\"m" + std::to_string(i) + "\":" + std::to_string(i);
    wide += "}";
    const Case cases[] = {
        {"", {}},
        {"[]", {}},
        {" [ ] ", {}},
        {R"([{"Id":1},{"Id":2}])", {1, 2}},
        {R"([null,{"Id":2}])", {std::nullopt, 2}},
        {R"([true,false])", {std::nullopt, std::nullopt}},
        {R"([1,"x",[{"Id":3}]])", {std::nullopt, std::nullopt, std::nullopt}},
        {R"({"Id":1})", {}},
        {R"([{"Id":1}] [])", {}},
        {R"([{"Id":1},])", {}},
        {"null", {}},
        // the root array's own syntax, element by element
        {"\t\r\n[\n{\"Id\":1}\r,\t{\"Id\":2} ]\n", {1, 2}},
        {R"([,{"Id":1}])", {}},
        {R"([{"Id":1} {"Id":2}])", {}},
        {R"([{"Id":1},{"Id":}])", {}},
        {R"([{"Id":1})", {}},
        {R"([{"Id":1}]])", {}},
        {"[", {}},
        // elements of any size, one after another
        {"[" + wide + R"(,{"Id":2},)" + wide + R"(,{"Id":4}])", {9, 2, 9, 4}},
        {R"([{"Id":1},)" + wide + R"(,{"Id":}])", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        const GS::Array<IdName> records = DeserializeArray<IdName>(GS::UniString(c.text, CC_UTF8));
        ASSERT_EQ(records.GetSize(), c.ids.size());
        for (UIndex i = 0; i < records.GetSize(); ++i) {
            EXPECT_EQ(records[i].Id.AsOptional(), c.ids[i]);
        }
    }
}

TEST(TextRead, DeepNestingNeitherCrashesNorChangesResults) {
    const std::string deep(1'000'000, '[');
    EXPECT_FALSE(Deserialize<IdName>(GS::UniString(deep, CC_UTF8)).Id.HasValue());
    EXPECT_TRUE(DeserializeArray<IdName>(GS::UniString(deep, CC_UTF8)).IsEmpty());

    const std::string nested = std::string(100'000, '[') + std::string(100'000, ']');
    const std::string text = R"({"Id":7,"Deep":)" + nested + "}";
    EXPECT_EQ(Deserialize<IdName>(GS::UniString(text, CC_UTF8)).Id.Get(), 7);
}

std::string Written(const rapidjson::Document& document) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The iterative parse gives the same documents as the recursive one.
TEST(TextRead, IterativeParseMatchesRecursiveParse) {
    const char* texts[] = {
        R"({"a":[1,2.5,-3e2,true,false,null,"s\u00e9",{"b":{}}],"c":[]})",
        R"([{"Id":1},[],[[]],{"x":{"y":{"z":[1]}}}])",
        R"({"dup":1,"dup":2})",
        R"({"big":18446744073709551616,"neg":-9223372036854775808,"small":1e-320})",
        R"({"a":1,})",
        R"([1,2)",
        "",
        "\"top\"",
    };
    for (const char* text : texts) {
        rapidjson::Document recursive;
        recursive.Parse(text);
        rapidjson::Document iterative;
        iterative.Parse<rapidjson::kParseIterativeFlag>(text);
        EXPECT_EQ(recursive.HasParseError(), iterative.HasParseError()) << text;
        if (!recursive.HasParseError()) {
            // Compared as written text: member order and repeated names count.
            EXPECT_EQ(Written(recursive), Written(iterative)) << text;
        }
    }
}

}  // namespace
