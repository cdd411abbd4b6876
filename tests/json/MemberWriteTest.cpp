// The writing rules of every member kind: what one member adds to an object.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "GSRoot/Guid.hpp"
#include "JsonTestSupport.hpp"
#include "TestRecords.hpp"

namespace {

using jsontest::WriteOne;
using Mirlec::Json::ArrayProperty;
using Mirlec::Json::Property;
using testrecords::AllKinds;
using testrecords::IdName;

// Checks what one member adds to a JSON object, both through WriteOne and through a direct Write
// into a rapidjson document. With builds a Property keyed "V" that already holds a value.
// EveryKind calls each case once with writeUnset false and once with it true, then compares the
// text. An unset member is left out without writeUnset and written as null with it. Separate tests
// cover array order, keys made at run time, duplicate keys and a target that is not an object.
template <typename T>
Property<T> With(const T& value) {
    Property<T> property{"V"};
    property.Set(value);
    return property;
}

// Each row's write is called once per flag value, so every kind is checked in both modes against
// its own expected text.
struct WriteCase {
    std::string name;
    std::function<std::string(bool writeUnset)> write;
    std::string withoutUnset;  // writeUnset false
    std::string withUnset;     // writeUnset true
};

TEST(MemberWrite, EveryKind) {
    // Both records live outside the array because the [&] lambdas capture them by reference and
    // run later, in the loop. Neither record holds a value, so their members show only when
    // writeUnset is true.
    IdName emptyNested;
    AllKinds emptyAll;
    // A member that holds a value writes the same text in both modes; only unset ones differ. For
    // example, int min gives {"V":-2147483648} twice, while unset int gives {} and then
    // {"V":null}.
    const WriteCase cases[] = {
        {"unset int", [](bool u) { return WriteOne(Property<Int32>{"V"}, u); }, "{}",
         R"({"V":null})"},
        {"int 0", [](bool u) { return WriteOne(With<Int32>(0), u); }, R"({"V":0})", R"({"V":0})"},
        {"int -5", [](bool u) { return WriteOne(With<Int32>(-5), u); }, R"({"V":-5})",
         R"({"V":-5})"},
        {"int min",
         [](bool u) { return WriteOne(With<Int32>(std::numeric_limits<Int32>::min()), u); },
         R"({"V":-2147483648})", R"({"V":-2147483648})"},
        {"unsigned", [](bool u) { return WriteOne(With<UInt32>(4294967295u), u); },
         R"({"V":4294967295})", R"({"V":4294967295})"},
        {"double 5", [](bool u) { return WriteOne(With(5.0), u); }, R"({"V":5.0})", R"({"V":5.0})"},
        {"unset double", [](bool u) { return WriteOne(Property<double>{"V"}, u); }, "{}",
         R"({"V":null})"},
        // a value JSON cannot hold is written as if unset, never as broken text
        {"NaN", [](bool u) { return WriteOne(With(std::nan("")), u); }, "{}", R"({"V":null})"},
        {"infinity", [](bool u) { return WriteOne(With(-HUGE_VAL), u); }, "{}", R"({"V":null})"},
        {"bool false", [](bool u) { return WriteOne(With(false), u); }, R"({"V":false})",
         R"({"V":false})"},
        {"empty text", [](bool u) { return WriteOne(With(GS::UniString()), u); }, R"({"V":""})",
         R"({"V":""})"},
        {"unset text", [](bool u) { return WriteOne(Property<GS::UniString>{"V"}, u); }, "{}",
         R"({"V":null})"},
        {"date", [](bool u) { return WriteOne(With(Mirlec::Json::DateTime(1709212455)), u); },
         R"({"V":"2024-02-29T13:14:15Z"})", R"({"V":"2024-02-29T13:14:15Z"})"},
        {"last date of the host",
         [](bool u) { return WriteOne(With(Mirlec::Json::DateTime(4294967295)), u); },
         R"({"V":"2106-02-07T06:28:15Z"})", R"({"V":"2106-02-07T06:28:15Z"})"},
        {"guid",
         [](bool u) { return WriteOne(With(GS::Guid("0123abcd-0000-4000-8000-00000000ffff")), u); },
         R"({"V":"0123ABCD-0000-4000-8000-00000000FFFF"})",
         R"({"V":"0123ABCD-0000-4000-8000-00000000FFFF"})"},
        {"nested without values", [&](bool u) { return WriteOne(With(emptyNested), u); },
         R"({"V":{}})", R"({"V":{"Id":null,"Name":null}})"},
        {"unset nested", [](bool u) { return WriteOne(Property<IdName>{"V"}, u); }, "{}",
         R"({"V":null})"},
        // a nested record held in place writes as a boxed one does
        {"nested in place",
         [](bool u) {
             // Only Id is set, so Name is dropped when writeUnset is false, giving {"Id":4}. It is
             // written as null when writeUnset is true.
             testrecords::InPlaceIdName nested;
             nested.Id.Set(4);
             return WriteOne(With(nested), u);
         },
         R"({"V":{"Id":4}})", R"({"V":{"Id":4,"Name":null}})"},
        {"unset nested in place",
         [](bool u) { return WriteOne(Property<testrecords::InPlaceIdName>{"V"}, u); }, "{}",
         R"({"V":null})"},
        // writeUnset reaches nested records and their arrays
        {"nested with arrays", [&](bool u) { return WriteOne(With(emptyAll), u); }, R"({"V":{}})",
         R"({"V":{"Int":null,"Port":null,"Real":null,"Flag":null,"Text":null,"Date":null,)"
         R"("Tag":null,"Nested":null,"Ids":[],"Names":[],"Items":[]}})"},
        {"empty array", [](bool u) { return WriteOne(ArrayProperty<Int32>{"V"}, u); }, "{}",
         R"({"V":[]})"},
    };
    // All rows share one test, so SCOPED_TRACE puts the case name into any failure message.
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.write(false), c.withoutUnset);
        EXPECT_EQ(c.write(true), c.withUnset);
    }
}

TEST(MemberWrite, ArraysInOrder) {
    ArrayProperty<Int32> ids{"Ids"};
    // The repeated 3 is kept and the push order is kept, so the expected text is [3,-1,3].
    for (Int32 id : {3, -1, 3}) ids.Push(id);
    EXPECT_EQ(WriteOne(ids, false), R"({"Ids":[3,-1,3]})");

    ArrayProperty<GS::UniString> names{"Names"};
    names.Push("b");
    names.Push("");
    EXPECT_EQ(WriteOne(names, false), R"({"Names":["b",""]})");

    ArrayProperty<IdName> items{"Items"};
    items.Push(IdName{});
    items.Push(IdName{});
    // Only the second item gets an Id. Without writeUnset the first writes {} and the second
    // {"Id":2}; with it, both also gain their unset members as null.
    items[1].Id.Set(2);
    EXPECT_EQ(WriteOne(items, false), R"({"Items":[{},{"Id":2}]})");
    EXPECT_EQ(WriteOne(items, true), R"({"Items":[{"Id":null,"Name":null},{"Id":2,"Name":null}]})");
}

TEST(MemberWrite, KeysMadeAtRunTimeAreCopied) {
    rapidjson::Document document(rapidjson::kObjectType);
    {
        // The key comes from a temporary string. The inner scope ends before the text is read, so
        // the expected {"Run7":1} shows that the document kept its own copy of the key.
        Property<Int32> property{GS::UniString("Run" + std::to_string(7))};
        property.Set(1);
        property.Write(document, document.GetAllocator(), false);
    }  // the property and its key are gone; the document still names the member
    EXPECT_EQ(jsontest::DocumentText(document), R"({"Run7":1})");
}

TEST(MemberWrite, DuplicateKeysAreAllWritten) {
    rapidjson::Document document(rapidjson::kObjectType);
    // Both members are keyed "V", and the expected text holds both, so Write appends a member
    // rather than replacing one with the same key.
    With<Int32>(1).Write(document, document.GetAllocator(), false);
    With(GS::UniString("x")).Write(document, document.GetAllocator(), false);
    EXPECT_EQ(jsontest::DocumentText(document), R"({"V":1,"V":"x"})");
}

TEST(MemberWrite, TargetThatIsNoObjectIsLeftAlone) {
    // The target is an array, so neither the value member nor the array member adds anything, even
    // with writeUnset true, and the text stays "[]".
    rapidjson::Document document(rapidjson::kArrayType);
    With<Int32>(1).Write(document, document.GetAllocator(), true);
    ArrayProperty<Int32>{"A"}.Write(document, document.GetAllocator(), true);
    EXPECT_EQ(jsontest::DocumentText(document), "[]");
}

}  // namespace
