// The adapter between a page function's JavaScript argument and answer and its typed handler:
// every argument kind and answer kind, played through a real page object with rows of test
// handlers composed beside the bridge's own.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BridgeTestSupport.hpp"
#include "GSRoot/GSException.hpp"
#include "JS/Array.hpp"
#include "Json/MemberRules.hpp"
#include "Models/HubProjectUser.hpp"
#include "PageObject/BridgePageFunctions.hpp"
#include "WebModels/PageRequests.hpp"

namespace vessik::bridgetest {
namespace {

using mirlec::controllers::AnswerForm;
using mirlec::controllers::ArgumentForm;
using mirlec::controllers::PageFunctionRow;
using mirlec::controllers::PageFunctionTable;
using mirlec::controllers::Row;
using pellaro::models::IdName;

// Handlers that answer what they were given, so the answer shows how the argument was read.
GS::UniString TextGiven(const GS::UniString& text) {
    return text;
}
GS::UniString NumberGiven(Int32 number) {
    return GS::UniString::Printf("%d", static_cast<int>(number));
}
GS::UniString IdsGiven(const GS::Array<Int32>& ids) {
    GS::UniString text;
    for (const Int32 id : ids) text += GS::UniString::Printf("%d ", static_cast<int>(id));
    return text;
}
GS::UniString ProjectGiven(const mirlec::webRequestModels::GetProject& request) {
    const GS::UniString hub = request.Hub.HasValue() ? request.Hub.Get() : "-";
    const Int32 id = request.ProjectId.HasValue() ? request.ProjectId.Get() : -1;
    return hub + GS::UniString::Printf(" %d", static_cast<int>(id));
}
GS::UniString NothingGiven() {
    return "ran";
}

// Handlers for each answer kind; an id of 0 stands for "nothing to give".
bool No() {
    return false;
}
Int32 Seven() {
    return 7;
}
IdName Named(Int32 id) {
    IdName record;
    record.Id.Set(id);
    return record;
}
GS::Array<IdName> TwoNamed() {
    return {Named(1), Named(2)};
}
std::optional<IdName> NamedIfAny(Int32 id) {
    if (id == 0) return std::nullopt;
    return Named(id);
}
std::optional<GS::UniString> TextIfAny(const GS::UniString& text) {
    if (text.IsEmpty()) return std::nullopt;
    return text;
}
void Nothing() {}

// What the failing handlers below throw.
std::function<void()> failure;
bool FailsWithBool(const mirlec::webRequestModels::GetProject&) {
    failure();
    return true;
}
std::optional<GS::UniString> FailsWithoutValue() {
    failure();
    return GS::UniString("never");
}
void FailsWithNothing(const GS::Array<Int32>&) {
    failure();
}

// Handlers of each answer kind that take a record and answer something other than their failure
// value; a refused argument must not run them.
int runs = 0;
bool BoolFor(const mirlec::webRequestModels::GetProject&) {
    ++runs;
    return true;
}
Int32 IntFor(const mirlec::webRequestModels::GetProject&) {
    ++runs;
    return 7;
}
GS::UniString TextFor(const mirlec::webRequestModels::GetProject&) {
    ++runs;
    return "ran";
}
IdName RecordFor(const mirlec::webRequestModels::GetProject&) {
    ++runs;
    return Named(1);
}
GS::Array<IdName> RecordsFor(const mirlec::webRequestModels::GetProject&) {
    ++runs;
    return TwoNamed();
}
std::optional<IdName> OptionalFor(const mirlec::webRequestModels::GetProject&) {
    ++runs;
    return Named(1);
}
void NothingFor(const mirlec::webRequestModels::GetProject&) {
    ++runs;
}
// A text-only handler: brackets show what it was given, and whether it ran.
GS::UniString TextOnlyGiven(const GS::UniString& text) {
    ++runs;
    return "[" + text + "]";
}

// Handlers of records with dates to save or filter by: the due date given, or "none".
GS::UniString DueGiven(const mirlec::webmodels::requests::UpdateIssue& request) {
    ++runs;
    if (!request.DueDate.HasValue()) return "none";
    return Mirlec::Json::detail::WriteDateTime(request.DueDate.Get());
}
std::optional<IdName> FilteredFor(const mirlec::webRequestModels::GetIssues&) {
    ++runs;
    return Named(1);
}
bool CreatedFor(const mirlec::webmodels::requests::CreateIssue&) {
    ++runs;
    return true;
}

constexpr AnswerForm NoValueWhenAbsent{.noValueWhenAbsent = true};
constexpr AnswerForm UnsetAsNull{.unsetAsNull = true};

constexpr PageFunctionRow TestRows[] = {
    Row<&TextGiven>(5, "text"),
    Row<&NumberGiven>(6, "number"),
    Row<&IdsGiven>(7, "ids"),
    Row<&ProjectGiven>(8, "project"),
    Row<&NothingGiven>(9, "none"),
    Row<&No>(10, "bool"),
    Row<&Seven>(11, "int"),
    Row<&Named>(12, "record"),
    Row<&Named, UnsetAsNull>(13, "recordWithNulls"),
    Row<&TwoNamed>(14, "records"),
    Row<&NamedIfAny>(15, "optionalRecord"),
    Row<&NamedIfAny, AnswerForm{.noValueWhenAbsent = true}>(16, "optionalRecordOrNoValue"),
    Row<&TextIfAny>(17, "optionalText"),
    Row<&TextIfAny, NoValueWhenAbsent>(18, "optionalTextOrNoValue"),
    Row<&Nothing>(19, "empty"),
    Row<&FailsWithBool>(20, "failsWithBool"),
    Row<&FailsWithoutValue, NoValueWhenAbsent>(21, "failsWithoutValue"),
    Row<&FailsWithNothing>(22, "failsWithNothing"),
    Row<&BoolFor>(23, "boolFor"),
    Row<&IntFor>(24, "intFor"),
    Row<&TextFor>(25, "textFor"),
    Row<&RecordFor>(26, "recordFor"),
    Row<&RecordsFor>(27, "recordsFor"),
    Row<&OptionalFor>(28, "optionalFor"),
    Row<&OptionalFor, NoValueWhenAbsent>(29, "optionalForOrNoValue"),
    Row<&NothingFor>(30, "nothingFor"),
    Row<&TextOnlyGiven, AnswerForm{}, ArgumentForm{.textOnly = true}>(31, "textOnly"),
    Row<&DueGiven>(32, "dueGiven"),
    Row<&FilteredFor>(33, "filteredFor"),
    Row<&CreatedFor, AnswerForm{}, ArgumentForm{.unreadableFails = true}>(34, "createdFor"),
};

// The reasons a refused argument leaves in the host's debug output.
const std::string NotOfItsKind = "the argument is not of the kind the function takes";
const std::string NoArgument = "the function takes an argument and was given none";
const std::string NotARecord = "the argument is not the JSON text of a record";
const std::string NoText = "the function takes a text and was given none";
const std::string NotAText = "the argument is not a text";

struct Case {
    const char* function;
    GS::Ref<JS::Base> argument;
    std::string answer;
    std::string report;   // to the user; empty: none
    std::string refusal;  // the reason in the debug output; empty: not refused
};

class PageAdapterTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // The test's rows alone: the adapter does not depend on which numbers the bridge fills.
        PageFunctionTable::Compose({TestRows});
        object = mirlec::controllers::BrowserCallbacksJS::GenerateCBObject("2.1.3", &window);
    }

    // Calls each case's function as the page would; checks its answer, what was reported and
    // what was refused.
    void Play(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            vhost::ClearRecorded("report");
            vhost::ClearRecorded("debug");
            const std::string what = std::string(c.function) + " " + JS::Describe(c.argument);
            EXPECT_EQ(Call(c.function, c.argument), c.answer) << what;
            EXPECT_EQ(Reports(), c.report.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{c.report})
                << what;
            EXPECT_EQ(Debug(),
                      c.refusal.empty()
                          ? std::vector<std::string>{}
                          : std::vector<std::string>{c.function + std::string(" refused: ") +
                                                     c.refusal + "\n"})
                << what;
        }
    }
};

// A text value of exactly these bytes, zero bytes included.
GS::Ref<JS::Base> Bytes(const std::string& text) {
    return GS::Ref<JS::Base>(new JS::Value(GS::UniString(text, CC_UTF8)));
}

GS::Ref<JS::Base> List(std::vector<GS::Ref<JS::Base>> items) {
    GS::Ref<JS::Array> array(new JS::Array());
    for (const auto& item : items) array->AddItem(item);
    return array;
}

// What cannot be read as the handler's parameter is refused before the handler runs, without a
// report to the user: a page that keeps calling so would get a dialog per call.
TEST_F(PageAdapterTest, EachArgumentKindIsReadAsItsHandlerAsksAndABadOneIsRefused) {
    const GS::Ref<JS::Base> list = List({Number(3), Text("x"), Number(5), Number(3)});
    const std::string nul(1, '\0');
    Play({
        {"text", Text("Issue 12"), "\"Issue 12\"", ""},
        {"text", Bytes("a" + nul + "b"), "\"a\\u0000b\"", ""},
        {"text", Number(12), "\"\"", ""},
        {"text", list, "\"\"", "", NotOfItsKind},
        {"number", Number(12), "\"12\"", ""},
        {"number", Text("12"), "\"0\"", ""},
        {"number", list, "\"\"", "", NotOfItsKind},
        {"ids", list, "\"3 5 3 \"", ""},
        {"ids", {}, "\"\"", "", NoArgument},
        {"ids", Number(3), "\"\"", "", NotOfItsKind},
        {"project", Text(R"({"Hub":"h-1","ProjectId":7,"Other":1})"), "\"h-1 7\"", ""},
        {"project", Text(R"({"Hub":"h-1","ProjectId":"7"})"), "\"h-1 -1\"", ""},
        {"project", Text(R"({"Hub":"h\u0000-1","ProjectId":7})"), "\"h\\u0000-1 7\"", ""},
        {"project", Text("{not json"), "\"\"", "", NotARecord},
        {"project", Text(""), "\"\"", "", NotARecord},
        {"project", Text(R"([{"Hub":"h-1"}])"), "\"\"", "", NotARecord},
        // Not read up to the zero byte as if the text ended there.
        {"project", Bytes(R"({"Hub":"h-1","ProjectId":7})" + nul + "}"), "\"\"", "", NotARecord},
        {"project", Number(7), "\"\"", "", NotARecord},
        {"project", list, "\"\"", "", NotOfItsKind},
        {"none", list, "\"ran\"", ""},
        {"none", {}, "\"ran\"", ""},
    });
}

// A text-only row takes any text, the empty one included, and nothing else.
TEST_F(PageAdapterTest, ATextOnlyRowRefusesWhatIsNoTextBeforeItsHandlerRuns) {
    runs = 0;
    Play({
        {"textOnly", Text("abc"), "\"[abc]\"", ""},
        {"textOnly", Text(""), "\"[]\"", ""},
    });
    EXPECT_EQ(runs, 2);
    Play({
        {"textOnly", {}, "\"\"", "", NoText},
        {"textOnly", Number(12), "\"\"", "", NotAText},
        {"textOnly", GS::Ref<JS::Base>(new JS::Value(true)), "\"\"", "", NotAText},
        {"textOnly", GS::Ref<JS::Base>(new JS::Value()), "\"\"", "", NotAText},
        {"textOnly", List({Text("abc")}), "\"\"", "", NotOfItsKind},
    });
    EXPECT_EQ(runs, 2);
}

TEST_F(PageAdapterTest, ARefusedRecordRunsNothingAndAnswersTheFunctionsFailureValue) {
    runs = 0;
    const GS::Ref<JS::Base> unreadable = Text("{not json");
    Play({
        {"boolFor", unreadable, "false", "", NotARecord},
        {"intFor", unreadable, "0", "", NotARecord},
        {"textFor", unreadable, "\"\"", "", NotARecord},
        {"recordFor", unreadable, "\"{}\"", "", NotARecord},
        {"recordsFor", unreadable, "\"[]\"", "", NotARecord},
        {"optionalFor", unreadable, "\"\"", "", NotARecord},
        {"optionalForOrNoValue", unreadable, "no value", "", NotARecord},
        {"nothingFor", unreadable, "undefined", "", NotARecord},
    });
    EXPECT_EQ(runs, 0);
    // Any JSON object is read: the members the page left out are the handler's to miss.
    Play({{"boolFor", Text("{}"), "true", ""}, {"recordFor", Text("{}"), R"("{\"Id\":1}")", ""}});
    EXPECT_EQ(runs, 2);
}

// A date the page gives to save or to filter by that the host cannot hold would be read as none:
// the handler would act without it and answer as if it had been done. It is not run; the page
// gets the function's failure answer and the person a report naming the date and the dates held.
TEST_F(PageAdapterTest, ARecordWithADateTheHostCannotHoldRunsNothingAndIsReported) {
    const std::string outside =
        " is outside the dates that can be used here, 1970-01-01T00:00:00Z to "
        "2106-02-07T06:28:15Z; nothing was done";
    runs = 0;
    Play({
        {"dueGiven", Text(R"({"Title":"t","DueDate":"2107-01-01T00:00:00Z"})"), "\"\"",
         "dueGiven: the date 2107-01-01T00:00:00Z" + outside},
        {"dueGiven", Text(R"({"DueDate":"2106-02-07T06:28:16.5Z"})"), "\"\"",
         "dueGiven: the date 2106-02-07T06:28:16Z" + outside},
        {"filteredFor", Text(R"({"Page":1,"Filters_DueDateStart":"2107-01-01T00:00:00Z"})"), "\"\"",
         "filteredFor: the date 2107-01-01T00:00:00Z" + outside},
        {"filteredFor", Text(R"({"Page":1,"Filters_CreationDateEnd":"1969-12-31T00:00:00Z"})"),
         "\"\"", "filteredFor: the date 1969-12-31T00:00:00Z" + outside},
        // A row whose refusals are failures reports it as one.
        {"createdFor", Text(R"({"DueDate":"2107-01-01T00:00:00Z"})"), "undefined",
         "failed\n createdFor: the date 2107-01-01T00:00:00Z" + outside},
    });
    EXPECT_EQ(runs, 0);
    // Dates the host holds are used; a text that is no date is read as none, as before.
    Play({
        {"dueGiven", Text(R"({"DueDate":"2106-02-07T06:28:15Z"})"), "\"2106-02-07T06:28:15Z\"", ""},
        {"dueGiven", Text(R"({"DueDate":"1970-01-01T00:00:00Z"})"), "\"1970-01-01T00:00:00Z\"", ""},
        {"dueGiven", Text(R"({"DueDate":"2024-02-30T00:00:00Z"})"), "\"none\"", ""},
        {"dueGiven", Text(R"({"DueDate":""})"), "\"none\"", ""},
        {"filteredFor", Text(R"({"Filters_DueDateStart":"2030-01-01T00:00:00Z"})"),
         R"("{\"Id\":1}")", ""},
        {"createdFor", Text(R"({"DueDate":"2030-01-01T00:00:00Z"})"), "true", ""},
    });
    EXPECT_EQ(runs, 6);
}

TEST_F(PageAdapterTest, EachAnswerKindIsWrittenFromItsHandlersResult) {
    Play({
        {"bool", {}, "false", ""},
        {"int", {}, "7", ""},
        {"record", Number(3), R"("{\"Id\":3}")", ""},
        {"recordWithNulls", Number(3), R"("{\"Id\":3,\"Name\":null}")", ""},
        {"records", {}, R"("[{\"Id\":1},{\"Id\":2}]")", ""},
        {"optionalRecord", Number(4), R"("{\"Id\":4}")", ""},
        {"optionalRecord", Number(0), "\"\"", ""},
        {"optionalRecordOrNoValue", Number(4), R"("{\"Id\":4}")", ""},
        {"optionalRecordOrNoValue", Number(0), "no value", ""},
        {"optionalText", Text("a"), "\"a\"", ""},
        {"optionalText", Text(""), "\"\"", ""},
        {"optionalTextOrNoValue", Text("a"), "\"a\"", ""},
        {"optionalTextOrNoValue", Text(""), "no value", ""},
        {"empty", {}, "undefined", ""},
    });
}

// Whatever a handler throws, and whatever it would have answered, the page gets an empty value
// and the user one report; the exception never reaches the browser control.
TEST_F(PageAdapterTest, AFailingHandlerIsReportedOnceAndAnsweredWithAnEmptyValue) {
    struct Failure {
        std::function<void()> raise;
        std::string report;
    };
    const Failure failures[] = {
        {[] { throw GS::IllegalArgumentException("host said no"); }, "failed\n host said no"},
        {[] { throw GS::ClassCastException("Bad cast."); }, "failed\n Bad cast."},
        {[] { throw std::out_of_range("standard said no"); }, "failed\n standard said no"},
        {[] { throw "a text"; }, "failed\n unknown exception"},
    };
    for (const Failure& f : failures) {
        failure = f.raise;
        Play({
            {"failsWithBool", Text(R"({"ProjectId":7})"), "undefined", f.report},
            {"failsWithoutValue", {}, "undefined", f.report},
            {"failsWithNothing", List({Number(1)}), "undefined", f.report},
        });
    }
    failure = nullptr;
}

}  // namespace
}  // namespace vessik::bridgetest
