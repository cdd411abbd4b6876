// KX01 to KX06: reading the host's selection and selecting elements for other add-ons.

#include <rapidjson/document.h>

#include <stdexcept>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Element.hpp"
#include "Commands/CallbackHandlers.hpp"
#include "Commands/CommandResult.hpp"
#include "ElementTypes/ElementTypeInfo.hpp"
#include "GSRoot/MemoryManager.hpp"

namespace {

const char* const InvalidElementId = "invalid element ID specified";
const char* const InvalidElementIdOrOther = "invalid element ID specified or other error";
const char* const Failed = "failed";
const char* const NoElementSpecified = "no elememnt specified";
const char* const InvalidParameter = "invalid parameter specified";

CommandResult* ResultOf(GSHandle params) {
    return static_cast<CommandResult*>(CallbackHandlers::GetPointerParameter("result", params));
}

const std::string* InputOf(GSHandle params) {
    return static_cast<const std::string*>(
        CallbackHandlers::GetPointerParameter("parameterJson", params));
}

// The text of a failed header read, or null when the read succeeded.
const char* ReadHeader(const API_Guid& guid, API_Elem_Head* head) {
    *head = API_Elem_Head{};
    head->guid = guid;
    const GSErrCode err = ACAPI_Element_GetHeader(head);
    if (err == NoError) return nullptr;
    return err == APIERR_BADID ? InvalidElementId : InvalidElementIdOrOther;
}

// A type number written as decimal text, as std::stoi reads it: leading blanks and a sign are
// taken, anything after the digits is ignored. On failure the answer names the reason in the
// standard library's words, which callers compare against.
bool ParseTypeNumber(const std::string& text, Int32* type, std::string* failure) {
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
    const GSErrCode err = ACAPI_Selection_Get(&info, neigs, false);
    BMKillHandle(&info.marqueeCoords);
    return err;
}

bool ParseArray(const std::string& text, rapidjson::Document* document) {
    document->Parse(text.data(), text.size());
    return !document->HasParseError() && document->IsArray();
}

}  // namespace

GSErrCode CallbackHandlers::GetSelectedElement(GSHandle params, GSPtr, bool) {
    CommandResult* result = ResultOf(params);
    if (result == nullptr) return CommandWithoutResultError;

    GS::Array<API_Neig> neigs;
    const GSErrCode err = ReadSelection(&neigs);
    if (err == APIERR_NOSEL) {
        result->SetResult(true, "");
    } else if (err != NoError) {
        result->SetResult(false, "Failed to get selection");
    } else if (neigs.GetSize() != 1) {
        result->SetResult(true, "");
    } else {
        rapidjson::Document document;
        const rapidjson::Value object =
            ElementTypeInfo::FromGuid(neigs[0].guid).ToJsonValue(document.GetAllocator());
        result->SetResult(true, CompactJsonText(object));
    }
    return NoError;
}

GSErrCode CallbackHandlers::GetSelectedElements(GSHandle params, GSPtr, bool) {
    CommandResult* result = ResultOf(params);
    if (result == nullptr) return CommandWithoutResultError;

    GS::Array<API_Neig> neigs;
    const GSErrCode err = ReadSelection(&neigs);
    if (err == APIERR_NOSEL) {
        result->SetResult(true, "");
    } else if (err != NoError) {
        result->SetResult(false, "Failed to get selection");
    } else {
        rapidjson::Document document;
        document.SetArray();
        for (const API_Neig& neig : neigs)
            document.PushBack(
                ElementTypeInfo::FromGuid(neig.guid).ToJsonValue(document.GetAllocator()),
                document.GetAllocator());
        result->SetResult(true, CompactJsonText(document));
    }
    return NoError;
}

GSErrCode CallbackHandlers::SelectElement(GSHandle params, GSPtr, bool) {
    CommandResult* result = ResultOf(params);
    if (result == nullptr) return CommandWithoutResultError;

    const std::string* input = InputOf(params);
    if (input == nullptr || input->empty()) {
        result->SetResult(false, InvalidElementId);
        return NoError;
    }

    ACAPI_Selection_DeselectAll();
    API_Elem_Head head;
    if (const char* failure = ReadHeader(APIGuidFromString(input->c_str()), &head)) {
        result->SetResult(false, failure);
        return NoError;
    }
    API_NeigID kind = APINeig_None;
    if (ACAPI_Element_ElemTypeToNeigID(head.type, &kind) != NoError ||
        ACAPI_Selection_Select(GS::Array<API_Neig>{API_Neig{kind, head.guid, 0}}, true) !=
            NoError) {
        result->SetResult(false, Failed);
        return NoError;
    }
    ACAPI_View_ZoomToSelected();
    result->SetResult(true, "");
    return NoError;
}

GSErrCode CallbackHandlers::SelectElements(GSHandle params, GSPtr, bool) {
    CommandResult* result = ResultOf(params);
    if (result == nullptr) return CommandWithoutResultError;

    const std::string* input = InputOf(params);
    if (input == nullptr) {
        result->SetResult(false, NoElementSpecified);
        return NoError;
    }
    rapidjson::Document document;
    if (!ParseArray(*input, &document)) {
        result->SetResult(false, InvalidParameter);
        return NoError;
    }

    GSErrCode last = ACAPI_Selection_DeselectAll();
    GS::Array<API_Neig> neigs;
    for (const rapidjson::Value& member : document.GetArray()) {
        if (!member.IsString()) continue;
        API_Elem_Head head;
        if (const char* failure = ReadHeader(APIGuidFromString(member.GetString()), &head)) {
            result->SetResult(false, failure);
            return NoError;
        }
        API_NeigID kind = APINeig_None;
        last = ACAPI_Element_ElemTypeToNeigID(head.type, &kind);
        if (last != NoError) continue;
        // The growing list is selected again each time; elements already selected stay so.
        neigs.Push(API_Neig{kind, head.guid, 0});
        last = ACAPI_Selection_Select(neigs, true);
    }
    if (last != NoError) {
        result->SetResult(false, Failed);
        return NoError;
    }
    ACAPI_View_ZoomToSelected();
    result->SetResult(true, "");
    return NoError;
}

GSErrCode CallbackHandlers::SelectElementsOfType(GSHandle params, GSPtr, bool) {
    CommandResult* result = ResultOf(params);
    if (result == nullptr) return CommandWithoutResultError;

    const std::string* input = InputOf(params);
    if (input == nullptr) {
        result->SetResult(false, NoElementSpecified);
        return NoError;
    }
    Int32 typeNumber = 0;
    std::string failure;
    if (!ParseTypeNumber(*input, &typeNumber, &failure)) {
        result->SetResult(false, std::move(failure));
        return NoError;
    }

    API_ElemType type{};
    type.typeID = typeNumber;
    GS::Array<API_Guid> elements;
    if (ACAPI_Element_GetElemList(type, &elements, APIFilt_IsIndependent) != NoError) {
        result->SetResult(false, "failed to fetch elements");
        return NoError;
    }

    ACAPI_Selection_DeselectAll();
    GS::Array<API_Neig> neigs;
    for (const API_Guid& guid : elements) {
        API_Elem_Head head;
        if (const char* readFailure = ReadHeader(guid, &head)) {
            result->SetResult(false, readFailure);
            return NoError;
        }
        API_NeigID kind = APINeig_None;
        if (ACAPI_Element_ElemTypeToNeigID(head.type, &kind) == NoError)
            neigs.Push(API_Neig{kind, head.guid, 0});
    }
    if (ACAPI_Selection_Select(neigs, true) != NoError) {
        result->SetResult(false, Failed);
        return NoError;
    }
    ACAPI_View_ZoomToSelected();
    result->SetResult(true, "");
    return NoError;
}

GSErrCode CallbackHandlers::SelectElementsOfTypes(GSHandle params, GSPtr, bool) {
    CommandResult* result = ResultOf(params);
    if (result == nullptr) return CommandWithoutResultError;

    const std::string* input = InputOf(params);
    if (input == nullptr) {
        result->SetResult(false, NoElementSpecified);
        return NoError;
    }
    rapidjson::Document document;
    if (!ParseArray(*input, &document)) {
        result->SetResult(false, InvalidParameter);
        return NoError;
    }

    GS::Array<Int32> types;
    for (const rapidjson::Value& member : document.GetArray()) {
        if (member.IsInt()) {
            types.Push(member.GetInt());
        } else if (member.IsString()) {
            Int32 typeNumber = 0;
            std::string failure;
            if (!ParseTypeNumber(std::string(member.GetString(), member.GetStringLength()),
                                 &typeNumber, &failure)) {
                result->SetResult(false, std::move(failure));
                return NoError;
            }
            types.Push(typeNumber);
        }
    }

    GS::Array<API_Guid> elements;
    for (const Int32 typeNumber : types) {
        API_ElemType type{};
        type.typeID = typeNumber;
        GS::Array<API_Guid> ofType;
        if (ACAPI_Element_GetElemList(type, &ofType, APIFilt_IsIndependent) == NoError)
            elements.Append(ofType);
    }

    GSErrCode last = ACAPI_Selection_DeselectAll();
    for (const API_Guid& guid : elements) {
        API_Elem_Head head;
        if (const char* failure = ReadHeader(guid, &head)) {
            result->SetResult(false, failure);
            return NoError;
        }
        API_NeigID kind = APINeig_None;
        last = ACAPI_Element_ElemTypeToNeigID(head.type, &kind);
        if (last == NoError)
            last = ACAPI_Selection_Select(GS::Array<API_Neig>{API_Neig{kind, head.guid, 0}}, true);
    }
    if (last != NoError) {
        result->SetResult(false, Failed);
        return NoError;
    }
    ACAPI_View_ZoomToSelected();
    result->SetResult(true, "");
    return NoError;
}
