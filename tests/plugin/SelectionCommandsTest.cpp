// KX01 to KX06 through real parameter lists against the stand-in host's project.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "Commands/CallbackHandlers.hpp"
#include "Host/detail/HostLog.hpp"
#include "PluginTestSupport.hpp"

using namespace vessik::plugintest;

namespace {

// Selected gives the selection in order, and ZoomCount counts zoom requests the project recorded.
// InfoJson builds an expected element answer with the keys in the order id, typeId, type.
class SelectionCommandTest : public HostFixture {
protected:
    std::vector<GS::Guid> Selected() { return Project().Selection(); }
    std::size_t ZoomCount() { return Project().Zooms().size(); }
    static std::string InfoJson(const GS::Guid& guid, const char* typeId, const char* type) {
        return std::string("{\"id\":\"") + Text(guid) + "\",\"typeId\":\"" + typeId +
               "\",\"type\":\"" + type + "\"}";
    }
};

// Every case returns NoError and marks the result ready; the outcome is carried only in ok and
// text.
void ExpectAnswer(const Answer& answer, bool ok, const std::string& text) {
    EXPECT_EQ(answer.returned, NoError);
    EXPECT_TRUE(answer.ready);
    EXPECT_EQ(answer.ok, ok);
    EXPECT_EQ(answer.text, text);
}

}  // namespace

// Here "result" is an integer instead of a pointer, and a null parameter handle is tried too. All
// seven handlers return -7003 for both, and leave the selection and the zoom list untouched.
TEST_F(SelectionCommandTest, EveryCommandWithoutResultAnswersMinus7003AndDoesNothing) {
    const GS::Guid wall = Add(API_WallID);
    Project().AddToSelection({wall});
    std::string input = "[\"" + Text(wall) + "\"]";
    for (Handler* handler :
         {CallbackHandlers::GetSelectedElement, CallbackHandlers::GetSelectedElements,
          CallbackHandlers::SelectElement, CallbackHandlers::SelectElements,
          CallbackHandlers::SelectElementsOfType, CallbackHandlers::SelectElementsOfTypes,
          CallbackHandlers::ExportNavigatorItemToIfc}) {
        ParamList params;
        params.Pointer("parameterJson", &input).Integer("result", 1);
        EXPECT_EQ(handler(params.Get(), nullptr, false), -7003);
        EXPECT_EQ(handler(nullptr, nullptr, false), -7003);
    }
    EXPECT_EQ(Selected(), std::vector<GS::Guid>{wall});
    EXPECT_EQ(ZoomCount(), 0u);
}

// With no selection the answer is ok with empty text. With one wall it is the wall's info with
// typeId "1". With two elements selected it is empty again.
TEST_F(SelectionCommandTest, GetSelectedElementAnswersOnlyForExactlyOneElement) {
    ExpectAnswer(CallWithoutInput(CallbackHandlers::GetSelectedElement), true, "");

    const GS::Guid wall = Add(API_WallID);
    const GS::Guid object = Add(API_ObjectID);
    Project().AddToSelection({wall});
    ExpectAnswer(CallWithoutInput(CallbackHandlers::GetSelectedElement), true,
                 InfoJson(wall, "1", "WallID"));

    Project().AddToSelection({object});
    ExpectAnswer(CallWithoutInput(CallbackHandlers::GetSelectedElement), true, "");
}

// An empty selection answers "" rather than "[]". Entries follow selection order, and type 70
// keeps its number in typeId but gets "unknown" as its type.
TEST_F(SelectionCommandTest, GetSelectedElementsListsTheSelectionInOrder) {
    ExpectAnswer(CallWithoutInput(CallbackHandlers::GetSelectedElements), true, "");

    const GS::Guid object = Add(API_ObjectID);
    const GS::Guid wall = Add(API_WallID);
    const GS::Guid odd = Add(70);  // a type number the host has no name for
    Project().AddToSelection({object, wall, odd});
    ExpectAnswer(CallWithoutInput(CallbackHandlers::GetSelectedElements), true,
                 "[" + InfoJson(object, "6", "ObjectID") + "," + InfoJson(wall, "1", "WallID") +
                     "," + InfoJson(odd, "70", "unknown") + "]");
}

TEST_F(SelectionCommandTest, SelectionReadFailuresAndUnreadableHeaders) {
    const GS::Guid wall = Add(API_WallID);
    Project().AddToSelection({wall});

    for (Handler* handler :
         {CallbackHandlers::GetSelectedElement, CallbackHandlers::GetSelectedElements}) {
        // The failure is armed again before each call.
        vhost::InjectFailure("ACAPI_Selection_Get", APIERR_GENERAL);
        ExpectAnswer(CallWithoutInput(handler), false, "Failed to get selection");
    }

    // The element's header cannot be read: it is reported with three empty texts.
    const std::string empty = R"({"id":"","typeId":"","type":""})";
    vhost::InjectFailure("ACAPI_Element_GetHeader", APIERR_GENERAL);
    ExpectAnswer(CallWithoutInput(CallbackHandlers::GetSelectedElement), true, empty);
    vhost::InjectFailure("ACAPI_Element_GetHeader", APIERR_GENERAL);
    ExpectAnswer(CallWithoutInput(CallbackHandlers::GetSelectedElements), true, "[" + empty + "]");
}

// The earlier selection of the object is replaced, and exactly one zoom covering only the wall is
// recorded.
TEST_F(SelectionCommandTest, SelectElementSelectsAndZooms) {
    const GS::Guid other = Add(API_ObjectID);
    const GS::Guid wall = Add(API_WallID);
    Project().AddToSelection({other});

    ExpectAnswer(Call(CallbackHandlers::SelectElement, Text(wall)), true, "");
    EXPECT_EQ(Selected(), std::vector<GS::Guid>{wall});
    ASSERT_EQ(ZoomCount(), 1u);
    EXPECT_EQ(Project().Zooms().back(), std::vector<GS::Guid>{wall});
}

// Each case starts from a selection of the wall. A missing or empty input fails before the
// selection changes. An unknown guid, non-guid text, a failed header read and a kindless type all
// leave the selection empty. No case zooms.
TEST_F(SelectionCommandTest, SelectElementFailures) {
    const GS::Guid wall = Add(API_WallID);
    const GS::Guid noKind = Add(70);

    struct Case {
        const char* what;
        const std::string* input;  // null: no "parameterJson"
        const char* injectedHeaderFailure;
        const char* answer;
        bool selectionCleared;
    };
    const std::string emptyText;
    const std::string unknown = Text(GS::Guid::Generate());
    const std::string garbage = "not a guid";
    const std::string wallText = Text(wall);
    const std::string noKindText = Text(noKind);
    const std::vector<Case> cases = {
        {"missing input", nullptr, nullptr, "invalid element ID specified", false},
        {"empty input", &emptyText, nullptr, "invalid element ID specified", false},
        {"unknown element", &unknown, nullptr, "invalid element ID specified", true},
        {"text that is no guid", &garbage, nullptr, "invalid element ID specified", true},
        {"header read fails", &wallText, "yes", "invalid element ID specified or other error",
         true},
        {"type without a selection kind", &noKindText, nullptr, "failed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project().ClearSelection();
        Project().AddToSelection({wall});
        if (c.injectedHeaderFailure != nullptr)
            vhost::InjectFailure("ACAPI_Element_GetHeader", APIERR_GENERAL);
        ExpectAnswer(CallWithInput(CallbackHandlers::SelectElement, c.input), false, c.answer);
        EXPECT_EQ(Selected().empty(), c.selectionCleared);
    }
    EXPECT_EQ(ZoomCount(), 0u);
}

// "[]" answers ok, selects nothing and still zooms once. The number 12 and null are skipped. When
// the last element has no selection kind, the wall chosen before it stays selected and no zoom
// happens, so the count stays at 2. The answer follows the last element only.
TEST_F(SelectionCommandTest, SelectElementsSkipsNonStringsAndKeepsEarlierSelections) {
    const GS::Guid wall = Add(API_WallID);
    const GS::Guid object = Add(API_ObjectID);
    const GS::Guid noKind = Add(70);

    ExpectAnswer(Call(CallbackHandlers::SelectElements, "[]"), true, "");
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(ZoomCount(), 1u);

    ExpectAnswer(Call(CallbackHandlers::SelectElements,
                      "[12, \"" + Text(wall) + "\", null, \"" + Text(object) + "\"]"),
                 true, "");
    EXPECT_EQ(Selected(), (std::vector<GS::Guid>{wall, object}));
    EXPECT_EQ(ZoomCount(), 2u);

    // The last element has no selection kind: "failed", the earlier ones stay selected.
    ExpectAnswer(Call(CallbackHandlers::SelectElements,
                      "[\"" + Text(wall) + "\", \"" + Text(noKind) + "\"]"),
                 false, "failed");
    EXPECT_EQ(Selected(), std::vector<GS::Guid>{wall});
    EXPECT_EQ(ZoomCount(), 2u);

    // A kindless element before a good one does not spoil the answer.
    ExpectAnswer(Call(CallbackHandlers::SelectElements,
                      "[\"" + Text(noKind) + "\", \"" + Text(object) + "\"]"),
                 true, "");
    EXPECT_EQ(Selected(), std::vector<GS::Guid>{object});
}

// Anything that is not a well-formed JSON array, including an empty text, answers "invalid
// parameter specified". An array naming an unknown guid answers "invalid element ID specified". A
// missing input answers "no elememnt specified". None of these zoom.
TEST_F(SelectionCommandTest, SelectElementsFailures) {
    const GS::Guid wall = Add(API_WallID);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\"a\": 1}", "invalid parameter specified"},
        {"\"" + Text(wall) + "\"", "invalid parameter specified"},
        {"[1, 2", "invalid parameter specified"},
        {"", "invalid parameter specified"},
        {"[\"" + Text(wall) + "\", \"" + Text(GS::Guid::Generate()) + "\"]",
         "invalid element ID specified"},
    };
    for (const auto& [input, text] : cases) {
        SCOPED_TRACE(input);
        ExpectAnswer(Call(CallbackHandlers::SelectElements, input), false, text);
    }
    ExpectAnswer(CallWithoutInput(CallbackHandlers::SelectElements), false,
                 "no elememnt specified");
    vhost::InjectFailure("ACAPI_Element_GetHeader", APIERR_GENERAL);
    ExpectAnswer(Call(CallbackHandlers::SelectElements, "[\"" + Text(wall) + "\"]"), false,
                 "invalid element ID specified or other error");
    EXPECT_EQ(ZoomCount(), 0u);
}

// The number is read with std::stoi rules. Leading spaces and "+" are accepted and trailing text
// is ignored, so "  +12 walls" reads as 12. Type 6 selects both objects but not the dependent one.
// Type 44 matches nothing and clears the selection. Each of the three successful calls zooms once.
TEST_F(SelectionCommandTest, SelectElementsOfTypeReadsTheNumberAsStoiDoes) {
    const GS::Guid object1 = Add(API_ObjectID);
    const GS::Guid wall = Add(API_WallID);
    const GS::Guid object2 = Add(API_ObjectID);
    const GS::Guid hidden = Add(API_ObjectID, 7);
    Project().FindElement(hidden)->dependent = true;
    const GS::Guid type12 = Add(12);
    Project().AddToSelection({wall});

    ExpectAnswer(Call(CallbackHandlers::SelectElementsOfType, "6"), true, "");
    EXPECT_EQ(Selected(), (std::vector<GS::Guid>{object1, object2}));  // not the dependent one
    ExpectAnswer(Call(CallbackHandlers::SelectElementsOfType, "  +12 walls"), true, "");
    EXPECT_EQ(Selected(), std::vector<GS::Guid>{type12});
    ExpectAnswer(Call(CallbackHandlers::SelectElementsOfType, "44"), true, "");
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(ZoomCount(), 3u);
    (void)hidden;
}

// Non-numbers and an empty text fail as invalid. 99999999999 and -2147483649, one below the 32-bit
// minimum, fail as out of range. After that, failures are injected into the element list read, the
// select call and the header read in turn.
TEST_F(SelectionCommandTest, SelectElementsOfTypeFailures) {
    const GS::Guid wall = Add(API_WallID);
    Project().AddToSelection({wall});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"walls", "invalid stoi argument"},
        {"", "invalid stoi argument"},
        {"99999999999", "stoi argument out of range"},
        {"-2147483649", "stoi argument out of range"},
    };
    for (const auto& [input, text] : cases) {
        SCOPED_TRACE(input);
        ExpectAnswer(Call(CallbackHandlers::SelectElementsOfType, input), false, text);
    }
    ExpectAnswer(CallWithoutInput(CallbackHandlers::SelectElementsOfType), false,
                 "no elememnt specified");
    EXPECT_EQ(Selected(), std::vector<GS::Guid>{wall});  // nothing got as far as selecting

    vhost::InjectFailure("ACAPI_Element_GetElemList", APIERR_GENERAL);
    ExpectAnswer(Call(CallbackHandlers::SelectElementsOfType, "1"), false,
                 "failed to fetch elements");
    vhost::InjectFailure("ACAPI_Selection_Select", APIERR_GENERAL);
    ExpectAnswer(Call(CallbackHandlers::SelectElementsOfType, "1"), false, "failed");
    vhost::InjectFailure("ACAPI_Element_GetHeader", APIERR_GENERAL);
    ExpectAnswer(Call(CallbackHandlers::SelectElementsOfType, "1"), false,
                 "invalid element ID specified or other error");
    EXPECT_EQ(ZoomCount(), 0u);
}

// Only 6 and "1" yield types. 2.5, true and null are skipped, so the column of type 2 is not
// selected. [6, 6] selects the object once, and [] clears the selection. Each call zooms, three in
// all.
TEST_F(SelectionCommandTest, SelectElementsOfTypesTakesNumbersAndNumberTexts) {
    const GS::Guid object = Add(API_ObjectID);
    const GS::Guid wall = Add(API_WallID);
    const GS::Guid column = Add(2);

    ExpectAnswer(Call(CallbackHandlers::SelectElementsOfTypes, "[6, \"1\", 2.5, true, null]"), true,
                 "");
    EXPECT_EQ(Selected(), (std::vector<GS::Guid>{object, wall}));

    // The same type twice lists its elements twice; selecting them again is fine.
    ExpectAnswer(Call(CallbackHandlers::SelectElementsOfTypes, "[6, 6]"), true, "");
    EXPECT_EQ(Selected(), std::vector<GS::Guid>{object});
    ExpectAnswer(Call(CallbackHandlers::SelectElementsOfTypes, "[]"), true, "");
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(ZoomCount(), 3u);
    (void)column;
}

// "[1, 70]" fails because type 70, read last, has no selection kind. None of the failing calls
// zoom, so the single zoom counted at the end comes from the "[70, 1]" call.
TEST_F(SelectionCommandTest, SelectElementsOfTypesFailures) {
    const GS::Guid wall = Add(API_WallID);
    const GS::Guid noKind = Add(70);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[6, \"walls\"]", "invalid stoi argument"},
        {"[\"99999999999\"]", "stoi argument out of range"},
        {"{}", "invalid parameter specified"},
        {"6", "invalid parameter specified"},
        {"[1, 70]", "failed"},  // the last element has no selection kind
    };
    for (const auto& [input, text] : cases) {
        SCOPED_TRACE(input);
        ExpectAnswer(Call(CallbackHandlers::SelectElementsOfTypes, input), false, text);
    }
    ExpectAnswer(CallWithoutInput(CallbackHandlers::SelectElementsOfTypes), false,
                 "no elememnt specified");
    // A type whose list cannot be read adds nothing; the rest is selected.
    vhost::InjectFailure("ACAPI_Element_GetElemList", APIERR_GENERAL);
    ExpectAnswer(Call(CallbackHandlers::SelectElementsOfTypes, "[70, 1]"), true, "");
    EXPECT_EQ(Selected(), std::vector<GS::Guid>{wall});
    EXPECT_EQ(ZoomCount(), 1u);
    (void)noKind;
}

// With two "parameterJson" pointers, the later one (the object) is selected. An integer
// "parameterJson" is treated as absent, and the object chosen earlier stays selected.
TEST_F(SelectionCommandTest, InputParametersAreFoundByNameAndPointerType) {
    const GS::Guid wall = Add(API_WallID);
    const GS::Guid object = Add(API_ObjectID);
    std::string first = Text(wall);
    std::string second = Text(object);

    // Two "parameterJson" pointers: the later one is the input.
    auto result = NewResult();
    {
        ParamList params;
        params.Pointer("parameterJson", &first).Pointer("result", result.get());
        params.Pointer("parameterJson", &second);
        EXPECT_EQ(CallbackHandlers::SelectElement(params.Get(), nullptr, false), NoError);
    }
    EXPECT_TRUE(result->value.ok);
    EXPECT_EQ(Selected(), std::vector<GS::Guid>{object});

    // A "parameterJson" that is not a pointer counts as missing.
    result = NewResult();
    {
        ParamList params;
        params.Integer("parameterJson", 6).Pointer("result", result.get());
        EXPECT_EQ(CallbackHandlers::SelectElementsOfType(params.Get(), nullptr, false), NoError);
    }
    EXPECT_FALSE(result->value.ok);
    EXPECT_EQ(result->value.text, "no elememnt specified");
    EXPECT_EQ(Selected(), std::vector<GS::Guid>{object});
}
