// The module command frame: finding pointer parameters by name, and the answer object.

#include <gtest/gtest.h>

#include "Commands/CallbackHandlers.hpp"
#include "Commands/CommandResult.hpp"
#include "PluginTestSupport.hpp"

using namespace vessik::plugintest;

namespace {

class PointerParameterTest : public HostFixture {};

}  // namespace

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
             p.Pointer("navItem", &other).Pointer("result", &first).Pointer("resul", &second);
         },
         &first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamList params;
        c.build(params);
        EXPECT_EQ(CallbackHandlers::GetPointerParameter("result", params.Get()), c.expected);
    }
    EXPECT_EQ(CallbackHandlers::GetPointerParameter("result", nullptr), nullptr);
}

TEST(CommandResultTest, SetResultMovesTheTextAndMarksReady) {
    auto result = NewResult();
    std::string text = "answer";
    result->SetResult(true, std::move(text));
    EXPECT_TRUE(result->ready);
    EXPECT_TRUE(result->value.ok);
    EXPECT_EQ(result->value.text, "answer");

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

TEST(CommandResultTest, ACallerWithoutMutexStillGetsTheAnswer) {
    CommandResult result;
    result.SetResult(false, "failed");
    EXPECT_TRUE(result.ready);
    EXPECT_FALSE(result.value.ok);
    EXPECT_EQ(result.value.text, "failed");
}
