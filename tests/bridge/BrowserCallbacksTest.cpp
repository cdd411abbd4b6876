// The "ACAPI" page object: its functions, the conversion of page arguments, the answers, the
// guard around every call, and the functions that do their own work.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "BridgeTestSupport.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "JS/Array.hpp"
#include "PageFunctionNames.hpp"

namespace vessik::bridgetest {
namespace {

using mirlec::controllers::BrowserCallbacksJS;

// Wraps a copy of a plain value, so tests can pass it where the page functions expect a Ref.
GS::Ref<JS::Base> Value(const JS::Value& value) {
    return GS::Ref<JS::Base>(new JS::Value(value));
}

// Items are added as given, including null refs, which the identifier test relies on.
GS::Ref<JS::Base> ArrayOf(std::vector<GS::Ref<JS::Base>> items) {
    GS::Ref<JS::Array> array(new JS::Array());
    for (const auto& item : items) array->AddItem(item);
    return array;
}

// A std::vector lets EXPECT_EQ compare and print the identifiers.
std::vector<Int32> Ids(const GS::Array<Int32>& ids) {
    return ids.AsStdVector();
}

TEST_F(BridgeTest, ObjectIsNamedAcapiWithItsFunctionsInRegistrationOrder) {
    EXPECT_EQ(object->GetName().ToUtf8(), "ACAPI");
    std::vector<std::string> names;
    for (const auto& function : object->GetFunctions())
        names.push_back(function->GetName().ToUtf8());
    // Publishing adds its own rows to the object the add-on composes; the bridge's are the rest.
    const std::set<std::string> publishing = {"exp_GetTranslators", "exp_GetIfcViewsToExport",
                                              "exp_GetRevisions",   "exp_GetPdfViewsToExport",
                                              "exp_GetModelName",   "exp_Publish",
                                              "exp_ProgressUpdate", "exp_GetExportStatus"};
    std::vector<std::string> expected;
    // The expected order is the order of the shared name list, with the publishing rows removed,
    // so a reordered registration fails the test.
    for (const std::string& name : vessik::testing::PageFunctionNames())
        if (!publishing.contains(name)) expected.push_back(name);
    EXPECT_EQ(names, expected);
}

struct TextCase {
    const char* what;
    GS::Ref<JS::Base> argument;
    std::string text;
    // The expected ArgToInt answer for the same argument; each case checks both conversions.
    Int32 number;
};

TEST(ArgumentConversion, PlainValuesGiveTheirTextOrNumberAndEverythingElseTheEmptyOne) {
    // Text is never parsed, so "12" gives number 0, and only integer values give a number; 1.5
    // gives 0.
    const TextCase cases[] = {
        {"text", Value(JS::Value("Issue 12")), "Issue 12", 0},
        {"text of digits", Value(JS::Value("12")), "12", 0},
        {"integer", Value(JS::Value(Int32(12))), "", 12},
        {"negative integer", Value(JS::Value(Int32(-7))), "", -7},
        {"other number", Value(JS::Value(1.5)), "", 0},
        {"boolean", Value(JS::Value(true)), "", 0},
        {"undefined", Value(JS::Value()), "", 0},
        {"null", Value(JS::Value::Null()), "", 0},
        {"no argument", GS::Ref<JS::Base>(), "", 0},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(BrowserCallbacksJS::ArgToString(c.argument).ToUtf8(), c.text) << c.what;
        EXPECT_EQ(BrowserCallbacksJS::ArgToInt(c.argument), c.number) << c.what;
    }
}

TEST(ArgumentConversion, AnArgumentThatIsNoPlainValueIsABadCast) {
    const GS::Ref<JS::Base> array = ArrayOf({Value(JS::Value(Int32(1)))});
    // A composite argument throws instead of falling back to the empty answer.
    EXPECT_THROW(BrowserCallbacksJS::ArgToString(array), GS::ClassCastException);
    EXPECT_THROW(BrowserCallbacksJS::ArgToInt(array), GS::ClassCastException);
}

TEST(ArgumentConversion, IdentifierArraysKeepTheIntegersInOrderWithDuplicates) {
    const GS::Ref<JS::Base> mixed =
        ArrayOf({Value(JS::Value(Int32(3))), Value(JS::Value(Int32(5))), Value(JS::Value("x")),
                 GS::Ref<JS::Base>(), Value(JS::Value(2.5)), Value(JS::Value(true)),
                 Value(JS::Value(Int32(3)))});
    // The string, the null item, 2.5 and true are skipped, while the repeated 3 stays in its
    // place.
    EXPECT_EQ(Ids(BrowserCallbacksJS::ArgToIdArray(mixed)), (std::vector<Int32>{3, 5, 3}));
    EXPECT_TRUE(BrowserCallbacksJS::ArgToIdArray(ArrayOf({})).IsEmpty());
}

TEST(ArgumentConversion, IdentifierArraysRefuseWhatIsNoArrayOfValues) {
    // A missing argument is a null-pointer error, not a cast error.
    EXPECT_THROW(BrowserCallbacksJS::ArgToIdArray(GS::Ref<JS::Base>()), GS::NullPointerException);
    EXPECT_THROW(BrowserCallbacksJS::ArgToIdArray(Value(JS::Value(Int32(3)))),
                 GS::ClassCastException);
    // An array inside the array fails the whole conversion, even after a valid integer.
    EXPECT_THROW(BrowserCallbacksJS::ArgToIdArray(
                     ArrayOf({Value(JS::Value(Int32(3))), ArrayOf({Value(JS::Value(Int32(4)))})})),
                 GS::ClassCastException);
}

TEST(Answers, EachAnswerIsANewValueOfItsKind) {
    // Describe quotes text and escapes inner quotes with backslashes.
    EXPECT_EQ(JS::Describe(BrowserCallbacksJS::StringResult("a \"b\"")), "\"a \\\"b\\\"\"");
    EXPECT_EQ(JS::Describe(BrowserCallbacksJS::StringResult("")), "\"\"");
    EXPECT_EQ(JS::Describe(BrowserCallbacksJS::BoolResult(false)), "false");
    EXPECT_EQ(JS::Describe(BrowserCallbacksJS::IntResult(1)), "1");
    EXPECT_EQ(JS::Describe(BrowserCallbacksJS::EmptyResult()), "undefined");
    // The Refs are compared as pointers, so two calls must give two distinct objects.
    EXPECT_NE(BrowserCallbacksJS::BoolResult(true), BrowserCallbacksJS::BoolResult(true));
}

struct FailureCase {
    const char* what;
    std::function<void()> failure;
    std::string report;
};

// Whatever a function's work raises is reported once and answered with an empty value; nothing
// reaches the browser control.
TEST_F(BridgeTest, EveryFailureIsReportedOnceAndAnsweredWithAnEmptyValue) {
    const FailureCase cases[] = {
        {"general exception", [] { throw GS::GeneralException("no title today"); },
         "failed\n no title today"},
        {"its subclass", [] { throw GS::IllegalArgumentException("bad title"); },
         "failed\n bad title"},
        {"host exception outside the general family",
         [] { throw GS::ClassCastException("Bad cast."); }, "failed\n Bad cast."},
        {"standard exception", [] { throw std::runtime_error("standard trouble"); },
         "failed\n standard trouble"},
        {"anything else", [] { throw 42; }, "failed\n unknown exception"},
    };
    for (const FailureCase& c : cases) {
        // Cleared per case, so each case must add exactly one report of its own.
        vhost::ClearRecorded("report");
        // The failure is thrown before SetTitle records the title, which is why the titles stay
        // empty at the end.
        window.onSetTitle = c.failure;
        std::string answer;
        EXPECT_NO_THROW(answer = Call("setWindowTitle", Text("title"))) << c.what;
        EXPECT_EQ(answer, "undefined") << c.what;
        EXPECT_EQ(Reports(), std::vector<std::string>{c.report}) << c.what;
    }
    EXPECT_TRUE(window.titles.empty());
}

// Refused without a dialog: a page that keeps calling so would get one per call.
TEST_F(BridgeTest, AnArgumentThatCannotBeConvertedIsRefusedWithTheFailureAnswer) {
    EXPECT_EQ(Call("setWindowTitle", ArrayOf({Text("title")})), "false");
    EXPECT_TRUE(Reports().empty());
    // A conversion failure leaves only this debug line and answers "false", unlike the thrown
    // failures above, which answer undefined with a report.
    EXPECT_EQ(Debug(), std::vector<std::string>{
                           "setWindowTitle refused: the argument is not of the kind the function "
                           "takes\n"});
    EXPECT_TRUE(window.titles.empty());
}

TEST_F(BridgeTest, VersionInfoAnswersTheVersionText) {
    EXPECT_EQ(Call("getVersionInfo"), "\"2.1.3\"");
    // An argument given to a function that takes none is ignored.
    EXPECT_EQ(Call("getVersionInfo", Number(4)), "\"2.1.3\"");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BridgeTest, SpherePlacedAnswersAnIntegerAndWritesADebugLine) {
    EXPECT_EQ(Call("getSpherePlaced"), "0");
    mirlec::services::SphereLib::GetInstance()->spherePlaced = true;
    EXPECT_EQ(Call("getSpherePlaced"), "1");
    // The debug lines must match exactly, each call adding one.
    EXPECT_EQ(Debug(), (std::vector<std::string>{"sphere not place \n", "sphere placed\n"}));
}

TEST_F(BridgeTest, WindowTitleSetsTheTitleOfItsOwnWindowOnly) {
    RecordingWindow other;
    // Each object is bound to the window passed when it was made, so calls through one never reach
    // the other.
    const GS::Ref<JS::Object> otherObject = BrowserCallbacksJS::GenerateCBObject("2.1.3", &other);

    EXPECT_EQ(Call("setWindowTitle", Text("Issue 12")), "true");
    EXPECT_EQ(Call("setWindowTitle", Number(5)), "true");
    EXPECT_EQ(Call("setWindowTitle"), "true");
    // A number or a missing argument converts to empty text, and the title is still set.
    EXPECT_EQ(window.titles, (std::vector<std::string>{"Issue 12", "", ""}));
    EXPECT_TRUE(other.titles.empty());

    EXPECT_EQ(JS::Describe(otherObject->FindFunction("setWindowTitle")->Invoke(Text("Other"))),
              "true");
    EXPECT_EQ(other.titles, std::vector<std::string>{"Other"});
    EXPECT_EQ(window.titles.size(), 3u);
}

struct CloserCase {
    const char* function;
    bool multipleEdit;
    std::string answer;
    std::vector<std::string> calls;
};

TEST_F(BridgeTest, DialogClosersCloseTheirWindow) {
    // Each expected call is "close" followed by the palette identifier as an integer; an empty
    // list means the function closes nothing.
    const CloserCase cases[] = {
        {"editDialogCancel", false, "true", {"close 3"}},
        {"editDialogCancel", true, "true", {"close 6"}},
        {"viewpointDialogCancel", false, "true", {}},
        {"exp_CancelDialog", false, "true", {"close 7"}},
        {"exp_testBool", false, "true", {}},
        {"exp_CloseExportStatus", false, "undefined", {"close 9"}},
        {"crt_views_cancelDialog", false, "true", {"close 8"}},
    };
    for (const CloserCase& c : cases) {
        // A fresh manager per case, so the recorded calls come from that case alone.
        const auto manager = InstallManager();
        // This flag picks which window editDialogCancel closes.
        mirlec::services::AppState::GetInstance()->MultipleEdit = c.multipleEdit;
        EXPECT_EQ(Call(c.function), c.answer) << c.function;
        EXPECT_EQ(manager->calls, c.calls) << c.function << (c.multipleEdit ? " (multiple)" : "");
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BridgeTest, DialogClosersWithoutAWindowManagerAnswerAsUsual) {
    // No manager is installed here, since SetUp installs none; the answers are the same as with
    // one.
    EXPECT_EQ(Call("exp_CancelDialog"), "true");
    EXPECT_EQ(Call("exp_CloseExportStatus"), "undefined");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BridgeTest, CancellingTheEditDialogReleasesTheEditedImages) {
    const auto state = mirlec::services::AppState::GetInstance();
    // Counted before the two allocations, so matching it afterwards shows both handles were freed.
    const Int64 handlesBefore = BMGetLiveHandleCount();
    for (Int32 viewpoint : {3001, 3002}) {
        mirlec::services::EditedImage image;
        image.image = BMAllocateHandle(16, ALLOCATE_CLEAR, 0);
        image.fileName = "image.png";
        state->EditedImages.Add(viewpoint, image);
    }
    // Only one image is marked as being in the editor, yet cancelling empties both collections.
    state->ImagesInEditor.Push(3001);

    EXPECT_EQ(Call("editDialogCancel"), "true");
    EXPECT_TRUE(state->EditedImages.IsEmpty());
    EXPECT_TRUE(state->ImagesInEditor.IsEmpty());
    EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore);
}

}  // namespace
}  // namespace vessik::bridgetest
