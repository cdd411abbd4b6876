#include <optional>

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

// The component of an element; none when the element has no IFC identity.
std::optional<pellaro::models::BcfComponent> MakeComponent(const API_Guid& guid) {
    API_Elem_Head head{};
    head.guid = guid;
    ACAPI_Element_GetHeader(&head);  // the IFC lookup below decides

    const auto accessor = IFCAPI::ObjectAccessor::GetObjectAccessor(ACAPI_GetToken());
    const auto objectId = accessor.CreateElementObjectID(head);
    if (objectId.IsErr()) return std::nullopt;
    const auto globalId = accessor.GetGlobalId(objectId.Unwrap());
    if (globalId.IsErr()) return std::nullopt;

    pellaro::models::BcfComponent component;
    component.IfcGuid.Set(globalId.Unwrap());
    component.OriginatingSystem.Set(kOriginatingSystem);
    component.AuthoringToolId.Set(APIGuid2GSGuid(guid).ToUniString());
    return component;
}

GS::Array<pellaro::models::BcfComponent> MakeComponents(const GS::Array<API_Guid>& guids) {
    GS::Array<pellaro::models::BcfComponent> components;
    for (const API_Guid& guid : guids) {
        if (auto component = MakeComponent(guid)) components.Push(std::move(*component));
    }
    return components;
}

}  // namespace

GS::Array<pellaro::models::BcfComponent> CaptureHiddenComponents() {
    GS::Array<API_Guid> guids;
    for (const API_ElemTypeID typeId : ElementTypeNames::GetInstance()->GetTypeIds()) {
        API_ElemType type{};
        type.typeID = typeId;
        GS::Array<API_Guid> ofType;
        if (ACAPI_Element_GetElemList(type, &ofType, kListedElements) != NoError) continue;
        for (const API_Guid& guid : ofType) guids.Push(guid);
    }
    return MakeComponents(guids);
}

GS::Array<pellaro::models::BcfComponent> CaptureSelectedComponents() {
    API_SelectionInfo selectionInfo{};
    GS::Array<API_Neig> selected;
    const GSErrCode result = ACAPI_Selection_Get(&selectionInfo, &selected, false);
    if (selectionInfo.marqueeCoords != nullptr) BMKillHandle(&selectionInfo.marqueeCoords);
    if (result != NoError) return {};

    GS::Array<API_Guid> guids;
    for (const API_Neig& neig : selected) guids.Push(neig.guid);
    return MakeComponents(guids);
}

}  // namespace ViewpointService
