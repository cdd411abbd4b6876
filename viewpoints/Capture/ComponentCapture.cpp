#include "ACAPI/Element.hpp"
#include "ACAPI/Token.hpp"
#include "Capture/ViewpointService.hpp"
#include "ElementTypes/ElementTypeNames.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "IFCAPI/ObjectAccessor.hpp"

namespace ViewpointService {

namespace {

// Every component names the same originating system.
const GS::UniString kOriginatingSystem("Archiad-64");

// On a shown layer, independent, inside the cropped view.
constexpr API_ElemFilterFlags kListedElements =
    APIFilt_OnVisLayer | APIFilt_IsIndependent | APIFilt_IsInCroppedView;

// Appends the component of an element; nothing when the element has no IFC identity. The
// component is made in its place in the list: a large model's components are not moved again.
void AppendComponent(const API_Guid& guid, GS::Array<pellaro::models::BcfComponent>& components) {
    API_Elem_Head head{};
    head.guid = guid;
    ACAPI_Element_GetHeader(&head);  // the IFC lookup below decides

    const auto accessor = IFCAPI::ObjectAccessor::GetObjectAccessor(ACAPI_GetToken());
    const auto objectId = accessor.CreateElementObjectID(head);
    if (objectId.IsErr()) return;
    const auto globalId = accessor.GetGlobalId(objectId.Unwrap());
    if (globalId.IsErr()) return;

    pellaro::models::BcfComponent& component = components.PushNew();
    component.IfcGuid.Set(globalId.Unwrap());
    component.OriginatingSystem.Set(kOriginatingSystem);
    component.AuthoringToolId.Set(APIGuid2GSGuid(guid).ToUniString());
}

}  // namespace

GS::Array<pellaro::models::BcfComponent> CaptureHiddenComponents() {
    GS::Array<pellaro::models::BcfComponent> components;
    for (const API_ElemTypeID typeId : ElementTypeNames::GetInstance()->GetTypeIds()) {
        API_ElemType type{};
        type.typeID = typeId;
        GS::Array<API_Guid> ofType;
        if (ACAPI_Element_GetElemList(type, &ofType, kListedElements) != NoError) continue;
        // Made while the host has just read these elements for the list.
        for (const API_Guid& guid : ofType) AppendComponent(guid, components);
    }
    return components;
}

GS::Array<pellaro::models::BcfComponent> CaptureSelectedComponents() {
    API_SelectionInfo selectionInfo{};
    GS::Array<API_Neig> selected;
    const GSErrCode result = ACAPI_Selection_Get(&selectionInfo, &selected, false);
    if (selectionInfo.marqueeCoords != nullptr) BMKillHandle(&selectionInfo.marqueeCoords);
    if (result != NoError) return {};

    GS::Array<pellaro::models::BcfComponent> components;
    for (const API_Neig& neig : selected) AppendComponent(neig.guid, components);
    return components;
}

}  // namespace ViewpointService
