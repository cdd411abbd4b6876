#include "Callbacks/BrowserCallbacksJS.hpp"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <exception>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ACAPI/Reporting.hpp"
#include "GSRoot/GSException.hpp"
#include "JS/Array.hpp"
#include "JS/Function.hpp"
#include "JS/Value.hpp"
#include "Json/Report.hpp"
#include "Session/AppState.hpp"
#include "Spheres/SphereLib.hpp"
#include "Windows/IWindowManager.hpp"

namespace mirlec::controllers {

namespace {

using Answer = GS::Ref<JS::Base>;
using ztWebEngine::PaletteIdentifiers;

void ReportFailure(const char* message) noexcept {
    try {
        ReportMessage("failed\n %s", message);
    } catch (...) {
        // Reporting is the last resort; a failure to report has nowhere left to go.
    }
}

// Runs one page call's conversion and work. Nothing leaves it: the browser control cannot act
// on an exception, so a failure is reported once and the page gets an empty value.
template <typename Work>
Answer Guarded(Work&& work) noexcept {
    try {
        return work();
    } catch (const GS::GSException& e) {
        ReportFailure(e.GetMessage().ToUtf8().c_str());
    } catch (const std::exception& e) {
        ReportFailure(e.what());
    } catch (...) {
        ReportFailure("unknown exception");
    }
    try {
        return BrowserCallbacksJS::EmptyResult();
    } catch (...) {
        return Answer();
    }
}

struct PageFunction {
    Int32 number;  // place in the registration order
    const char* name;
    std::function<Answer(Answer)> body;
};

void CloseWindow(PaletteIdentifiers id) {
    if (const auto manager = IWindowManager::Installed()) manager->Close(id);
}

// Every function of the page object, in registration order.
std::vector<PageFunction> PageFunctions(const GS::UniString& version,
                                        ztWebEngine::IBrowserWindow* window) {
    using B = BrowserCallbacksJS;
    return {
        {1, "getVersionInfo", [version](Answer) { return B::StringResult(version); }},
        {2, "getSpherePlaced",
         [](Answer) {
             const bool placed = services::SphereLib::GetInstance()->spherePlaced;
             DBPrintf(placed ? "sphere placed\n" : "sphere not place \n");
             return B::IntResult(placed ? 1 : 0);
         }},
        {3, "setWindowTitle",
         [window](Answer argument) {
             const GS::UniString title = B::ArgToString(std::move(argument));
             if (window != nullptr) window->SetTitle(title);
             return B::BoolResult(true);
         }},
        {4, "getLocalDateFormat", [](Answer) { return B::StringResult(B::GetLocalDateFormat()); }},
        {48, "editDialogCancel",
         [](Answer) {
             const auto state = services::AppState::GetInstance();
             state->ClearEditedImages();
             CloseWindow(state->MultipleEdit ? PaletteIdentifiers::EditMultipleIssues
                                             : PaletteIdentifiers::EditIssue);
             return B::BoolResult(true);
         }},
        {49, "viewpointDialogCancel", [](Answer) { return B::BoolResult(true); }},
        {65, "exp_CancelDialog",
         [](Answer) {
             CloseWindow(PaletteIdentifiers::Export);
             return B::BoolResult(true);
         }},
        {67, "exp_testBool", [](Answer) { return B::BoolResult(true); }},
        {70, "exp_CloseExportStatus",
         [](Answer) {
             CloseWindow(PaletteIdentifiers::ExportOverview);
             return B::EmptyResult();
         }},
        {72, "crt_views_cancelDialog",
         [](Answer) {
             CloseWindow(PaletteIdentifiers::CreateIssueFromViews);
             return B::BoolResult(true);
         }},
    };
}

}  // namespace

GS::Ref<JS::Object> BrowserCallbacksJS::GenerateCBObject(const GS::UniString& version,
                                                         ztWebEngine::IBrowserWindow* window) {
    GS::Ref<JS::Object> object(new JS::Object("ACAPI"));
    for (PageFunction& function : PageFunctions(version, window)) {
        JS::Function::Callable callable = [body = std::move(function.body)](Answer argument) {
            return Guarded([&] { return body(std::move(argument)); });
        };
        object->AddItem(
            GS::Ref<JS::Function>(new JS::Function(function.name, std::move(callable))));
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
    out.imbue(std::locale(user, new boost::gregorian::date_facet("%x")));
    // Year digits 4 to 7, month digits 0 and 1, day digits 2 and 3.
    out << boost::gregorian::date(4567, boost::gregorian::Oct, 23);

    std::string text = out.str();
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = 'm';
    }
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = 'm';
    }
    GS::UniString pattern(text.c_str(), CC_Default);
    // A month name ("Oct", "October") ends as "mm".
    while (pattern.Contains("mmm")) pattern.ReplaceAll("mmm", "mm");
    pattern.ReplaceAll("0", "m").ReplaceAll("1", "m");
    pattern.ReplaceAll("2", "d").ReplaceAll("3", "d");
    pattern.ReplaceAll("4", "y").ReplaceAll("5", "y").ReplaceAll("6", "y").ReplaceAll("7", "y");
    return pattern;
}

}  // namespace mirlec::controllers
