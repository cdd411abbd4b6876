// The reading rules of every member kind, one table per kind.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "GSRoot/Guid.hpp"
#include "GSRoot/TimeFunctions.hpp"
#include "Host/detail/HostLog.hpp"
#include "Json/UnheldDates.hpp"
#include "JsonTestSupport.hpp"
#include "TestRecords.hpp"

namespace {

using jsontest::Parse;
using Mirlec::Json::ArrayProperty;
using Mirlec::Json::DateTime;
using Mirlec::Json::Property;
using testrecords::IdName;

// What a read leaves in the property: Taken holds the case's expected value, Kept holds the value
// set before the read, and Unset holds no value.
enum class Outcome { Taken, Kept, Unset };

// One row of a kind's table. expected is compared only when the outcome is Taken, so Kept and
// Unset rows leave it at its default.
template <typename T>
struct ReadCase {
    std::string json;  // the object read from; the member's key is "V"
    Outcome outcome;
    T expected{};
};

// Each case reads into a property that holds `before`.
template <typename T>
void CheckReads(const T& before, std::initializer_list<ReadCase<T>> cases) {
    for (const ReadCase<T>& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh property for each case, so no earlier row's value can carry over. Setting
        // `before` lets Kept be told apart from a read that happened to yield the type's default.
        Property<T> property{"V"};
        property.Set(before);
        const rapidjson::Document object = Parse(c.json);
        // Asserted, so that a malformed table row fails loudly instead of testing a read from a
        // document that holds an error.
        ASSERT_FALSE(object.HasParseError());
        property.Read(object);
        // Taken and Kept both require a value, and Unset requires none, so a read that wrongly
        // clears the property fails every row except Unset.
        switch (c.outcome) {
            case Outcome::Taken:
                ASSERT_TRUE(property.HasValue());
                EXPECT_EQ(property.Get(), c.expected);
                break;
            case Outcome::Kept:
                ASSERT_TRUE(property.HasValue());
                EXPECT_EQ(property.Get(), before);
                break;
            case Outcome::Unset:
                EXPECT_FALSE(property.HasValue());
                break;
        }
    }
}

TEST(MemberRead, Integer) {
    // Only JSON integers in the signed 32-bit range are taken. 2147483648 and -2147483649 are one
    // past each end and are kept, and a number written with a fraction or an exponent is kept even
    // when it is whole. Of two equal keys the first decides. The lowest value is written as
    // -2147483647 - 1 because 2147483648 alone is not an int literal.
    CheckReads<Int32>(42, {
                              {R"({"V":7})", Outcome::Taken, 7},
                              {R"({"V":-7})", Outcome::Taken, -7},
                              {R"({"V":2147483647})", Outcome::Taken, 2147483647},
                              {R"({"V":-2147483648})", Outcome::Taken, -2147483647 - 1},
                              {R"({"V":2147483648})", Outcome::Kept},
                              {R"({"V":-2147483649})", Outcome::Kept},
                              {R"({"V":7.0})", Outcome::Kept},
                              {R"({"V":1e2})", Outcome::Kept},
                              {R"({"V":"7"})", Outcome::Kept},
                              {R"({"V":true})", Outcome::Kept},
                              {R"({"V":null})", Outcome::Kept},
                              {R"({"V":[7]})", Outcome::Kept},
                              {R"({})", Outcome::Kept},
                              {R"({"v":7})", Outcome::Kept},  // exact key only
                              {R"({"V":7,"V":8})", Outcome::Taken, 7},
                          });
}

// An integer that fits 32 signed bits and is not negative: 2^31 and above are refused as a
// signed member refuses them, negative numbers as no unsigned value holds them.
TEST(MemberRead, UnsignedTakesTheIntegersItHolds) {
    // Starting from 1 rather than 0 lets the zero row show a real change.
    CheckReads<UInt32>(1, {
                              {R"({"V":6465})", Outcome::Taken, 6465},
                              {R"({"V":0})", Outcome::Taken, 0},
                              {R"({"V":2147483647})", Outcome::Taken, 2147483647u},
                              {R"({"V":2147483648})", Outcome::Kept},
                              {R"({"V":4294967295})", Outcome::Kept},
                              {R"({"V":-1})", Outcome::Kept},
                              {R"({"V":-2147483648})", Outcome::Kept},
                              {R"({"V":4294967296})", Outcome::Kept},
                              {R"({"V":6465.0})", Outcome::Kept},
                              {R"({"V":null})", Outcome::Kept},
                          });
}

TEST(MemberRead, DoubleTakesAnyNumber) {
    // Any JSON number is taken, integer or not, up to 18446744073709551616, which no 64-bit
    // integer holds. Strings, booleans, null and a key in the wrong case keep 9.5.
    CheckReads<double>(
        9.5, {
                 {R"({"V":2.5})", Outcome::Taken, 2.5},
                 {R"({"V":1e2})", Outcome::Taken, 100.0},
                 {R"({"V":-1.5E-3})", Outcome::Taken, -0.0015},
                 // whole numbers written without a fraction are coordinates too
                 {R"({"V":0})", Outcome::Taken, 0.0},
                 {R"({"V":5})", Outcome::Taken, 5.0},
                 {R"({"V":-3})", Outcome::Taken, -3.0},
                 {R"({"V":4294967296})", Outcome::Taken, 4294967296.0},
                 {R"({"V":18446744073709551616})", Outcome::Taken, 18446744073709551616.0},
                 {R"({"V":"2.5"})", Outcome::Kept},
                 {R"({"V":true})", Outcome::Kept},
                 {R"({"V":null})", Outcome::Kept},
                 {R"({"v":2.5})", Outcome::Kept},
             });
}

TEST(MemberRead, Boolean) {
    // Only JSON true and false are taken. 0, 1 and the string form are kept, so no number or text
    // is converted to a boolean.
    CheckReads<bool>(true, {
                               {R"({"V":false})", Outcome::Taken, false},
                               {R"({"V":true})", Outcome::Taken, true},
                               {R"({"V":0})", Outcome::Kept},
                               {R"({"V":1})", Outcome::Kept},
                               {R"({"V":"false"})", Outcome::Kept},
                               {R"({"V":null})", Outcome::Kept},
                           });
}

TEST(MemberRead, TextBecomesUnsetWhenNotAString) {
    // Unlike the other kinds in this file, text does not keep its old value: a missing key, null,
    // any non-string or a key in the wrong case leaves it unset. Escapes are decoded, including a
    // surrogate pair into one 4-byte UTF-8 character.
    CheckReads<GS::UniString>("old", {
                                         {R"({"V":"a"})", Outcome::Taken, "a"},
                                         {R"({"V":""})", Outcome::Taken, ""},
                                         {R"({"V":"Zo\u00eb \ud83d\ude00"})", Outcome::Taken,
                                          GS::UniString("Zo\xc3\xab \xf0\x9f\x98\x80", CC_UTF8)},
                                         {R"({"V":"a\"\\\/\n"})", Outcome::Taken, "a\"\\/\n"},
                                         {R"({})", Outcome::Unset},
                                         {R"({"V":null})", Outcome::Unset},
                                         {R"({"V":5})", Outcome::Unset},
                                         {R"({"V":{}})", Outcome::Unset},
                                         {R"({"V":["a"]})", Outcome::Unset},
                                         {R"({"v":"a"})", Outcome::Unset},
                                     });
}

TEST(MemberRead, TextKeepsEmbeddedNul) {
    Property<GS::UniString> property{"V"};
    // The escaped zero must arrive as a real zero byte with the b after it kept, so the text is 3
    // bytes, not 1.
    property.Read(Parse(R"({"V":"a\u0000b"})"));
    EXPECT_EQ(property.Get().ToUtf8(), std::string("a\0b", 3));
}

constexpr DateTime Leap{1709212455};  // 2024-02-29T13:14:15Z
// One day after the epoch: a held value that differs from every Taken row, so Kept cannot pass by
// chance.
constexpr DateTime Before{86400};

TEST(MemberRead, DateTime) {
    // Fields are read from fixed character positions whatever the separators, and a fraction of
    // any length is dropped. The same time with or without Z gives Leap, so no zone shift is
    // applied, and an offset such as +01:00 is refused. 4294967295 is the last second the host's
    // value holds, and one second more is kept. The row with a blank before 3 reads hour 3, which
    // is 13 − 3 = 10 hours before Leap, hence Leap.Time() - 10 * 3600.
    CheckReads<DateTime>(
        Before,
        {
            {R"({"V":"2024-02-29T13:14:15"})", Outcome::Taken, Leap},
            {R"({"V":"2024-02-29T13:14:15Z"})", Outcome::Taken, Leap},
            {R"({"V":"2024-02-29T13:14:15.250Z"})", Outcome::Taken, Leap},
            {R"({"V":"2024-02-29T13:14:15.5Z"})", Outcome::Taken, Leap},
            {R"({"V":"2024-02-29T13:14:15.999Z"})", Outcome::Taken, Leap},
            // a fraction of any length is a fraction of a second
            {R"({"V":"2024-02-29T13:14:15.1234567Z"})", Outcome::Taken, Leap},
            {R"({"V":"2024-02-29T13:14:15.99999999999999999999999Z"})", Outcome::Taken, Leap},
            {R"({"V":"2024-02-29T13:14:15.123"})", Outcome::Taken, Leap},
            // separators are not looked at; positions count characters
            {R"({"V":"2024/02/29 13.14.15Z"})", Outcome::Taken, Leap},
            {R"({"V":"2024\u00e902-29T13:14:15Z"})", Outcome::Taken, Leap},
            // the host's time value holds 1970 to 2106; a date outside is left unset
            {R"({"V":"1970-01-01T00:00:00Z"})", Outcome::Taken, DateTime(0)},
            {R"({"V":"2100-12-31T23:59:59Z"})", Outcome::Taken, DateTime(4133980799)},
            {R"({"V":"2106-02-07T06:28:15Z"})", Outcome::Taken, DateTime(4294967295)},
            {R"({"V":"2106-02-07T06:28:16Z"})", Outcome::Kept},
            {R"({"V":"1969-12-31T23:59:59Z"})", Outcome::Kept},
            {R"({"V":"9999-12-31T23:59:59"})", Outcome::Kept},
            {R"({"V":"0000-01-01T00:00:00Z"})", Outcome::Kept},
            // a character next to the digits in a field is no digit
            {R"({"V":"2024-02-2xT13:14:15Z"})", Outcome::Kept},
            {R"({"V":"2024-02-29T13:1/:15Z"})", Outcome::Kept},
            {R"({"V":"2024-02-29T13:14::5Z"})", Outcome::Kept},
            {R"({"V":"2024-02-29T13:14:1\u00e9"})", Outcome::Kept},
            // a field with a leading blank is read as the host reads numbers
            {R"({"V":"2024-02-29T 3:14:15Z"})", Outcome::Taken, DateTime(Leap.Time() - 10 * 3600)},
            {R"({"V":"2024-02-29T13:14:1"})", Outcome::Kept},
            {R"({"V":"2024-02-29T13:14:15.Z"})", Outcome::Kept},
            {R"({"V":"2024-02-29T13:14:15.12a4Z"})", Outcome::Kept},
            {R"({"V":"2024-02-29T13:14:15+01:00"})", Outcome::Kept},
            {R"({"V":"2023-02-29T13:14:15Z"})", Outcome::Kept},
            {R"({"V":"2024-13-01T00:00:00Z"})", Outcome::Kept},
            {R"({"V":"2024-02-29T24:00:00Z"})", Outcome::Kept},
            {R"({"V":"abcd-02-29T13:14:15Z"})", Outcome::Kept},
            {R"({"V":"2024-0-29T13:14:15Z"})", Outcome::Kept},
            {R"({"V":20240229})", Outcome::Kept},
            {R"({"V":null})", Outcome::Kept},
            {R"({"v":"2024-02-29T13:14:15Z"})", Outcome::Kept},
        });
}

// A date the host's time value cannot hold reads as none everywhere; a reader that must not drop
// it keeps a note, which names it. A text that is no date at all is not noted.
TEST(MemberRead, ADateTheHostCannotHoldIsNotedWhereTheReaderKeepsANote) {
    // `noted` is the text the note must hold: it is given a Z, loses its fraction, and has dashes
    // as date separators whatever the input used.
    struct Case {
        const char* json;
        const char* noted;  // null: nothing noted
    };
    // Years outside the held range still pass the calendar checks, so an impossible day is not
    // noted: 2108 is a leap year, while 2200 and 1900 are not.
    const Case cases[] = {
        {R"({"V":"2107-01-01T00:00:00Z"})", "2107-01-01T00:00:00Z"},
        {R"({"V":"1969-12-31T23:59:59Z"})", "1969-12-31T23:59:59Z"},
        {R"({"V":"2106-02-07T06:28:16"})", "2106-02-07T06:28:16Z"},
        {R"({"V":"0000-01-01T00:00:00Z"})", "0000-01-01T00:00:00Z"},
        {R"({"V":"9999-12-31T23:59:59.999Z"})", "9999-12-31T23:59:59Z"},
        {R"({"V":"2107\u00e901-01T00:00:00Z"})", "2107-01-01T00:00:00Z"},
        // the length of February follows the year given
        {R"({"V":"2108-02-29T00:00:00Z"})", "2108-02-29T00:00:00Z"},
        {R"({"V":"2200-02-29T00:00:00Z"})", nullptr},
        {R"({"V":"1900-02-29T00:00:00Z"})", nullptr},
        {R"({"V":"2107-13-01T00:00:00Z"})", nullptr},
        {R"({"V":"2107-01-01T24:00:00Z"})", nullptr},
        {R"({"V":"2107-01-01T00:00:00.12a4Z"})", nullptr},
        {R"({"V":"garbage-garbage-garbage"})", nullptr},
        {R"({"V":""})", nullptr},
        {R"({"V":21070101})", nullptr},
        // dates it holds are read, not noted
        {R"({"V":"2106-02-07T06:28:15Z"})", nullptr},
        {R"({"V":"2104-02-29T00:00:00Z"})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const rapidjson::Document object = Parse(c.json);
        Property<DateTime> property{"V"};
        property.Set(Before);
        // outer is made first and note inside it. Only note receives the date, so notes nest and
        // the innermost one alone records.
        const Mirlec::Json::UnheldDates outer;
        {
            const Mirlec::Json::UnheldDates note;
            property.Read(object);
            if (c.noted == nullptr) {
                EXPECT_TRUE(note.IsEmpty());
            } else {
                EXPECT_EQ(note.Dates(), std::vector<std::string>{c.noted});
                EXPECT_EQ(property.Get(), Before);  // read as no date all the same
            }
        }
        EXPECT_TRUE(outer.IsEmpty());  // only the innermost note notes
    }
    // Once every note is gone, noting is off. FirstHeld and LastHeld give the held range's two
    // ends as text.
    EXPECT_FALSE(Mirlec::Json::UnheldDates::Noting());
    EXPECT_EQ(Mirlec::Json::UnheldDates::FirstHeld().ToUtf8(), "1970-01-01T00:00:00Z");
    EXPECT_EQ(Mirlec::Json::UnheldDates::LastHeld().ToUtf8(), "2106-02-07T06:28:15Z");
}

TEST(MemberRead, Guid) {
    const GS::Guid before = GS::Guid::Generate();
    const GS::Guid given("0123ABCD-0000-4000-8000-00000000FFFF");
    // Asserted non-null, so the first row cannot pass merely by matching the null guid that the
    // second row produces.
    ASSERT_FALSE(given.IsNull());
    CheckReads<GS::Guid>(
        before, {
                    {R"({"V":"0123ABCD-0000-4000-8000-00000000FFFF"})", Outcome::Taken, given},
                    {R"({"V":"not a guid"})", Outcome::Taken, GS::Guid()},
                    {R"({"V":5})", Outcome::Kept},
                    {R"({"V":null})", Outcome::Kept},
                });
}

// A nested record is found ignoring letter case; the first such member decides. Boxed or held in
// place, it reads alike.
template <typename Nested>
void CheckNestedRecordReads() {
    // kept means the earlier Id 1 and Name n must survive; otherwise id and name say which members
    // the nested object set.
    struct Case {
        std::string json;
        bool kept;
        std::optional<Int32> id;
        std::optional<std::string> name;
    };
    // A key that matches only when case is ignored still decides if it comes first, even when it
    // holds null, so the exact Nested after it is ignored.
    const Case cases[] = {
        {R"({"Nested":{"Id":2}})", false, 2, std::nullopt},
        {R"({"nESTED":{"Name":"x"}})", false, std::nullopt, "x"},
        {R"({"Nested":{}})", false, std::nullopt, std::nullopt},
        {R"({"NESTED":null,"Nested":{"Id":2}})", true},
        {R"({"nested":{"Id":3},"Nested":{"Id":2}})", false, 3, std::nullopt},
        {R"({"Nested":null})", true},
        {R"({})", true},
        {R"({"Nested":5})", true},
        {R"({"Nested":"x"})", true},
        {R"({"Nested":[{"Id":2}]})", true},
        {R"({"Nested":true})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Property<Nested> property{"Nested"};
        // Emplace gives the property a record to fill. Id and Name are then set, so a kept record
        // can be told apart from one read afresh.
        property.Emplace().Id.Set(1);
        property.Get().Name.Set("n");
        property.Read(Parse(c.json));
        ASSERT_TRUE(property.HasValue());
        const Nested& nested = property.Get();
        if (c.kept) {
            EXPECT_EQ(nested.Id.Get(), 1);
            EXPECT_EQ(nested.Name.Get(), GS::UniString("n"));
            continue;
        }
        // A read that is not kept replaces the whole nested record: members the object lacks end
        // unset instead of keeping 1 and n.
        EXPECT_EQ(nested.Id.AsOptional(), c.id);
        EXPECT_EQ(nested.Name.HasValue(), c.name.has_value());
        if (c.name) {
            EXPECT_EQ(nested.Name.Get().ToUtf8(), *c.name);
        }
    }
}

TEST(MemberRead, NestedRecord) {
    CheckNestedRecordReads<IdName>();
    CheckNestedRecordReads<testrecords::InPlaceIdName>();
}

template <typename T>
std::vector<T> ItemsOf(const ArrayProperty<T>& array) {
    return array.Items().AsStdVector();
}

TEST(MemberRead, IntegerArray) {
    // Elements that are not integers in the signed 32-bit range are dropped, never converted or
    // cut. When the exact key is missing or holds no array, the old items stay, which the 99 rows
    // show.
    struct Case {
        std::string json;
        std::vector<Int32> expected;
    };
    const Case cases[] = {
        {R"({"Ids":[1,null,2.5,3,"4",true,[5],{}]})", {1, 3}},
        {R"({"Ids":[]})", {}},
        {R"({"Ids":[2147483648,-1,-2147483649]})", {-1}},  // no element is cut to 32 bits
        {R"({"ids":[1]})", {99}},                          // needs the exact key
        {R"({"Ids":null})", {99}},
        {R"({"Ids":{"a":1}})", {99}},
        {R"({"Ids":7})", {99}},
        {R"({})", {99}},
        // once the exact key holds an array, every member matching ignoring case adds its elements
        {R"({"ids":[2],"Ids":[1],"IDS":5,"iDs":[3]})", {2, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ArrayProperty<Int32> array{"Ids"};
        // The pushed 99 marks the old contents, so a row expecting only 99 shows the array was
        // left untouched.
        array.Push(99);
        array.Read(Parse(c.json));
        EXPECT_EQ(ItemsOf(array), c.expected);
    }
}

TEST(MemberRead, TextArray) {
    // Only string elements are kept. Null, numbers and nested arrays are skipped.
    ArrayProperty<GS::UniString> array{"Names"};
    array.Read(Parse(R"({"Names":[null,"a",5,["b"],"c"]})"));
    EXPECT_EQ(ItemsOf(array), (std::vector<GS::UniString>{"a", "c"}));
}

TEST(MemberRead, RecordArray) {
    // Record elements differ from scalars here: null is skipped, but an empty object still adds a
    // record with nothing set.
    ArrayProperty<IdName> array{"Items"};
    array.Read(Parse(R"({"Items":[null,{},{"Id":4,"Name":"d"}]})"));
    ASSERT_EQ(array.GetSize(), 2u);
    EXPECT_FALSE(array[0].Id.HasValue());
    EXPECT_FALSE(array[0].Name.HasValue());
    EXPECT_EQ(array[1].Id.Get(), 4);

    // Elements that are not objects cannot fill a record; each still counts as one.
    array.Read(Parse(R"({"Items":[5,"x",[{"Id":1}],true]})"));
    ASSERT_EQ(array.GetSize(), 4u);
    for (const IdName& item : array) EXPECT_FALSE(item.Id.HasValue());
}

TEST(MemberRead, ReadArrayTakesTheArrayItself) {
    // ReadArray treats the value it is given as the array itself. An object changes nothing, an
    // array replaces the items with its integers only, and a default value leaves them as they
    // were.
    ArrayProperty<Int32> array{"Ids"};
    array.Push(99);
    array.ReadArray(Parse(R"({"Ids":[1]})"));
    EXPECT_EQ(ItemsOf(array), std::vector<Int32>{99});
    const rapidjson::Document list = Parse(R"([1,"2",3,null])");
    array.ReadArray(list);
    EXPECT_EQ(ItemsOf(array), (std::vector<Int32>{1, 3}));
    array.ReadArray(rapidjson::Value());
    EXPECT_EQ(ItemsOf(array), (std::vector<Int32>{1, 3}));
}

TEST(MemberRead, ReadWithConvertsEveryNonNullElement) {
    // ReadWith empties the array, then calls the converter for each non-null element of every
    // member matching the key when case is ignored, in order, and stores what it returns. Null is
    // skipped without a call.
    ArrayProperty<Int32> array{"Ids"};
    array.Push(99);
    std::vector<std::string> seen;
    array.ReadWith(
        Parse(R"({"Ids":["a",null,2],"ids":[true]})"), [&](const rapidjson::Value* element) {
            seen.push_back(element->IsString() ? "string" : element->IsInt() ? "int" : "other");
            return static_cast<Int32>(seen.size());
        });
    EXPECT_EQ(seen, (std::vector<std::string>{"string", "int", "other"}));
    EXPECT_EQ(ItemsOf(array), (std::vector<Int32>{1, 2, 3}));

    // An empty converter fails at the first element, after the array was emptied.
    EXPECT_THROW(array.ReadWith(Parse(R"({"Ids":[1]})"), {}), std::bad_function_call);
    EXPECT_TRUE(array.IsEmpty());
}

TEST(MemberRead, MembersOfAnythingButAnObjectAreAbsent) {
    // A read from an array, a string, a number or null finds no members. The integer and the array
    // keep their values, while the text becomes unset, as it does for a missing key.
    Property<Int32> number{"V"};
    number.Set(1);
    Property<GS::UniString> text{"V"};
    text.Set("t");
    ArrayProperty<Int32> array{"V"};
    array.Push(1);
    for (const char* json : {"[1]", "\"V\"", "7", "null"}) {
        const rapidjson::Document value = Parse(json);
        number.Read(value);
        text.Read(value);
        array.Read(value);
    }
    EXPECT_EQ(number.Get(), 1);
    EXPECT_FALSE(text.HasValue());
    EXPECT_EQ(array.GetSize(), 1u);
}

// The date-time kind is a type of its own: a date never reads as an integer, an integer never as
// a date, whatever C++ type the host's time value is.
TEST(MemberRead, IntegersAndDatesEachReadAsTheirKind) {
    // Port is unsigned and holds the same number as Leap's seconds, so a mixed-up reader would
    // take it as a date. Serializing back must give the same text.
    const auto record = Mirlec::Json::Deserialize<testrecords::AllKinds>(
        R"({"Int":-7,"Port":1709212455,"Date":"2024-02-29T13:14:15Z"})");
    EXPECT_EQ(record.Int.Get(), -7);
    EXPECT_EQ(record.Port.Get(), 1709212455u);
    EXPECT_EQ(record.Date.Get(), Leap);
    EXPECT_EQ(Mirlec::Json::Serialize(record, true).ToUtf8(),
              R"({"Int":-7,"Port":1709212455,"Date":"2024-02-29T13:14:15Z"})");

    // Each member given the other kind's value stays unset in the fresh record.
    const auto swapped = Mirlec::Json::Deserialize<testrecords::AllKinds>(
        R"({"Int":"2024-02-29T13:14:15Z","Port":"2024-02-29T13:14:15Z","Date":1709212455})");
    EXPECT_FALSE(swapped.Int.HasValue());
    EXPECT_FALSE(swapped.Port.HasValue());
    EXPECT_FALSE(swapped.Date.HasValue());
}

TEST(MemberRead, ReadingReportsNothing) {
    // Only the Report channel is checked, so it is cleared first. Bad values of every kind in the
    // record are then dropped without a report.
    vhost::ClearRecorded(vhost::channel::Report);
    const auto record = Mirlec::Json::Deserialize<testrecords::AllKinds>(
        R"({"Int":"x","Date":"garbage-garbage-garbage","Real":"y","Nested":5,"Ids":3})");
    EXPECT_FALSE(record.Date.HasValue());
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Report).empty());
}

}  // namespace
