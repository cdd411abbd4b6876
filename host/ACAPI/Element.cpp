/*
 * Implements the element, selection, zoom and window calls over vhost::CurrentModel. Each function
 * first passes EnterOperation under its own name and returns its error unchanged. Selection
 * records tie element type t to kind APINeig_FirstElemKind + t; HasNeigKind is the shared check
 * for which types have a kind. Selection reading, selecting and ElemTypeToNeigID all use that
 * mapping, so they agree on kinds.
 */
#include "ACAPI/Element.hpp"

#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"

namespace {

// Only types 1 to 69 inclusive have a kind; zero, negative values and anything above 69 do not.
bool HasNeigKind(API_ElemTypeID type) {
    return type > API_ZombieElemID && type <= API_LastElemTypeID;
}

}  // namespace

GSErrCode ACAPI_Element_GetHeader(API_Elem_Head* head) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_GetHeader")) return err;
    if (head == nullptr) return APIERR_BADPARS;
    const vhost::Element* element = vhost::CurrentModel().FindElement(APIGuid2GSGuid(head->guid));
    if (element == nullptr) return APIERR_BADID;
    // Only type, layer and story are written; the caller's guid stays as given.
    head->type = element->type;
    head->layer = element->layer;
    head->floorInd = element->story;
    return NoError;
}

GSErrCode ACAPI_Element_GetElemList(const API_ElemType& type, GS::Array<API_Guid>* elemList,
                                    API_ElemFilterFlags filterBits,
                                    const API_Guid* renovationFilter) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_GetElemList")) return err;
    // A renovation filter is refused before the list is cleared, so on that error the caller's
    // list is untouched.
    if (elemList == nullptr || renovationFilter != nullptr) return APIERR_BADPARS;
    // Clearing first means that on success the list holds only this call's result.
    elemList->Clear();
    const std::vector<GS::Guid> listed = vhost::CurrentModel().ElementsOfType(type, filterBits);
    elemList->SetCapacity(static_cast<USize>(listed.size()));
    for (const GS::Guid& guid : listed) {
        elemList->Push(GSGuid2APIGuid(guid));
    }
    return NoError;
}

GSErrCode ACAPI_Element_CalcBounds(const API_Elem_Head* elemHead, API_Box3D* box) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_CalcBounds")) return err;
    if (elemHead == nullptr || box == nullptr) return APIERR_BADPARS;
    const vhost::Element* element =
        vhost::CurrentModel().FindElement(APIGuid2GSGuid(elemHead->guid));
    if (element == nullptr) return APIERR_BADID;
    // The box is optional in the model; an element that has none answers APIERR_GENERAL.
    if (!element->box) return APIERR_GENERAL;
    *box = *element->box;
    return NoError;
}

GSErrCode ACAPI_Element_ElemTypeToNeigID(const API_ElemType& type, API_NeigID* neigID) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_ElemTypeToNeigID")) return err;
    if (neigID == nullptr) return APIERR_BADPARS;
    if (!HasNeigKind(type.typeID)) return APIERR_BADELEMENTTYPE;
    *neigID = APINeig_FirstElemKind + type.typeID;
    return NoError;
}

GSErrCode ACAPI_Element_AttachObserver(const API_Guid& guid, GSFlags flags) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_AttachObserver")) return err;
    // SetObserved answers false for an unknown GUID; flags are passed only when attaching.
    return vhost::CurrentModel().SetObserved(APIGuid2GSGuid(guid), true, flags) ? NoError
                                                                                : APIERR_BADID;
}

GSErrCode ACAPI_Element_DetachObserver(const API_Guid& guid) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_DetachObserver")) return err;
    return vhost::CurrentModel().SetObserved(APIGuid2GSGuid(guid), false) ? NoError : APIERR_BADID;
}

GSErrCode ACAPI_Selection_Get(API_SelectionInfo* selectionInfo, GS::Array<API_Neig>* selNeigs,
                              bool firstRestriction, bool secondRestriction) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Selection_Get")) return err;
    if (selectionInfo == nullptr || selNeigs == nullptr) return APIERR_BADPARS;
    if (firstRestriction || secondRestriction) return APIERR_BADPARS;
    *selectionInfo = API_SelectionInfo{};
    selNeigs->Clear();
    const vhost::Model& model = vhost::CurrentModel();
    for (const GS::Guid& guid : model.Selection()) {
        const vhost::Element* element = model.FindElement(guid);
        // A selected GUID with no element, or with a type lacking a kind, is still listed, with
        // kind APINeig_None.
        API_Neig neig;
        neig.guid = GSGuid2APIGuid(guid);
        if (element != nullptr && HasNeigKind(element->type.typeID)) {
            neig.neigID = APINeig_FirstElemKind + element->type.typeID;
        }
        selNeigs->Push(neig);
    }
    // APIERR_NOSEL occurs only when the model's selection itself is empty.
    if (selNeigs->IsEmpty()) return APIERR_NOSEL;
    selectionInfo->typeID = API_SelElems;
    selectionInfo->sel_nElem = static_cast<Int32>(selNeigs->GetSize());
    return NoError;
}

GSErrCode ACAPI_Selection_DeselectAll() {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Selection_DeselectAll")) return err;
    vhost::CurrentModel().ClearSelection();
    return NoError;
}

GSErrCode ACAPI_Selection_Select(const GS::Array<API_Neig>& selNeigs, bool add) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Selection_Select")) return err;
    vhost::Model& model = vhost::CurrentModel();
    std::vector<GS::Guid> guids;
    // Every record is checked before the selection is touched, so one bad record changes nothing.
    // For example, kind 1006 given for a wall, whose kind is 1001, gives APIERR_BADPARS.
    for (const API_Neig& neig : selNeigs) {
        const GS::Guid guid = APIGuid2GSGuid(neig.guid);
        const vhost::Element* element = model.FindElement(guid);
        if (element == nullptr) return APIERR_BADID;
        if (!HasNeigKind(element->type.typeID) ||
            (neig.neigID != APINeig_None &&
             neig.neigID != APINeig_FirstElemKind + element->type.typeID)) {
            return APIERR_BADPARS;
        }
        guids.push_back(guid);
    }
    if (add) {
        model.AddToSelection(guids);
    } else {
        model.RemoveFromSelection(guids);
    }
    return NoError;
}

GSErrCode ACAPI_View_ZoomToSelected() {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_ZoomToSelected")) return err;
    vhost::CurrentModel().ZoomToSelection();
    return NoError;
}

GSErrCode ACAPI_Window_GetCurrentWindow(API_WindowInfo* windowInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Window_GetCurrentWindow")) return err;
    if (windowInfo == nullptr) return APIERR_BADPARS;
    const vhost::FrontWindow& front = vhost::CurrentModel().GetFrontWindow();
    // Only kind and view GUID are filled; index is left as the caller set it.
    windowInfo->typeID = front.kind;
    windowInfo->viewGuid = GSGuid2APIGuid(front.view);
    return NoError;
}

GSErrCode ACAPI_Window_ChangeWindow(const API_WindowInfo* windowInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Window_ChangeWindow")) return err;
    if (windowInfo == nullptr) return APIERR_BADPARS;
    // The model's own error code is returned as it is.
    return vhost::CurrentModel().ChangeWindow(
        windowInfo->typeID, APIGuid2GSGuid(windowInfo->viewGuid), windowInfo->index);
}
