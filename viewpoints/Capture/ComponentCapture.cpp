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
    // Every type's list first: the components then go into an array made once to their number.
    GS::Array<GS::Array<API_Guid>> lists;
    USize listed = 0;
    for (const API_ElemTypeID typeId : ElementTypeNames::GetInstance()->GetTypeIds()) {
        API_ElemType type{};
        type.typeID = typeId;
        GS::Array<API_Guid>& ofType = lists.PushNew();
        if (ACAPI_Element_GetElemList(type, &ofType, kListedElements, nullptr) != NoError) {
            ofType.Clear();
            continue;
        }
        listed += ofType.GetSize();
    }
    GS::Array<pellaro::models::BcfComponent> components;
    components.SetCapacity(listed);
    for (const GS::Array<API_Guid>& ofType : lists) {
        for (const API_Guid& guid : ofType) AppendComponent(guid, components);
    }
    return components;
}

GS::Array<pellaro::models::BcfComponent> CaptureSelectedComponents() {
    API_SelectionInfo selectionInfo{};
    GS::Array<API_Neig> selected;
    const GSErrCode result = ACAPI_Selection_Get(&selectionInfo, &selected, false, false);
    if (selectionInfo.marqueeCoords != nullptr) BMKillHandle(&selectionInfo.marqueeCoords);
    if (result != NoError) return {};

    GS::Array<pellaro::models::BcfComponent> components;
    components.SetCapacity(selected.GetSize());
    for (const API_Neig& neig : selected) AppendComponent(neig.guid, components);
    return components;
}

}  // namespace ViewpointService
