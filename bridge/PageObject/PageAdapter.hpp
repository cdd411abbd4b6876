#pragma once

// The common work of every page function, generated from its handler's signature: read the one
// JavaScript argument as the handler's parameter asks, call the handler, write its result as the
// page's answer. An argument that cannot be read so raises `UnreadableArgument` before the handler
// runs; `PageFunctionRow::Invoke` runs all of it inside the guard and answers a refusal with the
// function's failure answer (`FailureAnswer`).

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Callbacks/BrowserCallbacksJS.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/Ref.hpp"
#include "GSRoot/UniString.hpp"
#include "JS/Base.hpp"
#include "JS/Value.hpp"
#include "Json/Serialization.hpp"
#include "Json/UnheldDates.hpp"
#include "PageObject/PageContext.hpp"

namespace mirlec::controllers {

// How a row writes its answer where the rule does not fit.
struct AnswerForm {
    // An absent optional result: the empty text (the rule), or no value at all.
    bool noValueWhenAbsent = false;
    // Members of a record without a value: left out (the rule), or written as null.
    bool unsetAsNull = false;
};

// How a row reads its argument where the rule does not fit.
struct ArgumentForm {
    // A text parameter given no argument or a value of another kind: read as "" (the rule), or
    // refused, for a function that would act on "" as if the page had meant it.
    bool textOnly = false;
    // An argument that cannot be read: refused quietly with the function's failure answer (the
    // rule), or the function's own failure (reported, an empty value), for a function whose
    // failure answer a page would take for an answer.
    bool unreadableFails = false;
};

namespace page {

using Answer = GS::Ref<JS::Base>;

template <typename T>
inline constexpr bool IsOptional = false;
template <typename T>
inline constexpr bool IsOptional<std::optional<T>> = true;

template <typename T>
inline constexpr bool IsRecordArray = false;
template <Mirlec::Json::Record T>
inline constexpr bool IsRecordArray<GS::Array<T>> = true;

template <typename T>
inline constexpr bool Unsupported = false;

// A page argument that cannot be read as what the handler takes. The handler is not run: the
// page gets the function's failure answer and the reason goes to the host's debug output.
class UnreadableArgument : public GS::IllegalArgumentException {
public:
    using GS::IllegalArgumentException::IllegalArgumentException;
};

// A page request record whose text gives a date the host's time value cannot hold. A date
// member reads such a date as none, and every page record's date is one to save or to filter by:
// acting without it would drop what the person gave and answer as if it had been done. The
// handler is not run: the page gets the function's failure answer, and the person a report
// naming the date and the dates the host holds.
class DateNotHeld : public GS::IllegalArgumentException {
public:
    using GS::IllegalArgumentException::IllegalArgumentException;
};

// The argument as a handler parameter of type T: text, integer, identifier array, or a page
// request record read from the argument's text. A text or integer parameter takes a value of
// another kind as "" or 0 (a text-only one refuses it); an argument that is no plain value (or, for
// identifiers, no array) and a record's text that is not a JSON object raise UnreadableArgument;
// a record's text with a date the host cannot hold raises DateNotHeld.
template <typename T, ArgumentForm Read = ArgumentForm{}>
T ReadArgument(Answer argument) {
    using B = BrowserCallbacksJS;
    try {
        if constexpr (std::is_same_v<T, GS::UniString>) {
            if constexpr (Read.textOnly) {
                if (argument.IsNull())
                    throw UnreadableArgument("the function takes a text and was given none");
                if (GS::CheckedCast<JS::Value>(argument)->GetType() != JS::Value::STRING)
                    throw UnreadableArgument("the argument is not a text");
            }
            return B::ArgToString(std::move(argument));
        } else if constexpr (std::is_same_v<T, Int32>) {
            return B::ArgToInt(std::move(argument));
        } else if constexpr (std::is_same_v<T, GS::Array<Int32>>) {
            return B::ArgToIdArray(std::move(argument));
        } else if constexpr (Mirlec::Json::Record<T>) {
            const Mirlec::Json::UnheldDates unheld;
            std::optional<T> record =
                Mirlec::Json::TryDeserialize<T>(B::ArgToString(std::move(argument)));
            if (!record) throw UnreadableArgument("the argument is not the JSON text of a record");
            if (!unheld.IsEmpty()) {
                throw DateNotHeld(GS::UniString("the date ") +
                                  GS::UniString(unheld.Dates().front().c_str(), CC_UTF8) +
                                  " is outside the dates that can be used here, " +
                                  Mirlec::Json::UnheldDates::FirstHeld() + " to " +
                                  Mirlec::Json::UnheldDates::LastHeld() + "; nothing was done");
            }
            return std::move(*record);
        } else {
            static_assert(Unsupported<T>,
                          "a page function reads text, Int32, GS::Array<Int32> or a record");
        }
    } catch (const GS::ClassCastException&) {
        throw UnreadableArgument("the argument is not of the kind the function takes");
    } catch (const GS::NullPointerException&) {
        throw UnreadableArgument("the function takes an argument and was given none");
    }
}

// The page's answer for a handler result of type R: boolean, integer, text, a record's or a
// record array's JSON, or an optional of one of these.
template <AnswerForm Form, typename R>
Answer WriteAnswer(const R& result) {
    using B = BrowserCallbacksJS;
    if constexpr (std::is_same_v<R, bool>) {
        return B::BoolResult(result);
    } else if constexpr (std::is_same_v<R, Int32>) {
        return B::IntResult(result);
    } else if constexpr (std::is_same_v<R, GS::UniString>) {
        return B::StringResult(result);
    } else if constexpr (Mirlec::Json::Record<R>) {
        return B::StringResult(Mirlec::Json::Serialize(result, !Form.unsetAsNull));
    } else if constexpr (IsRecordArray<R>) {
        return B::StringResult(Mirlec::Json::SerializeArray(result, !Form.unsetAsNull));
    } else if constexpr (IsOptional<R>) {
        if (result) return WriteAnswer<Form>(*result);
        return Form.noValueWhenAbsent ? Answer() : B::StringResult(GS::UniString());
    } else {
        static_assert(Unsupported<R>,
                      "a page function answers bool, Int32, text, a record, a record array, an "
                      "optional of these, or nothing");
    }
}

// The answer of a function whose argument could not be read, by its handler's result type R: what
// it answers when it finds nothing: false, 0, the empty text, "[]", "{}" (a record with no member
// set), the answer for an absent optional, or an empty value for a handler without a result.
template <AnswerForm Form, typename R>
Answer FailureAnswer() {
    if constexpr (std::is_void_v<R>) {
        return BrowserCallbacksJS::EmptyResult();
    } else {
        return WriteAnswer<Form>(R{});
    }
}

// A handler's parameters: an optional leading `const PageContext&`, then at most one argument.
template <typename Handler>
struct Signature;

template <typename... P>
inline constexpr bool FirstIsPage = false;
template <typename First, typename... Rest>
inline constexpr bool FirstIsPage<First, Rest...> =
    std::is_same_v<std::remove_cvref_t<First>, PageContext>;

template <typename R, typename... P>
struct Signature<R (*)(P...)> {
    using Parameters = std::tuple<std::remove_cvref_t<P>...>;
    static constexpr std::size_t count = sizeof...(P);
    static constexpr bool takesPage = FirstIsPage<P...>;
    static_assert(count <= (takesPage ? 2u : 1u), "a page function takes one argument");
};

template <typename R, typename... P>
struct Signature<R (*)(P...) noexcept> : Signature<R (*)(P...)> {};

template <auto Handler, ArgumentForm Read = ArgumentForm{}>
decltype(auto) RunHandler(const PageContext& page, Answer argument) {
    using S = Signature<decltype(Handler)>;
    if constexpr (S::count == 0) {
        return Handler();
    } else if constexpr (S::takesPage && S::count == 1) {
        return Handler(page);
    } else if constexpr (S::takesPage) {
        using Argument = std::tuple_element_t<1, typename S::Parameters>;
        return Handler(page, ReadArgument<Argument, Read>(std::move(argument)));
    } else {
        using Argument = std::tuple_element_t<0, typename S::Parameters>;
        return Handler(ReadArgument<Argument, Read>(std::move(argument)));
    }
}

// One page function: argument, handler, answer. A handler without a result answers an empty
// value.
template <auto Handler, AnswerForm Form, ArgumentForm Read>
Answer Call(const PageContext& page, Answer argument) {
    using Result = decltype(RunHandler<Handler, Read>(page, std::move(argument)));
    if constexpr (std::is_void_v<Result>) {
        RunHandler<Handler, Read>(page, std::move(argument));
        return BrowserCallbacksJS::EmptyResult();
    } else {
        return WriteAnswer<Form>(RunHandler<Handler, Read>(page, std::move(argument)));
    }
}

template <auto Handler, AnswerForm Form>
Answer Refused() {
    return FailureAnswer<Form, decltype(RunHandler<Handler>(std::declval<const PageContext&>(),
                                                            std::declval<Answer>()))>();
}

}  // namespace page
}  // namespace mirlec::controllers
