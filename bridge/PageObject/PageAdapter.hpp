#pragma once

// The common work of every page function, generated from its handler's signature: read the one
// JavaScript argument as the handler's parameter asks, call the handler, write its result as the
// page's answer. Nothing here catches; `PageFunctionRow::Invoke` runs it inside the guard.

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Callbacks/BrowserCallbacksJS.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/Ref.hpp"
#include "GSRoot/UniString.hpp"
#include "JS/Base.hpp"
#include "Json/Serialization.hpp"
#include "PageObject/PageContext.hpp"

namespace mirlec::controllers {

// How a row writes its answer where the rule does not fit.
struct AnswerForm {
    // An absent optional result: the empty text (the rule), or no value at all.
    bool noValueWhenAbsent = false;
    // Members of a record without a value: left out (the rule), or written as null.
    bool unsetAsNull = false;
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

// The argument as a handler parameter of type T: text, integer, identifier array, or a page
// request record read from the argument's text (text that does not parse gives a record whose
// members have no value). Conversion failures raise what the BrowserCallbacksJS converters raise.
template <typename T>
T ReadArgument(Answer argument) {
    using B = BrowserCallbacksJS;
    if constexpr (std::is_same_v<T, GS::UniString>) {
        return B::ArgToString(std::move(argument));
    } else if constexpr (std::is_same_v<T, Int32>) {
        return B::ArgToInt(std::move(argument));
    } else if constexpr (std::is_same_v<T, GS::Array<Int32>>) {
        return B::ArgToIdArray(std::move(argument));
    } else if constexpr (Mirlec::Json::Record<T>) {
        return Mirlec::Json::Deserialize<T>(B::ArgToString(std::move(argument)));
    } else {
        static_assert(Unsupported<T>,
                      "a page function reads text, Int32, GS::Array<Int32> or a record");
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

template <auto Handler>
decltype(auto) RunHandler(const PageContext& page, Answer argument) {
    using S = Signature<decltype(Handler)>;
    if constexpr (S::count == 0) {
        return Handler();
    } else if constexpr (S::takesPage && S::count == 1) {
        return Handler(page);
    } else if constexpr (S::takesPage) {
        using Argument = std::tuple_element_t<1, typename S::Parameters>;
        return Handler(page, ReadArgument<Argument>(std::move(argument)));
    } else {
        using Argument = std::tuple_element_t<0, typename S::Parameters>;
        return Handler(ReadArgument<Argument>(std::move(argument)));
    }
}

// One page function: argument, handler, answer. A handler without a result answers an empty
// value.
template <auto Handler, AnswerForm Form>
Answer Call(const PageContext& page, Answer argument) {
    using Result = decltype(RunHandler<Handler>(page, std::move(argument)));
    if constexpr (std::is_void_v<Result>) {
        RunHandler<Handler>(page, std::move(argument));
        return BrowserCallbacksJS::EmptyResult();
    } else {
        return WriteAnswer<Form>(RunHandler<Handler>(page, std::move(argument)));
    }
}

}  // namespace page
}  // namespace mirlec::controllers
