#pragma once

#include "GSRoot/Array.hpp"
#include "GSRoot/Ref.hpp"
#include "GSRoot/UniString.hpp"
#include "JS/Base.hpp"
#include "JS/Object.hpp"
#include "Windows/IBrowserWindow.hpp"

namespace mirlec::controllers {

// Builds the "ACAPI" object every page of the add-on calls into, and converts between the
// page's JavaScript values and native ones.
//
// Every function takes one argument and answers one value. None lets an exception reach the
// browser control: a failure in the argument's conversion or in the function's work is reported
// to the user as "failed\n <message>" and answered with an empty value (PageFunctionRow).
class BrowserCallbacksJS {
public:
    BrowserCallbacksJS() = delete;

    // A new "ACAPI" object with one function per row of the page function table, in number
    // order. "getVersionInfo" answers `version`; "setWindowTitle" sets the title of `window`,
    // which must outlive the object (the window's own browser control holds it).
    static GS::Ref<JS::Object> GenerateCBObject(const GS::UniString& version,
                                                ztWebEngine::IBrowserWindow* window);

    // A text value's text; the empty text for no argument and for any value of another type.
    // An argument that is not a plain value raises GS::ClassCastException.
    static GS::UniString ArgToString(GS::Ref<JS::Base> argument);
    // An integer value's number; 0 for no argument and for any value of another type (a text
    // "12" included). An argument that is not a plain value raises GS::ClassCastException.
    static Int32 ArgToInt(GS::Ref<JS::Base> argument);
    // The integer elements of an array, in the page's order with duplicates; other elements are
    // skipped. No argument raises GS::NullPointerException, an argument or element that is not
    // of the expected kind GS::ClassCastException.
    static GS::Array<Int32> ArgToIdArray(GS::Ref<JS::Base> argument);

    static GS::Ref<JS::Base> StringResult(const GS::UniString& text);
    static GS::Ref<JS::Base> BoolResult(bool value);
    static GS::Ref<JS::Base> IntResult(Int32 value);
    // A value that holds nothing (JavaScript's undefined): the answer of a failed function.
    static GS::Ref<JS::Base> EmptyResult();

    // The user's date pattern, e.g. "mm/dd/yyyy" or "dd.mm.yyyy": the probe date 23 October
    // 4567 written in the user's locale's date representation, with its digits and letters
    // turned into pattern letters.
    static GS::UniString GetLocalDateFormat();
};

}  // namespace mirlec::controllers
