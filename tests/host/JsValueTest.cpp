/*
 * Tests the JavaScript value model: values, arrays, objects, functions, the checked casts between
 * them and the JavaScript-like text from Describe. Val and Fn wrap a value or a callable in a new
 * object held by a reference-counted GS::Ref, the form the containers store. The cases check that
 * each value answers only its own getter, that casts pass a null reference through and throw a
 * ClassCastException outside the GeneralException family, that arrays keep order, duplicates and
 * null slots, and that an object replaces a same-named function in place. They also check that
 * functions pass their argument and exceptions through unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GSRoot/GSException.hpp"
#include "GSRoot/Ref.hpp"
#include "JS/Array.hpp"
#include "JS/Function.hpp"
#include "JS/Object.hpp"
#include "JS/Value.hpp"
#include "JS/detail/Describe.hpp"

namespace {

using JsRef = GS::Ref<JS::Base>;

// Copies the value into a new object owned by the returned reference.
JsRef Val(const JS::Value& value) {
    return JsRef(new JS::Value(value));
}

// The callable defaults to empty; invoking such a function throws std::bad_function_call, as the
// function test shows.
GS::Ref<JS::Function> Fn(const char* name, JS::Function::Callable callable = {}) {
    return GS::Ref<JS::Function>(new JS::Function(name, std::move(callable)));
}

TEST(JsValue, EachValueAnswersOnlyItsOwnGetter) {
    // Getter columns: bool, integer, double, string. A getter of another type throws.
    enum Getter { Bool, Integer, Double, String, None };
    const struct {
        const char* name;
        JS::Value value;
        JS::Value::ValueType type;
        Getter answers;
    } cases[] = {
        {"undefined", JS::Value(), JS::Value::UNDEFINED, None},
        {"null", JS::Value::Null(), JS::Value::NULLTYPE, None},
        {"bool", JS::Value(true), JS::Value::BOOL, Bool},
        {"int", JS::Value(Int32(-12)), JS::Value::INTEGER, Integer},
        {"double", JS::Value(1.5), JS::Value::DOUBLE, Double},
        {"string", JS::Value(GS::UniString("x\xC3\xA9", CC_UTF8)), JS::Value::STRING, String},
        {"c text", JS::Value("12"), JS::Value::STRING, String},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.GetType(), c.type);
        // Indexed by the Getter enum, so the order must stay bool, integer, double, string.
        const std::function<void()> getters[] = {
            [&] { (void)c.value.GetBool(); },
            [&] { (void)c.value.GetInteger(); },
            [&] { (void)c.value.GetDouble(); },
            [&] { (void)c.value.GetString(); },
        };
        for (int g = Bool; g <= String; ++g) {
            if (g == c.answers) {
                EXPECT_NO_THROW(getters[g]()) << g;
            } else {
                // No getter converts: an integer value throws from GetDouble as well as from
                // GetBool and GetString.
                EXPECT_THROW(getters[g](), GS::ClassCastException) << g;
            }
        }
    }
    // The page's string and integer types keep their numbers: 5 and 2.
    EXPECT_EQ(static_cast<int>(JS::Value::STRING), 5);
    EXPECT_EQ(static_cast<int>(JS::Value::INTEGER), 2);
    EXPECT_EQ(JS::Value(Int32(-12)).GetInteger(), -12);
    // A C string makes a STRING value even when its text looks like a number.
    EXPECT_EQ(JS::Value("12").GetString(), GS::UniString("12"));
}

TEST(JsValue, CheckedCastsKeepNullAndRejectOtherClasses) {
    const JsRef value = Val(JS::Value(3));
    const JsRef array(new JS::Array{JS::Value(1)});
    const JsRef object(new JS::Object("ACAPI"));
    const JsRef function = Fn("f");
    enum Outcome { Same, Null, Throws };
    const struct {
        const char* name;
        JsRef ref;
        Outcome toValue, toArray, toObject, toFunction;
    } cases[] = {
        {"no object", JsRef(), Null, Null, Null, Null},
        {"value", value, Same, Throws, Throws, Throws},
        {"array", array, Throws, Same, Throws, Throws},
        {"object", object, Throws, Throws, Same, Throws},
        {"function", function, Throws, Throws, Throws, Same},
    };
    // Same compares addresses through const void* because the cast result and the original
    // reference have different static types.
    auto check = [](auto cast, const JsRef& ref, Outcome expected) {
        switch (expected) {
            case Same:
                EXPECT_EQ(static_cast<const void*>(cast(ref).Get()), ref.Get());
                break;
            case Null:
                EXPECT_TRUE(cast(ref).IsNull());
                break;
            case Throws:
                // Caught by hand rather than with EXPECT_THROW so the message can be checked as
                // "Bad cast."; any other exception type escapes and fails the test.
                try {
                    cast(ref);
                    ADD_FAILURE() << "no exception";
                } catch (const GS::ClassCastException& e) {
                    EXPECT_EQ(e.GetMessage(), GS::UniString("Bad cast."));
                }
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty reference casts to an empty result for every target class.
        check([](const JsRef& r) { return GS::CheckedCast<JS::Value>(r); }, c.ref, c.toValue);
        check([](const JsRef& r) { return GS::CheckedCast<JS::Array>(r); }, c.ref, c.toArray);
        check([](const JsRef& r) { return GS::CheckedCast<JS::Object>(r); }, c.ref, c.toObject);
        check([](const JsRef& r) { return GS::CheckedCast<JS::Function>(r); }, c.ref, c.toFunction);
    }
}

TEST(JsValue, BadCastIsOutsideTheGeneralFamilyNullPointerInside) {
    // Page callbacks guard against GeneralException; a bad cast must pass that guard.
    bool general = false;
    // A GeneralException is caught by the first handler and sets general; a GSException outside
    // that family falls to the second handler and leaves general false.
    try {
        GS::CheckedCast<JS::Array>(Val(JS::Value(1)));
    } catch (const GS::GeneralException&) {
        general = true;
    } catch (const GS::GSException&) {
    }
    EXPECT_FALSE(general);
    // Unlike a bad cast, a null pointer exception is in the general family.
    EXPECT_THROW(throw GS::NullPointerException("Null pointer."), GS::GeneralException);
}

TEST(JsArray, KeepsOrderDuplicatesAndEmptySlots) {
    // The initializer list keeps order and the repeated 3.
    JS::Array array{JS::Value(3), JS::Value(5), JS::Value("x"), JS::Value(3)};
    array.AddItem(JsRef());
    array.AddItem(JsRef(new JS::Array));
    // Describe prints a null slot as nothing between commas and a nested empty array as [].
    EXPECT_EQ(JS::Describe(JsRef(new JS::Array(array))), "[3, 5, \"x\", 3, , []]");
    ASSERT_EQ(array.GetItemArray().GetSize(), 6u);
    EXPECT_TRUE(array.GetItemArray()[4].IsNull());
}

TEST(JsObject, FunctionsInOrderSameNameReplacedInPlace) {
    JS::Object object("ACAPI");
    object.AddItem(Fn("a", [](JsRef) { return Val(JS::Value(1)); }));
    object.AddItem(Fn("b"));
    // A second "a" replaces the first at its position, so the count stays two and the order stays
    // a, b.
    object.AddItem(Fn("a", [](JsRef) { return Val(JS::Value(2)); }));
    ASSERT_EQ(object.GetFunctions().GetSize(), 2u);
    EXPECT_EQ(object.GetFunctions()[0]->GetName(), GS::UniString("a"));
    EXPECT_EQ(object.GetFunctions()[1]->GetName(), GS::UniString("b"));
    // The replacement answers 2, not the first function's 1.
    EXPECT_EQ(JS::Describe(object.FindFunction("a")->Invoke({})), "2");
    EXPECT_TRUE(object.FindFunction("c").IsNull());
    // Adding a null function is refused with an exception.
    EXPECT_THROW(object.AddItem(GS::Ref<JS::Function>()), GS::NullPointerException);
}

TEST(JsFunction, PassesTheArgumentAndLetsExceptionsOut) {
    JsRef seen;
    // Captures seen by reference to prove the callable received exactly the passed reference.
    const auto echo = Fn("echo", [&seen](JsRef arg) {
        seen = arg;
        return arg;
    });
    const JsRef arg = Val(JS::Value("{}"));
    EXPECT_EQ(echo->Invoke(arg), arg);
    EXPECT_EQ(seen, arg);
    // A null argument passes through as null.
    EXPECT_TRUE(echo->Invoke(JsRef()).IsNull());

    const auto failing =
        Fn("fail", [](JsRef) -> JsRef { throw GS::GeneralException("no service"); });
    // The callable's exception reaches the caller unchanged.
    EXPECT_THROW(failing->Invoke({}), GS::GeneralException);
    EXPECT_THROW(Fn("empty")->Invoke({}), std::bad_function_call);
}

// A null reference reads "no value", distinct from the value undefined; strings are quoted with
// quote, backslash and newline escaped; objects and functions show their names.
TEST(JsDescribe, ReadsLikeJavaScript) {
    const struct {
        JsRef value;
        const char* text;
    } cases[] = {
        {JsRef(), "no value"},
        {Val(JS::Value()), "undefined"},
        {Val(JS::Value::Null()), "null"},
        {Val(JS::Value(false)), "false"},
        {Val(JS::Value(Int32(-7))), "-7"},
        {Val(JS::Value(0.1)), "0.1"},
        {Val(JS::Value("a\"b\\c\n")), "\"a\\\"b\\\\c\\n\""},
        {JsRef(new JS::Object("ACAPI")), "object ACAPI"},
        {Fn("getIssues"), "function getIssues"},
    };
    for (const auto& c : cases) EXPECT_EQ(JS::Describe(c.value), c.text);
}

}  // namespace
