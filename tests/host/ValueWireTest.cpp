// The value trees that carry JavaScript values between an engine's page and the host.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

#include "Browser/detail/PageScript.hpp"
#include "Browser/detail/ValueWire.hpp"
#include "GSRoot/GSException.hpp"
#include "JS/Array.hpp"
#include "JS/Object.hpp"
#include "JS/Value.hpp"
#include "JS/detail/Describe.hpp"

namespace {

using vhost::browser::JsonStringLiteral;
using vhost::browser::ReadWireValue;
using vhost::browser::WriteWireValue;

// Checks the wire format that carries JavaScript values between page and host. JsonStringLiteral
// turns UTF-8 bytes into an ASCII JSON string literal. WriteWireValue writes a JS::Base tree as
// tagged arrays, and ReadWireValue builds a tree back from them, throwing
// GS::IllegalArgumentException on malformed or too-deep input. Read parses the text with rapidjson
// and records a test failure on a parse error, but it still hands the tree to ReadWireValue. The
// script builders must embed names and messages only as JSON literals.
GS::Ref<JS::Base> Read(const std::string& json) {
    rapidjson::Document tree;
    tree.Parse(json.c_str(), json.size());
    EXPECT_FALSE(tree.HasParseError()) << json;
    return ReadWireValue(tree);
}

TEST(ValueWire, TextBecomesAsciiJsonThatNeitherEndsAStringNorAScriptLine) {
    const struct {
        std::string utf8;
        std::string literal;
    } cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s", R"("q\"b\\s")"},
        {"line\nbreak\t\x01", R"("line\u000abreak\u0009\u0001")"},
        {"\u2028\u2029", R"("\u2028\u2029")"},  // line terminators inside a script
        {"é 𝄞", R"("\u00e9 \ud834\udd1e")"},
        {"</script>", R"("</script>")"},
        {"bad \xff\xc3 end", R"("bad \ufffd\ufffd end")"},  // not UTF-8
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},        // an encoded surrogate
        {"\xc0\xaf", R"("\ufffd\ufffd")"},                  // overlong "/"
        {std::string("nul\0in", 6), R"("nul\u0000in")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(JsonStringLiteral(c.utf8), c.literal);
    }
}

// A null Ref is written as bare null. Any other value is an array: a one-letter kind tag, then the
// payload. Objects hold [key, value] pairs in insertion order. Negative infinity cannot be a JSON
// number, so it travels as a string under d.
TEST(ValueWire, HostValuesRoundTripWithTheirKinds) {
    GS::Ref<JS::Array> array(new JS::Array({JS::Value(Int32(3)), JS::Value(1.5)}));
    // A null Ref in an array is an empty slot, written as the bare null at the end of the list
    // below.
    array->AddItem(GS::Ref<JS::Base>());  // an empty slot
    GS::Ref<JS::Object> object(new JS::Object(""));
    object->AddItem("k\"ey", GS::Ref<JS::Base>(new JS::Value(GS::UniString("v\u2028", CC_UTF8))));
    object->AddItem("list", array);
    const struct {
        GS::Ref<JS::Base> value;
        std::string wire;
    } cases[] = {
        {GS::Ref<JS::Base>(), "null"},
        {GS::Ref<JS::Base>(new JS::Value()), R"(["u"])"},
        {GS::Ref<JS::Base>(new JS::Value(JS::Value::Null())), R"(["n"])"},
        {GS::Ref<JS::Base>(new JS::Value(false)), R"(["b",false])"},
        {GS::Ref<JS::Base>(new JS::Value(Int32(-2147483647 - 1))), R"(["i",-2147483648])"},
        {GS::Ref<JS::Base>(new JS::Value(0.1)), R"(["d",0.1])"},
        {GS::Ref<JS::Base>(new JS::Value(-1.0 / 0.0)), R"(["d","-Infinity"])"},
        {object, R"(["o",[["k\"ey",["s","v\u2028"]],["list",["a",[["i",3],["d",1.5],null]]]]])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(WriteWireValue(c.value), c.wire);
        // The read side is compared through Describe, which checks kinds and contents rather than
        // object identity.
        EXPECT_EQ(JS::Describe(Read(c.wire)), JS::Describe(c.value));
    }
    // A named object with functions shows the page its properties only.
    EXPECT_EQ(WriteWireValue(GS::Ref<JS::Base>(new JS::Object("ACAPI"))), R"(["o",[]])");
}

// Each bad input breaks one rule: a non-array, an empty array, an unknown or two-letter tag, an
// extra or missing payload, a payload of the wrong JSON type, an unaccepted string under d, a list
// that is not an array, a pair without a value or with a non-string key, and nesting past
// kWireDepthLimit.
TEST(ValueWire, MalformedOrUnboundedTreesAreRefused) {
    std::string deep;
    // The loop runs kWireDepthLimit + 2 times, so the innermost ["n"] sits at least two
    // ["a",[...]] layers past the limit.
    for (int i = 0; i <= vhost::browser::kWireDepthLimit + 1; ++i) deep += R"(["a",[)";
    deep += R"(["n"])";
    for (int i = 0; i <= vhost::browser::kWireDepthLimit + 1; ++i) deep += "]]";
    for (const std::string& bad :
         {std::string(R"(5)"), std::string(R"([])"), std::string(R"(["x"])"),
          std::string(R"(["uu"])"), std::string(R"(["u", 1])"), std::string(R"(["i"])"),
          std::string(R"(["i","7"])"), std::string(R"(["b",1])"), std::string(R"(["d","nan"])"),
          std::string(R"(["s",1])"), std::string(R"(["a",{}])"), std::string(R"(["o",[["k"]]])"),
          std::string(R"(["o",[[1,["n"]]]])"), deep}) {
        SCOPED_TRACE(bad.substr(0, 40));
        EXPECT_THROW(Read(bad), GS::IllegalArgumentException);
    }
    // A whole number beyond Int32 stays a number.
    const GS::Ref<JS::Base> big = Read(R"(["i",4294967296])");
    EXPECT_EQ(dynamic_cast<const JS::Value&>(*big).GetType(), JS::Value::DOUBLE);
}

// The method name holding a quote and the one holding a script fragment must appear verbatim
// inside one JSON literal. RejectScript escapes its message in the same way, U+2028 included, and
// calls settle only when the bridge object exists.
TEST(PageScript, NamesAndMessagesGoInAsJsonNeverAsScript) {
    const std::string script =
        vhost::browser::PageObjectsScript({{"ACAPI", {"get\"Issues", "x');alert(1);//"}}});
    EXPECT_NE(script.find(R"([["ACAPI",["get\"Issues","x');alert(1);//"]]])"), std::string::npos);
    EXPECT_EQ(
        vhost::browser::RejectScript(7, "it \"failed\"\u2028"),
        R"(window.__vhostBridge && window.__vhostBridge.settle(7, false, "it \"failed\"\u2028");)");
}

}  // namespace
