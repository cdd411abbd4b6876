#include <algorithm>
#include <array>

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

// Elements whose headers are read one after the other before their components are made: the
// host's lookups of neighbouring calls then overlap instead of each waiting for memory alone.
constexpr USize kHeaderBatch = 16;

// Appends the components of the elements, in their order; nothing for an element without an IFC
// identity. Each component is made in its place in the list: a large model's components are not
// moved again.
void AppendComponents(const API_Guid* guids, USize count,
                      GS::Array<pellaro::models::BcfComponent>& components) {
    std::array<API_Elem_Head, kHeaderBatch> heads;
    for (USize first = 0; first < count; first += kHeaderBatch) {
        const USize batch = std::min(kHeaderBatch, count - first);
        for (USize i = 0; i < batch; ++i) {
            heads[i] = API_Elem_Head{};
            heads[i].guid = guids[first + i];
            ACAPI_Element_GetHeader(&heads[i]);  // the IFC lookup below decides
        }
        for (USize i = 0; i < batch; ++i) {
            const auto accessor = IFCAPI::ObjectAccessor::GetObjectAccessor(ACAPI_GetToken());
            const auto objectId = accessor.CreateElementObjectID(heads[i]);
            if (objectId.IsErr()) continue;
            const auto globalId = accessor.GetGlobalId(objectId.Unwrap());
            if (globalId.IsErr()) continue;

            pellaro::models::BcfComponent& component = components.PushNew();
            component.IfcGuid.Set(globalId.Unwrap());
            component.OriginatingSystem.Set(kOriginatingSystem);
            component.AuthoringToolId.Set(APIGuid2GSGuid(heads[i].guid).ToUniString());
        }
    }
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
        if (ACAPI_Element_GetElemList(type, &ofType, kListedElements) != NoError) {
            ofType.Clear();
            continue;
        }
        listed += ofType.GetSize();
    }
    GS::Array<pellaro::models::BcfComponent> components;
    components.SetCapacity(listed);
    for (const GS::Array<API_Guid>& ofType : lists) {
        if (!ofType.IsEmpty()) AppendComponents(&ofType[0], ofType.GetSize(), components);
    }
    return components;
}

GS::Array<pellaro::models::BcfComponent> CaptureSelectedComponents() {
    API_SelectionInfo selectionInfo{};
    GS::Array<API_Neig> selected;
    const GSErrCode result = ACAPI_Selection_Get(&selectionInfo, &selected, false);
    if (selectionInfo.marqueeCoords != nullptr) BMKillHandle(&selectionInfo.marqueeCoords);
    if (result != NoError) return {};

    GS::Array<API_Guid> guids;
    guids.SetCapacity(selected.GetSize());
    for (const API_Neig& neig : selected) guids.Push(neig.guid);
    GS::Array<pellaro::models::BcfComponent> components;
    components.SetCapacity(guids.GetSize());
    if (!guids.IsEmpty()) AppendComponents(&guids[0], guids.GetSize(), components);
    return components;
}

}  // namespace ViewpointService
