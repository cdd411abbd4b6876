/*
 * Checks the host's versions of the core library types against fixed cases. UniString counts,
 * cuts, converts, splits and compares text by code point. HashTable keeps insertion order through
 * overwrites and deletes, and Guid text round-trips while bad texts give a null guid. Further
 * tests cover the 32-bit time value's range, calendar edges and clock wrap, strtovalue's parsing,
 * handle counting and an exception's code and message. Only the clock test changes shared state,
 * and it puts the offset back to 0 before it checks anything.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "GSRoot/Array.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/HashTable.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "GSRoot/TimeFunctions.hpp"
#include "GSRoot/UniString.hpp"

namespace {

// The text has five code points, which in UTF-8 take one, two, three and four bytes plus one, so
// each index and length below counts code points, not bytes.
TEST(UniString, CountsAndCutsByCodePoint) {
    const GS::UniString text("aé€😀b", CC_UTF8);
    EXPECT_EQ(text.GetLength(), 5u);
    EXPECT_EQ(text.GetSubstring(1, 3), GS::UniString("é€😀", CC_UTF8));
    // A length running past the end is clipped: from index 4 only "b" is left, though 10
    // characters are asked for.
    EXPECT_EQ(text.GetSubstring(4, 10), GS::UniString("b"));
    // A start past the end gives an empty string rather than failing.
    EXPECT_EQ(text.GetSubstring(9, 1), GS::UniString(""));
    EXPECT_EQ(text.FindFirst(GS::UniString("😀", CC_UTF8)), 3u);
    // MaxUIndex is the answer for text that is not found.
    EXPECT_EQ(text.FindFirst("x"), MaxUIndex);
}

// The default code is Windows-1252, as on a Western Windows; UTF-8 is taken as it is.
TEST(UniString, ConvertsBetweenTheDefaultCodeAndUnicode) {
    const struct {
        std::string utf8;
        std::string inDefaultCode;  // what ToCStr gives in CC_Default
    } cases[] = {
        {"plain", "plain"},
        {"Jørn Utzon", "J\xF8rn Utzon"},
        {"€ ‚ Ÿ Œ ™", "\x80 \x82 \x9F \x8C \x99"},
        {"\xC2\x81\xC2\x9D", "\x81\x9D"},  // bytes the code page leaves undefined
        {"Übersicht ✓ 東京 😀",
         "\xDC"
         "bersicht ? ?? ?"},
        {"bad \xC3 \xED\xA0\x80 end", "bad ? ??? end"},  // malformed UTF-8, byte by byte
    };
    // Each case is checked three ways: UTF-8 back out whole, UTF-8 through ToCStr, and the default
    // code through ToCStr; SCOPED_TRACE names the failing case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        const GS::UniString text(c.utf8, CC_UTF8);
        // ToUtf8 gives back the bytes it was given even when they are not valid UTF-8, as the last
        // case shows; only the conversion to the default code replaces what it cannot read.
        EXPECT_EQ(text.ToUtf8(), c.utf8);
        EXPECT_STREQ(text.ToCStr(0, text.GetLength(), CC_UTF8, 0).Get(), c.utf8.c_str());
        // Characters the default code cannot hold become one '?' each, so "東京" gives two and the
        // four-byte emoji only one; in malformed input each bad byte gets its own '?', three for
        // the three-byte run.
        EXPECT_STREQ(text.ToCStr(0, text.GetLength(), CC_Default, 0).Get(),
                     c.inDefaultCode.c_str());
    }
    // Text given without a code is in the default code.
    EXPECT_EQ(GS::UniString("J\xF8rn").ToUtf8(), "Jørn");
    // A std::string argument is read in the default code as well, not only a C string.
    EXPECT_EQ(GS::UniString(std::string("\x80")).ToUtf8(), "€");
    // Appending a C string also reads it in the default code.
    EXPECT_EQ((GS::UniString("a") + "\xE9").ToUtf8(), "aé");
    // UTF-8 read as the default code is not the text it was.
    EXPECT_NE(GS::UniString("Jørn"), GS::UniString("Jørn", CC_UTF8));
    // Every byte but 0, which would end the C string, survives the trip into Unicode and back, the
    // code page's undefined bytes included.
    for (int byte = 1; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const GS::UniString text(one, CC_Default);
        // Comparing the result with a std::string compares text, not pointers.
        EXPECT_EQ(text.ToCStr(0, 1, CC_Default, 0).Get(), one) << byte;
    }
}

// ToCStr converts a part: from a start, a number of characters (both in code points, clipped).
TEST(UniString, ConvertsThePartFromAStartForALength) {
    const GS::UniString text("aé€😀b", CC_UTF8);
    const struct {
        UIndex from;
        USize range;
        std::string utf8;
        std::string inDefaultCode;
    } cases[] = {
        {0, 5, "aé€😀b", "a\xE9\x80?b"},
        {0, MaxUIndex, "aé€😀b", "a\xE9\x80?b"},
        {1, 2, "é€", "\xE9\x80"},
        {3, 1, "😀", "?"},
        {4, 9, "b", "b"},
        {5, 1, "", ""},
        {99, 5, "", ""},  // a code passed for the start lands here: nothing
        {0, 0, "", ""},
    };
    // The trace tags failures with the start and length, since three cases all expect the same
    // empty text.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.range));
        EXPECT_STREQ(text.ToCStr(c.from, c.range, CC_UTF8, 0).Get(), c.utf8.c_str());
        EXPECT_STREQ(text.ToCStr(c.from, c.range, CC_Default, 0).Get(), c.inDefaultCode.c_str());
    }
    // The whole text in UTF-8 is the text as held, valid while the string is unchanged.
    EXPECT_EQ(text.ToCStr(0, text.GetLength(), CC_UTF8, 0).Get(), text.ToUtf8().c_str());
}

TEST(UniString, SplitKeepsOrDropsEmptyParts) {
    struct Case {
        const char* text;
        GS::EmptyPartProcessing mode;
        std::vector<std::string> parts;
    };
    // With KeepEmptyParts, "/a//b/" gives five parts: one before the leading slash, one between
    // the two slashes and one after the trailing slash. SkipEmptyParts drops those three, and an
    // empty text gives no parts at all.
    const Case cases[] = {
        {"a/b/c", GS::SkipEmptyParts, {"a", "b", "c"}},
        {"/a//b/", GS::SkipEmptyParts, {"a", "b"}},
        {"/a//b/", GS::KeepEmptyParts, {"", "a", "", "b", ""}},
        {"", GS::SkipEmptyParts, {}},
        {"name", GS::SkipEmptyParts, {"name"}},
    };
    for (const Case& c : cases) {
        GS::Array<GS::UniString> parts;
        // The count is asserted before the loop, so the loop never reads past the parts Split
        // filled in.
        const USize n = GS::UniString(c.text, CC_UTF8).Split("/", c.mode, &parts);
        ASSERT_EQ(n, c.parts.size()) << c.text;
        for (USize i = 0; i < n; ++i) EXPECT_EQ(parts[i].ToUtf8(), c.parts[i]) << c.text;
    }
}

TEST(UniString, CompareAnswersOneForEqualTexts) {
    // Case-insensitively "apple" comes before "Banana" (answer 0), though in case-sensitive code
    // order the capital B would sort first; an empty text sorts before "a", so "a" against ""
    // answers 2.
    const struct {
        const char* a;
        const char* b;
        GS::CaseSensitivity cs;
        int expected;  // 1 equal; this host's own: 0 when a comes first, 2 when b does
    } cases[] = {
        {"State", "sTATE", GS::CaseInsensitive, 1},
        {"Übersicht", "üBERSICHT", GS::CaseInsensitive, 1},
        {"State", "State", GS::CaseSensitive, 1},
        {"State", "sTATE", GS::CaseSensitive, 0},
        {"apple", "Banana", GS::CaseInsensitive, 0},
        {"Banana", "apple", GS::CaseInsensitive, 2},
        {"", "", GS::CaseInsensitive, 1},
        {"a", "", GS::CaseSensitive, 2},
    };
    for (const auto& c : cases) {
        const GS::UniString a(c.a, CC_UTF8);
        const GS::UniString b(c.b, CC_UTF8);
        EXPECT_EQ(a.Compare(b, c.cs), c.expected) << c.a << " " << c.b;
        // IsEqual must agree with Compare: true exactly when Compare answers 1.
        EXPECT_EQ(a.IsEqual(b, c.cs), c.expected == 1) << c.a << " " << c.b;
    }
}

TEST(UniString, CaseInsensitiveCompareAndPrintf) {
    // Without a case argument, IsEqual compares case-sensitively, as the next line shows.
    EXPECT_TRUE(GS::UniString("State").IsEqual("sTATE", GS::CaseInsensitive));
    EXPECT_FALSE(GS::UniString("State").IsEqual("sTATE"));
    EXPECT_EQ(GS::UniString::Printf("%s-%d", "x", 42), GS::UniString("x-42"));
    GS::UniString r("a.b.c");
    // ReplaceAll changes every occurrence, here with a longer replacement, and returns the result
    // for the comparison.
    EXPECT_EQ(r.ReplaceAll(".", "::"), GS::UniString("a::b::c"));
}

TEST(HashTable, IteratesInInsertionOrderAcrossDeletes) {
    GS::HashTable<GS::UniString, int> table;
    EXPECT_TRUE(table.Add("z", 1));
    EXPECT_TRUE(table.Add("a", 2));
    // Add refuses a key already present and keeps its value: z stays 1 until the Put below.
    EXPECT_FALSE(table.Add("z", 9));
    table.Put("m", 3);
    // Put overwrites z in place, so z keeps its first position, ahead of m.
    table.Put("z", 4);
    EXPECT_TRUE(table.Delete("a"));
    EXPECT_FALSE(table.Delete("a"));
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& [k, v] : table) seen.emplace_back(k.ToUtf8(), v);
    // With a deleted, iteration yields z then m: insertion order, carrying the overwritten value.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"z", 4}, {"m", 3}}));
    EXPECT_EQ(table.Get("m"), 3);
    // Get on a missing key throws std::out_of_range rather than giving a default.
    EXPECT_THROW(table.Get("a"), std::out_of_range);

    // Many keys, every other one deleted again: the rest are found and keep their order.
    GS::HashTable<Int32, Int32> numbers;
    // The keys step by 64, so every key shares the same low six bits.
    for (Int32 n = 0; n < 5000; ++n) ASSERT_TRUE(numbers.Add(n * 64, n));
    for (Int32 n = 0; n < 5000; n += 2) ASSERT_TRUE(numbers.Delete(n * 64));
    EXPECT_EQ(numbers.GetSize(), 2500u);
    for (Int32 n = 0; n < 5000; ++n) {
        const Int32* value = numbers.GetPtr(n * 64);
        // Exactly the odd n remain, and GetPtr gives null for each deleted key.
        ASSERT_EQ(value != nullptr, n % 2 == 1) << n;
        if (value != nullptr) {
            EXPECT_EQ(*value, n);
        }
    }
    // Iteration keeps insertion order, so the survivors come as values 1, 3, 5 and so on up to
    // 4999.
    Int32 expected = 1;
    for (const auto& [key, value] : numbers) {
        EXPECT_EQ(value, expected);
        expected += 2;
    }
    // Clear empties the table and leaves it usable: key 64 is gone and can be added again.
    numbers.Clear();
    EXPECT_FALSE(numbers.ContainsKey(64));
    EXPECT_TRUE(numbers.Add(64, 1));
}

TEST(Guid, TextRoundTripAndRejects) {
    const GS::Guid g = GS::Guid::Generate();
    EXPECT_FALSE(g.IsNull());
    // Parsing accepts lower-case hex, though ToUniString writes upper case.
    EXPECT_EQ(GS::Guid(g.ToUniString()), g);
    EXPECT_EQ(GS::Guid(g.ToUniString().ToLowerCase()), g);
    // 36 characters: 32 hex digits and four hyphens.
    EXPECT_EQ(g.ToUniString().GetLength(), 36u);
    const GS::Guid fixed("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    EXPECT_EQ(fixed.ToUniString().ToUtf8(), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    EXPECT_EQ(GS::Guid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"), fixed);
    // Each bad text gives the null guid instead of throwing: empty, not hex at all, a last group
    // one digit short, a separator that is not a hyphen, and a G that is no hex digit.
    for (const char* bad :
         {"", "not a guid", "12345678-1234-1234-1234-12345678901",
          "12345678x1234-1234-1234-123456789012", "G2345678-1234-1234-1234-123456789012"}) {
        EXPECT_TRUE(GS::Guid(bad).IsNull()) << bad;
    }
    std::set<GS::UniString> texts;
    // 100 generated guids must give 100 distinct texts.
    for (int i = 0; i < 100; ++i) texts.insert(GS::Guid::Generate().ToUniString());
    EXPECT_EQ(texts.size(), 100u);
}

// The host's time value is 32 bits: here unsigned seconds since 1970, to 2106-02-07T06:28:15.
TEST(Time, RecordsRoundTripOverTheWholeRange) {
    static_assert(sizeof(GSTime) == 4);
    struct Case {
        GSTimeRecord record;
        const char* text;
    };
    // The third field stays 0 in every record; the milliseconds, 999 in one case, never reach the
    // text.
    const Case cases[] = {
        {{1970, 1, 0, 1, 0, 0, 0, 0}, "1970-01-01T00:00:00"},
        {{2024, 2, 0, 29, 23, 59, 59, 999}, "2024-02-29T23:59:59"},
        {{2038, 1, 0, 19, 3, 14, 8, 0}, "2038-01-19T03:14:08"},
        {{2076, 12, 0, 31, 12, 0, 0, 0}, "2076-12-31T12:00:00"},
        {{2100, 12, 0, 31, 23, 59, 59, 0}, "2100-12-31T23:59:59"},
        {{2106, 2, 0, 7, 6, 28, 15, 0}, "2106-02-07T06:28:15"},
    };
    for (const Case& c : cases) {
        GSTime t = 0;
        // The record is converted to a time, and the text must then name the same second; passing
        // true appends Z.
        ASSERT_EQ(TIGetGSTime(&c.record, &t, 0), NoError) << c.text;
        EXPECT_EQ(TIGetISO8601TimeString(t, false), GS::UniString(c.text));
        EXPECT_EQ(TIGetISO8601TimeString(t, true), GS::UniString(c.text) + "Z");
    }
    // Invalid records fail: 29 February in a year that is not a leap year, month 13, hour 24, 1000
    // milliseconds, and times before 0 or after the last value.
    for (GSTimeRecord bad :
         {GSTimeRecord{2023, 2, 0, 29, 0, 0, 0, 0}, GSTimeRecord{2023, 13, 0, 1, 0, 0, 0, 0},
          GSTimeRecord{2023, 1, 0, 1, 24, 0, 0, 0}, GSTimeRecord{2023, 1, 0, 1, 0, 0, 0, 1000},
          // past either end of what the value holds
          GSTimeRecord{1969, 12, 0, 31, 23, 59, 59, 0}, GSTimeRecord{2106, 2, 0, 7, 6, 28, 16, 0},
          GSTimeRecord{9999, 12, 0, 31, 0, 0, 0, 0}}) {
        // t starts at 7, so the check below proves that a failed conversion leaves the output
        // untouched.
        GSTime t = 7;
        EXPECT_NE(TIGetGSTime(&bad, &t, 0), NoError) << bad.year;
        EXPECT_EQ(t, 7u);
    }
}

TEST(Time, Iso8601TextOfEdgeDates) {
    struct Case {
        GSTime time;
        const char* text;
    };
    // 2147483647 is 2^31 - 1, the last second a signed 32-bit value holds, and the next one must
    // still read as a later second. 4107542400 is 4102444800 plus 5097600, which is 59 days of
    // 86400 seconds (31 for January, 28 for February), so landing on 1 March shows that 2100 has
    // no leap day.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00"},
        {951782400, "2000-02-29T00:00:00"},
        {1709251199, "2024-02-29T23:59:59"},
        {1704067200 + 9 * 3600 + 5 * 60 + 7, "2024-01-01T09:05:07"},
        {2147483647, "2038-01-19T03:14:07"},
        {2147483648, "2038-01-19T03:14:08"},
        {4102444800, "2100-01-01T00:00:00"},  // 2100 has no leap day
        {4107542400, "2100-03-01T00:00:00"},
        {4294967295, "2106-02-07T06:28:15"},
    };
    for (const Case& c : cases) {
        const GS::UniString text(c.text);
        EXPECT_EQ(TIGetISO8601TimeString(c.time, false), text) << c.time;
        EXPECT_EQ(TIGetISO8601TimeString(c.time, true), text + "Z") << c.time;
    }
    // Every field at every width, and back to the same value.
    for (UInt64 t = 0; t <= 4294967295u; t += 86400 * 367 + 3600 * 5 + 61 * 7) {
        GSTimeRecord r;
        ASSERT_EQ(TIGetTimeRecord(static_cast<GSTime>(t), &r), NoError) << t;
        char expected[48];
        // The expected text is built from the record's own fields with zero padding, which ties
        // TIGetISO8601TimeString to TIGetTimeRecord.
        std::snprintf(expected, sizeof expected, "%04u-%02u-%02uT%02u:%02u:%02uZ", r.year, r.month,
                      r.day, r.hour, r.minute, r.second);
        ASSERT_EQ(TIGetISO8601TimeString(static_cast<GSTime>(t), true), GS::UniString(expected))
            << t;
        GSTime back = 0;
        ASSERT_EQ(TIGetGSTime(&r, &back, 0), NoError) << t;
        ASSERT_EQ(back, t);
    }
}

// The clock is a 32-bit counter: past its last second it counts from 0 again.
TEST(Time, TheClockWrapsAtThirtyTwoBits) {
    // An offset of 0 makes now the unshifted clock.
    TISetClockOffsetForTesting(0);
    const Int64 now = TIGetTime();
    // now plus this offset is 2^32 + 5, which a 32-bit counter wraps to 5.
    TISetClockOffsetForTesting((Int64{1} << 32) - now + 5);
    const GSTime wrapped = TIGetTime();
    // The offset is restored before the checks, so a failed expectation cannot leave the shifted
    // clock to later tests.
    TISetClockOffsetForTesting(0);
    EXPECT_GE(wrapped, 5u);
    EXPECT_LE(wrapped, 65u);  // a minute for the clock to tick meanwhile
}

TEST(Time, StrToValue) {
    struct Case {
        const char* text;
        bool ok;
        UInt64 value;
    };
    // A leading space and leading zeros are accepted; signs, trailing junk and empty text are not.
    // 18446744073709551616 is 2^64, one past the largest UInt64, so it fails as an overflow.
    const Case cases[] = {{"2024", true, 2024}, {"07", true, 7},
                          {" 5", true, 5},      {"", false, 0},
                          {"1a", false, 0},     {"-1", false, 0},
                          {"+1", false, 0},     {"18446744073709551616", false, 0}};
    for (const Case& c : cases) {
        UInt64 v = 0;
        EXPECT_EQ(GS::strtovalue(c.text, v, 0, 0), c.ok) << c.text;
        // The value is checked only on success; on failure the test asks nothing of it.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(MemoryManager, HandlesAreCountedAndSized) {
    const Int64 before = BMGetLiveHandleCount();
    GSHandle h = BMAllocateHandle(5, ALLOCATE_CLEAR, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(BMGetHandleSize(h), 5);
    // ALLOCATE_CLEAR zeroes the 5 bytes, so the last one, index 4, reads 0.
    EXPECT_EQ((*h)[4], 0);
    GSHandle copy = nullptr;
    // Exactly 5 bytes are copied, with no terminating zero, so the text is read back with an
    // explicit length.
    ASSERT_EQ(BMPtrToHandle("hello", &copy, 5), NoError);
    EXPECT_EQ(std::string(*copy, 5), "hello");
    EXPECT_EQ(BMGetLiveHandleCount(), before + 2);
    BMKillHandle(&h);
    BMKillHandle(&copy);
    // BMKillHandle takes the handle's address and sets it to null as well as freeing it, and the
    // live count drops back to where it began.
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(BMGetLiveHandleCount(), before);
}

TEST(Exceptions, FamilyCarriesCodeAndMessage) {
    try {
        throw GS::GeneralException("boom", -7003);
    } catch (const GS::GSException& e) {
        // The GeneralException is caught through its base GSException and keeps its id and
        // message; what() gives the same message as a C string.
        EXPECT_EQ(e.GetID(), -7003);
        EXPECT_EQ(e.GetMessage(), GS::UniString("boom"));
        EXPECT_STREQ(e.what(), "boom");
    }
}

}  // namespace
