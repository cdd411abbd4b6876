/*
 * Builds the page's callback object from the page function table and converts single JavaScript
 * arguments and results to and from native values. It also derives the user's date pattern from
 * the locale. GenerateCBObject shares one PageContext among all the functions it creates, and each
 * function passes its argument to its table row's Invoke.
 */
#include "Callbacks/BrowserCallbacksJS.hpp"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "GSRoot/GSException.hpp"
#include "JS/Array.hpp"
#include "JS/Function.hpp"
#include "JS/Value.hpp"
#include "PageObject/PageContext.hpp"
#include "PageObject/PageFunctionTable.hpp"

namespace mirlec::controllers {

GS::Ref<JS::Object> BrowserCallbacksJS::GenerateCBObject(const GS::UniString& version,
                                                         ztWebEngine::IBrowserWindow* window) {
    GS::Ref<JS::Object> object(new JS::Object("ACAPI"));
    // One immutable context is shared by every lambda through the shared pointer, so it lives as
    // long as the last function that captured it.
    const auto page = std::make_shared<const PageContext>(PageContext{version, window});
    for (const PageFunctionRow& row : PageFunctionTable::Rows()) {
        // Each lambda holds its own copy of the row, so the function does not depend on the
        // table's storage after this loop.
        JS::Function::Callable callable = [page, row](GS::Ref<JS::Base> argument) {
            return row.Invoke(*page, std::move(argument));
        };
        object->AddItem(GS::Ref<JS::Function>(new JS::Function(row.name, std::move(callable))));
    }
    return object;
}

GS::UniString BrowserCallbacksJS::ArgToString(GS::Ref<JS::Base> argument) {
    if (argument.IsNull()) return {};
    const GS::Ref<JS::Value> value = GS::CheckedCast<JS::Value>(argument);
    if (value->GetType() != JS::Value::STRING) return {};
    return value->GetString();
}

Int32 BrowserCallbacksJS::ArgToInt(GS::Ref<JS::Base> argument) {
    if (argument.IsNull()) return 0;
    const GS::Ref<JS::Value> value = GS::CheckedCast<JS::Value>(argument);
    if (value->GetType() != JS::Value::INTEGER) return 0;
    return value->GetInteger();
}

GS::Array<Int32> BrowserCallbacksJS::ArgToIdArray(GS::Ref<JS::Base> argument) {
    if (argument.IsNull()) throw GS::NullPointerException("Null pointer.");
    const GS::Ref<JS::Array> array = GS::CheckedCast<JS::Array>(argument);
    GS::Array<Int32> ids;
    for (const GS::Ref<JS::Base>& item : array->GetItemArray()) {
        if (item.IsNull()) continue;  // an empty slot
        const GS::Ref<JS::Value> value = GS::CheckedCast<JS::Value>(item);
        // Elements that are not integers, numeric text included, are dropped silently, so the
        // result can be shorter than the array.
        if (value->GetType() == JS::Value::INTEGER) ids.Push(value->GetInteger());
    }
    return ids;
}

GS::Ref<JS::Base> BrowserCallbacksJS::StringResult(const GS::UniString& text) {
    return GS::Ref<JS::Base>(new JS::Value(text));
}

GS::Ref<JS::Base> BrowserCallbacksJS::BoolResult(bool value) {
    return GS::Ref<JS::Base>(new JS::Value(value));
}

GS::Ref<JS::Base> BrowserCallbacksJS::IntResult(Int32 value) {
    return GS::Ref<JS::Base>(new JS::Value(value));
}

GS::Ref<JS::Base> BrowserCallbacksJS::EmptyResult() {
    return GS::Ref<JS::Base>(new JS::Value());
}

GS::UniString BrowserCallbacksJS::GetLocalDateFormat() {
    // A user locale the system does not have (a locale variable naming one that is not
    // installed) leaves the program in the classic locale, as the C library does.
    std::locale user = std::locale::classic();
    try {
        user = std::locale("");
    } catch (const std::runtime_error&) {
    }
    std::ostringstream out;
    // The facet's %x writes the locale's own date representation; the locale takes ownership of
    // the facet it is given.
    out.imbue(std::locale(user, new boost::gregorian::date_facet("%x")));
    // Year digits 4 to 7, month digits 0 and 1, day digits 2 and 3.
    out << boost::gregorian::date(4567, boost::gregorian::Oct, 23);

    std::string text = out.str();
    // Every lowercase and uppercase ASCII letter becomes 'm', so a month name such as "Oct" turns
    // into "mmm". Other bytes, including non-ASCII letters, stay as they are.
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = 'm';
    }
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = 'm';
    }
    GS::UniString pattern(text.c_str(), CC_Default);
    // A month name ("Oct", "October") ends as "mm".
    while (pattern.Contains("mmm")) pattern.ReplaceAll("mmm", "mm");
    // The digit mapping works by position in the probe: 1 and 0 occur only in month 10, 2 and 3
    // only in day 23, and 4 to 7 only in year 4567. For example, "23.10.4567" becomes
    // "dd.mm.yyyy", and a two-digit year "67" becomes "yy".
    pattern.ReplaceAll("0", "m").ReplaceAll("1", "m");
    pattern.ReplaceAll("2", "d").ReplaceAll("3", "d");
    pattern.ReplaceAll("4", "y").ReplaceAll("5", "y").ReplaceAll("6", "y").ReplaceAll("7", "y");
    return pattern;
}

}  // namespace mirlec::controllers
