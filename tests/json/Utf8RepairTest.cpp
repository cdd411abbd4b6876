// Text that is not UTF-8, and surrogate escapes without their pair, read as U+FFFD, so that what
// the record layer writes back is always valid JSON.

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>

#include "Json/Serialization.hpp"
#include "Json/Utf8Repair.hpp"
#include "TestRecords.hpp"

namespace {

using Mirlec::Json::Deserialize;
using Mirlec::Json::DeserializeArray;
using Mirlec::Json::Serialize;
using Mirlec::Json::SerializeArray;
using testrecords::IdName;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// Valid JSON whose strings hold well-formed UTF-8 only (the reader checks the encoding).
bool IsValidJsonText(const std::string& text) {
    // kParseValidateEncodingFlag makes the parse fail on ill-formed UTF-8 inside strings, and the
    // explicit length keeps any bytes after a NUL in the check.
    rapidjson::Document document;
    document.Parse<rapidjson::kParseValidateEncodingFlag>(text.c_str(), text.size());
    return !document.HasParseError();
}

// One repair case: the raw bytes set between the quotes of a JSON string, and the UTF-8 the record
// is expected to hold after reading.
struct Case {
    const char* what;
    std::string json;  // the bytes between the quotes of a JSON string
    std::string text;  // what the record holds after reading
};

// The expectations differ by kind. A truncated sequence becomes one U+FFFD, while each byte of an
// overlong, surrogate or out-of-range encoding becomes its own. A lone surrogate escape becomes
// one, and a well-formed pair of escapes is kept.
const Case Cases[] = {
    {"ascii", "plain", "plain"},
    {"two-byte", "\xC3\xA9", "\xC3\xA9"},
    {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"stray continuation", "a\x80z", "a" + R + "z"},
    {"two stray continuations", "\x80\xBF", R + R},
    {"truncated two-byte at end", "a\xC3", "a" + R},
    {"truncated three-byte", "\xE2\x82z", R + "z"},
    {"truncated four-byte", "\xF0\x9F\x98z", R + "z"},
    {"truncated four-byte at end", "\xF0\x9F", R},
    {"lead followed by lead", "\xC3\xC3\xA9", R + "\xC3\xA9"},
    {"overlong two-byte", "\xC0\xAF", R + R},
    {"overlong C1", "\xC1\xBF", R + R},
    {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
    {"overlong four-byte", "\xF0\x80\x80\xAF", R + R + R + R},
    {"encoded high surrogate", "\xED\xA0\x80", R + R + R},
    {"encoded low surrogate", "\xED\xB0\x80", R + R + R},
    {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
    {"F5 lead", "\xF5\x80", R + R},
    {"FF byte", "x\xFFy", "x" + R + "y"},
    {"lone high surrogate escape", "a\\ud800b", "a" + R + "b"},
    {"lone high surrogate escape at end", "\\uD83D", R},
    {"high surrogate escape before a non-surrogate", "\\ud800\\u0041", R + "A"},
    {"two high surrogate escapes", "\\ud800\\ud800", R + R},
    {"lone low surrogate escape", "a\\udc00b", "a" + R + "b"},
    {"low then high escape", "\\udc00\\ud800", R + R},
    {"valid surrogate pair kept", "\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
    {"valid pair after a lone high", "\\ud800\\ud83d\\ude00", R + "\xF0\x9F\x98\x80"},
    {"escaped backslash before u", "\\\\ud800", "\\ud800"},
    {"other escapes kept", "\\u00e9\\n\\\"", "\xC3\xA9\n\""},
};

TEST(Utf8Repair, StringValuesReadAsWellFormedText) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        // Id comes before the string to repair, so the check below shows that the repair does not
        // stop the other members from being read.
        const std::string json = "{\"Id\":1,\"Name\":\"" + c.json + "\"}";
        const IdName fromText = Deserialize<IdName>(GS::UniString(json, CC_UTF8));
        // The C-string reader is a separate entry point and must repair exactly as the UniString
        // reader does.
        const IdName fromCText = Deserialize<IdName>(json.c_str());
        ASSERT_TRUE(fromText.Name.HasValue());
        EXPECT_EQ(fromText.Name.Get().ToUtf8(), c.text);
        EXPECT_EQ(fromCText.Name.Get().ToUtf8(), c.text);
        EXPECT_EQ(fromText.Id.Get(), 1);

        const std::string written = Serialize(fromText, true).ToUtf8();
        // Writing back what was read must give JSON that passes the encoding check.
        EXPECT_TRUE(IsValidJsonText(written)) << written;
        const GS::Array<IdName> many =
            DeserializeArray<IdName>(GS::UniString("[" + json + "]", CC_UTF8));
        ASSERT_EQ(many.GetSize(), 1u);
        EXPECT_EQ(many[0].Name.Get().ToUtf8(), c.text);
        EXPECT_TRUE(IsValidJsonText(SerializeArray(many, true).ToUtf8()));
    }
}

// The text is scanned in blocks of bytes: every case reads alike wherever in a block it falls,
// across the end of one block included.
TEST(Utf8Repair, EveryPositionInTheTextReadsAlike) {
    for (const Case& c : Cases) {
        // Shifts of 0 to 79 place each case at every offset within the blocks, including across a
        // block end.
        for (std::size_t shift = 0; shift < 80; ++shift) {
            SCOPED_TRACE(std::string(c.what) + " after " + std::to_string(shift));
            // The padding is plain ASCII, so it passes through unchanged and the expected text is
            // simply pad plus the case's text.
            const std::string pad(shift, '.');
            const std::string json = "[{\"Name\":\"" + pad + c.json + "\"}]";
            const GS::Array<IdName> many = DeserializeArray<IdName>(GS::UniString(json, CC_UTF8));
            ASSERT_EQ(many.GetSize(), 1u);
            ASSERT_TRUE(many[0].Name.HasValue());
            EXPECT_EQ(many[0].Name.Get().ToUtf8(), pad + c.text);
        }
    }
}

TEST(Utf8Repair, MemberNamesAndDictionaryTextReadAsWellFormedText) {
    // The ill-formed bytes sit in a member name and the lone surrogate escape in a value, both
    // inside a record read by hand-written code.
    const std::string json = "{\"headers\":{\"X-\xC3\":\"v\\udfff\",\"ok\":\"\xE2\x82\xAC\"}}";
    const auto record = Deserialize<testrecords::WithDictionary>(GS::UniString(json, CC_UTF8));
    ASSERT_TRUE(record.Headers.HasValue());
    // The dictionary key is looked up by its repaired form, which shows that the member name was
    // repaired before it was stored.
    EXPECT_EQ(record.Headers.Get().entries.Get(GS::UniString("X-" + R, CC_UTF8)),
              GS::UniString("v" + R, CC_UTF8));
    EXPECT_EQ(record.Headers.Get().entries.Get(GS::UniString("ok")),
              GS::UniString("\xE2\x82\xAC", CC_UTF8));
    EXPECT_TRUE(IsValidJsonText(Serialize(record, true).ToUtf8()));
}

TEST(Utf8Repair, RepairsOnlyWhatIsIllFormed) {
    // The encoded surrogate counts as invalid even though its bytes have the form of a three-byte
    // sequence.
    EXPECT_TRUE(Mirlec::Json::detail::IsValidUtf8("a\xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_FALSE(Mirlec::Json::detail::IsValidUtf8("\xED\xA0\x80"));
    EXPECT_EQ(Mirlec::Json::detail::RepairUtf8(""), "");
    // The complete first sequence is kept, and only the truncated sequence that follows is
    // replaced, by a single U+FFFD.
    EXPECT_EQ(Mirlec::Json::detail::RepairUtf8("\xE2\x82\xAC\xE2\x82"), "\xE2\x82\xAC" + R);
}

}  // namespace
