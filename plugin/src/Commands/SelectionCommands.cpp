// KX01 to KX06: reading the host's selection and selecting elements for other add-ons.

#include <rapidjson/document.h>

#include <stdexcept>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Element.hpp"
#include "Commands/CallbackHandlers.hpp"
#include "Commands/CommandAnswer.hpp"
#include "ElementTypes/ElementTypeInfo.hpp"
#include "GSRoot/MemoryManager.hpp"

namespace {

// Failure texts shared by the commands below and passed to the caller as the answer text.
// Type-number parse failures use ParseTypeNumber's own texts instead.
const char* const InvalidElementId = "invalid element ID specified";
const char* const InvalidElementIdOrOther = "invalid element ID specified or other error";
const char* const Failed = "failed";
const char* const NoElementSpecified = "no elememnt specified";
const char* const InvalidParameter = "invalid parameter specified";

// The caller's input text comes in the pointer parameter "parameterJson". Each command checks for
// a null pointer and answers with a failure before reading it.
const std::string* InputOf(GSHandle params) {
    return static_cast<const std::string*>(
        CallbackHandlers::GetPointerParameter("parameterJson", params));
}

// The text of a failed header read, or null when the read succeeded.
const char* ReadHeader(const API_Guid& guid, API_Elem_Head* head) {
    *head = API_Elem_Head{};
    // The header was cleared just before, so the host looks the element up by this GUID alone,
    // with no field left over from an earlier read.
    head->guid = guid;
    const GSErrCode err = ACAPI_Element_GetHeader(head);
    if (err == NoError) return nullptr;
    // A bad identifier gets the plain text; any other host error, whatever its code, gets the
    // wider text.
    return err == APIERR_BADID ? InvalidElementId : InvalidElementIdOrOther;
}

// A type number written as decimal text, as std::stoi reads it: leading blanks and a sign are
// taken, anything after the digits is ignored. On failure the answer names the reason in the
// standard library's words, which callers compare against.
bool ParseTypeNumber(const std::string& text, Int32* type, std::string* failure) {
    // Example: " -12abc" gives -12 and true. "abc" throws invalid_argument and gives "invalid stoi
    // argument". "9999999999" exceeds int and gives "stoi argument out of range". On failure *type
    // keeps its old value.
    try {
        *type = static_cast<Int32>(std::stoi(text, nullptr, 10));
        return true;
    } catch (const std::invalid_argument&) {
        *failure = "invalid stoi argument";
    } catch (const std::out_of_range&) {
        *failure = "stoi argument out of range";
    }
    return false;
}

// Reads the selection. NoError with the records, APIERR_NOSEL when nothing is selected, or the
// host's error.
GSErrCode ReadSelection(GS::Array<API_Neig>* neigs) {
    API_SelectionInfo info{};
    // The marquee outline handle that the call may fill is released whatever the result, so only
    // the element records outlive this function.
    const GSErrCode err = ACAPI_Selection_Get(&info, neigs, false, false);
    BMKillHandle(&info.marqueeCoords);
    return err;
}

bool ParseArray(const std::string& text, rapidjson::Document* document) {
    // Both cases give false: "[1," does not parse, and "{}" parses but is not an array, so callers
    // can rely on GetArray afterwards.
    document->Parse(text.data(), text.size());
    return !document->HasParseError() && document->IsArray();
}

}  // namespace

// Nothing selected and two or more selected both give the same empty Ok. Exactly one selected
// element gives its type information as a compact JSON object.
GSErrCode CallbackHandlers::GetSelectedElement(GSHandle params, GSPtr, bool) {
    return AnswerThroughResult(params, [] {
        GS::Array<API_Neig> neigs;
        const GSErrCode err = ReadSelection(&neigs);
        if (err == APIERR_NOSEL) return CommandAnswer::Ok();
        if (err != NoError) return CommandAnswer::Fail("Failed to get selection");
        if (neigs.GetSize() != 1) return CommandAnswer::Ok();
        rapidjson::Document document;
        const rapidjson::Value object =
            ElementTypeInfo::FromGuid(neigs[0].guid).ToJsonValue(document.GetAllocator());
        return CommandAnswer::Ok(CompactJsonText(object));
    });
}

// The answer is every selected element's type information as a compact JSON array, in the order
// the host listed them. An empty selection gives an empty Ok, not "[]".
GSErrCode CallbackHandlers::GetSelectedElements(GSHandle params, GSPtr, bool) {
    return AnswerThroughResult(params, [] {
        GS::Array<API_Neig> neigs;
        const GSErrCode err = ReadSelection(&neigs);
        if (err == APIERR_NOSEL) return CommandAnswer::Ok();
        if (err != NoError) return CommandAnswer::Fail("Failed to get selection");
        rapidjson::Document document;
        document.SetArray();
        for (const API_Neig& neig : neigs)
            document.PushBack(
                ElementTypeInfo::FromGuid(neig.guid).ToJsonValue(document.GetAllocator()),
                document.GetAllocator());
        return CommandAnswer::Ok(CompactJsonText(document));
    });
}

GSErrCode CallbackHandlers::SelectElement(GSHandle params, GSPtr, bool) {
    return AnswerThroughResult(params, [params] {
        const std::string* input = InputOf(params);
        if (input == nullptr || input->empty()) return CommandAnswer::Fail(InvalidElementId);

        // The old selection is cleared before the header is read, so an unknown identifier leaves
        // nothing selected.
        ACAPI_Selection_DeselectAll();
        API_Elem_Head head;
        if (const char* failure = ReadHeader(APIGuidFromString(input->c_str()), &head))
            return CommandAnswer::Fail(failure);
        API_NeigID kind = APINeig_None;
        // A type with no selection kind and a refused selection both answer "failed". The view
        // zooms only on success.
        if (ACAPI_Element_ElemTypeToNeigID(head.type, &kind) != NoError ||
            ACAPI_Selection_Select(GS::Array<API_Neig>{API_Neig{kind, head.guid, 0}}, true) !=
                NoError) {
            return CommandAnswer::Fail(Failed);
        }
        ACAPI_View_ZoomToSelected();
        return CommandAnswer::Ok();
    });
}

GSErrCode CallbackHandlers::SelectElements(GSHandle params, GSPtr, bool) {
    return AnswerThroughResult(params, [params] {
        const std::string* input = InputOf(params);
        // The input is a JSON array of GUID texts; members that are not strings, such as 5 in
        // ["<guid>", 5], are skipped.
        if (input == nullptr) return CommandAnswer::Fail(NoElementSpecified);
        rapidjson::Document document;
        if (!ParseArray(*input, &document)) return CommandAnswer::Fail(InvalidParameter);

        // last holds only the most recent host result. With an empty array the answer follows the
        // deselection alone, and a failed type lookup is forgiven when a later member is selected
        // successfully.
        GSErrCode last = ACAPI_Selection_DeselectAll();
        GS::Array<API_Neig> neigs;
        for (const rapidjson::Value& member : document.GetArray()) {
            if (!member.IsString()) continue;
            API_Elem_Head head;
            if (const char* failure = ReadHeader(APIGuidFromString(member.GetString()), &head))
                return CommandAnswer::Fail(failure);
            API_NeigID kind = APINeig_None;
            last = ACAPI_Element_ElemTypeToNeigID(head.type, &kind);
            if (last != NoError) continue;
            // The growing list is selected again each time; elements already selected stay so.
            neigs.Push(API_Neig{kind, head.guid, 0});
            last = ACAPI_Selection_Select(neigs, true);
        }
        if (last != NoError) return CommandAnswer::Fail(Failed);
        ACAPI_View_ZoomToSelected();
        return CommandAnswer::Ok();
    });
}

GSErrCode CallbackHandlers::SelectElementsOfType(GSHandle params, GSPtr, bool) {
    return AnswerThroughResult(params, [params] {
        const std::string* input = InputOf(params);
        if (input == nullptr) return CommandAnswer::Fail(NoElementSpecified);
        Int32 typeNumber = 0;
        std::string failure;
        if (!ParseTypeNumber(*input, &typeNumber, &failure))
            return CommandAnswer::Fail(std::move(failure));

        API_ElemType type{};
        type.typeID = typeNumber;
        GS::Array<API_Guid> elements;
        // Only independent elements of the type are listed. A failed listing ends the command
        // before the selection changes.
        if (ACAPI_Element_GetElemList(type, &elements, APIFilt_IsIndependent, nullptr) != NoError)
            return CommandAnswer::Fail("failed to fetch elements");

        ACAPI_Selection_DeselectAll();
        GS::Array<API_Neig> neigs;
        for (const API_Guid& guid : elements) {
            API_Elem_Head head;
            // A header failure ends the command after the old selection has been cleared. Elements
            // whose type has no selection kind are left out without failing.
            if (const char* readFailure = ReadHeader(guid, &head))
                return CommandAnswer::Fail(readFailure);
            API_NeigID kind = APINeig_None;
            if (ACAPI_Element_ElemTypeToNeigID(head.type, &kind) == NoError)
                neigs.Push(API_Neig{kind, head.guid, 0});
        }
        // The whole list is selected in one call, so that call's single result decides the answer.
        if (ACAPI_Selection_Select(neigs, true) != NoError) return CommandAnswer::Fail(Failed);
        ACAPI_View_ZoomToSelected();
        return CommandAnswer::Ok();
    });
}

GSErrCode CallbackHandlers::SelectElementsOfTypes(GSHandle params, GSPtr, bool) {
    return AnswerThroughResult(params, [params] {
        const std::string* input = InputOf(params);
        // Integers and numeric texts are both accepted: [5, "7", true] gives types 5 and 7. Other
        // members are ignored, but a text that does not parse fails the command.
        if (input == nullptr) return CommandAnswer::Fail(NoElementSpecified);
        rapidjson::Document document;
        if (!ParseArray(*input, &document)) return CommandAnswer::Fail(InvalidParameter);

        GS::Array<Int32> types;
        for (const rapidjson::Value& member : document.GetArray()) {
            if (member.IsInt()) {
                types.Push(member.GetInt());
            } else if (member.IsString()) {
                Int32 typeNumber = 0;
                std::string failure;
                if (!ParseTypeNumber(std::string(member.GetString(), member.GetStringLength()),
                                     &typeNumber, &failure)) {
                    return CommandAnswer::Fail(std::move(failure));
                }
                types.Push(typeNumber);
            }
        }

        GS::Array<API_Guid> elements;
        for (const Int32 typeNumber : types) {
            API_ElemType type{};
            type.typeID = typeNumber;
            GS::Array<API_Guid> ofType;
            // A type the host cannot list is skipped silently, and the other types still
            // contribute their elements.
            if (ACAPI_Element_GetElemList(type, &ofType, APIFilt_IsIndependent, nullptr) == NoError)
                elements.Append(ofType);
        }

        // Each element is selected on its own and, as in SelectElements, only the last result
        // decides. An empty element list answers with the deselection's result.
        GSErrCode last = ACAPI_Selection_DeselectAll();
        for (const API_Guid& guid : elements) {
            API_Elem_Head head;
            if (const char* failure = ReadHeader(guid, &head)) return CommandAnswer::Fail(failure);
            API_NeigID kind = APINeig_None;
            last = ACAPI_Element_ElemTypeToNeigID(head.type, &kind);
            if (last == NoError)
                last =
                    ACAPI_Selection_Select(GS::Array<API_Neig>{API_Neig{kind, head.guid, 0}}, true);
        }
        if (last != NoError) return CommandAnswer::Fail(Failed);
        ACAPI_View_ZoomToSelected();
        return CommandAnswer::Ok();
    });
}
