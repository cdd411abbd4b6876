// The module command frame: finding pointer parameters by name, the answer object, and the
// boundary every command runs inside.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/APIGuid.hpp"
#include "Commands/CallbackHandlers.hpp"
#include "Commands/CommandResult.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/HostLog.hpp"
#include "PluginTestSupport.hpp"

using namespace vessik::plugintest;

namespace {

// Adds nothing to HostFixture; the separate name only groups the pointer-parameter cases.
class PointerParameterTest : public HostFixture {};

}  // namespace

// The lookup compares names exactly, counting case and trailing blanks. It ignores non-pointer
// parameters of the same name, and when two pointers share the name, the later one wins.
TEST_F(PointerParameterTest, FindsTheLastPointerParameterWithExactlyThatName) {
    int first = 0;
    int second = 0;
    int other = 0;
    struct Case {
        const char* what;
        std::function<void(ParamList&)> build;
        void* expected;
    };
    const std::vector<Case> cases = {
        {"empty list", [](ParamList&) {}, nullptr},
        {"one match", [&](ParamList& p) { p.Pointer("result", &first); }, &first},
        {"two matches: the higher number wins",
         [&](ParamList& p) { p.Pointer("result", &first).Pointer("result", &second); }, &second},
        {"a non-pointer of that name after the pointer",
         [&](ParamList& p) { p.Pointer("result", &first).Integer("result", 5); }, &first},
        {"a non-pointer of that name before the pointer",
         [&](ParamList& p) { p.Integer("result", 5).Pointer("result", &first); }, &first},
        {"letter case counts", [&](ParamList& p) { p.Pointer("Result", &first); }, nullptr},
        {"a trailing blank counts", [&](ParamList& p) { p.Pointer("result ", &first); }, nullptr},
        {"a longer name", [&](ParamList& p) { p.Pointer("results", &first); }, nullptr},
        {"other names around it",
         [&](ParamList& p) {
             // "resul" is a prefix of "result" added after the match; it must not replace it, so
             // the match is exact rather than a prefix test.
             p.Pointer("navItem", &other).Pointer("result", &first).Pointer("resul", &second);
         },
         &first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh list, so parameters added by earlier cases cannot leak
        // into it.
        ParamList params;
        c.build(params);
        EXPECT_EQ(CallbackHandlers::GetPointerParameter("result", params.Get()), c.expected);
    }
    // A null parameter list yields null rather than failing.
    EXPECT_EQ(CallbackHandlers::GetPointerParameter("result", nullptr), nullptr);
}

TEST(CommandResultTest, SetResultMovesTheTextAndMarksReady) {
    auto result = NewResult();
    std::string text = "answer";
    result->SetResult(true, std::move(text));
    EXPECT_TRUE(result->ready);
    EXPECT_TRUE(result->value.ok);
    EXPECT_EQ(result->value.text, "answer");

    // Moving a CommandResultValue empties the source's text but leaves its ok flag as it was; the
    // test pins down both halves.
    CommandResultValue source;
    source.text = "moved";
    source.ok = true;
    CommandResultValue target;
    target = std::move(source);
    EXPECT_EQ(target.text, "moved");
    EXPECT_TRUE(target.ok);
    EXPECT_TRUE(source.text.empty());  // NOLINT(bugprone-use-after-move): the rule under test
    EXPECT_TRUE(source.ok);
}

// A CommandResult built directly, rather than through NewResult, is still marked ready and given
// its ok flag and text by SetResult.
TEST(CommandResultTest, ACallerWithoutMutexStillGetsTheAnswer) {
    CommandResult result;
    result.SetResult(false, "failed");
    EXPECT_TRUE(result.ready);
    EXPECT_FALSE(result.value.ok);
    EXPECT_EQ(result.value.text, "failed");
}

namespace {

class CommandBoundaryTest : public HostFixture {};

// A navigator item identifier in host memory, as a calling add-on hands it over.
API_Guid* NewNavItem(const GS::Guid& guid) {
    // Allocated through the host's allocator, so it counts in BMGetLivePtrCount; the handler under
    // test has to release it for the count check to hold.
    auto* item = reinterpret_cast<API_Guid*>(BMAllocatePtr(sizeof(API_Guid), 0, 0));
    *item = GSGuid2APIGuid(guid);
    return item;
}

}  // namespace

// Each row makes its command's host call throw, then checks that the command answers a failure,
// logs one debug line, frees what it was handed, and works again on the next call.
TEST_F(CommandBoundaryTest, EveryCommandWhoseHostCallThrowsAnswersItsFailureAndTheHostGoesOn) {
    const GS::Guid wall = Add(API_WallID);
    const GS::Guid view = Project().AddNavigatorItem(API_PublicViewMap, GS::Guid(),
                                                     API_PerspectiveNavItem, "Generic", "3D");
    Project().AddToSelection({wall});
    const struct {
        const char* command;
        Handler* handler;
        std::string input;  // "parameterJson", or none when empty
        const char* operation;
    } rows[] = {
        {"KX01", CallbackHandlers::GetSelectedElement, "", "ACAPI_Selection_Get"},
        {"KX02", CallbackHandlers::GetSelectedElements, "", "ACAPI_Selection_Get"},
        {"KX03", CallbackHandlers::SelectElement, Text(wall), "ACAPI_Selection_Select"},
        {"KX04", CallbackHandlers::SelectElements, "[\"" + Text(wall) + "\"]",
         "ACAPI_Selection_Select"},
        {"KX05", CallbackHandlers::SelectElementsOfType, "5", "ACAPI_Element_GetElemList"},
        {"KX06", CallbackHandlers::SelectElementsOfTypes, "[5]", "ACAPI_Element_GetElemList"},
        {"KX09", CallbackHandlers::ExportNavigatorItemToIfc, "",
         "ACAPI_Navigator_GetNavigatorItem"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        // Counted before both calls; it is compared once the failed call has returned, so a
        // navigator item the handler failed to release shows up as one extra live pointer.
        const Int64 pointers = BMGetLivePtrCount();
        const auto call = [&] {
            auto result = NewResult();
            ParamList params;
            params.Pointer("result", result.get());
            if (!row.input.empty())
                params.Pointer("parameterJson", const_cast<std::string*>(&row.input));
            // Only the navigator export takes a "navItem" parameter; it is a new allocation on
            // every call.
            if (row.handler == CallbackHandlers::ExportNavigatorItemToIfc)
                params.Pointer("navItem", NewNavItem(view));
            Answer answer;
            answer.returned = row.handler(params.Get(), nullptr, false);
            answer.ready = result->ready;
            answer.ok = result->value.ok;
            answer.text = result->value.text;
            return answer;
        };

        vhost::ClearRecorded(vhost::channel::Debug);
        // Arms the failure for this row's host operation only; the second call below must succeed,
        // so the injection does not outlast the first call.
        vhost::InjectException(row.operation, "the host raised in " + std::string(row.operation));
        const Answer failed = call();
        // A caller waiting on its answer object is answered all the same, and a command that
        // answered returns 0, as after any other failure it answers.
        EXPECT_EQ(failed.returned, NoError);
        EXPECT_TRUE(failed.ready);
        EXPECT_FALSE(failed.ok);
        EXPECT_EQ(failed.text, "failed");
        // Exactly one debug line is expected, carrying the injected message, which rules out
        // duplicate or missing logging.
        EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
                  std::vector<std::string>{"module command failed: the host raised in " +
                                           std::string(row.operation) + "\n"});
        // The item handed over is released on this path too.
        EXPECT_EQ(BMGetLivePtrCount(), pointers);

        // The host goes on: the next call is answered as usual.
        const Answer next = call();
        EXPECT_EQ(next.returned, NoError);
        EXPECT_TRUE(next.ready);
        EXPECT_TRUE(next.ok);
        // Puts the wall back into the selection so that the next row starts from the same
        // selection as the first.
        Project().AddToSelection({wall});
    }
}
