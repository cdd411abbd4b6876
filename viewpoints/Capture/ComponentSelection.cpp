/*
 * Selects the host elements whose IFC GlobalIds match the given components, replacing the current
 * selection. Components without an IfcGuid are skipped, and one GlobalId may yield several
 * elements, all selected. The selection is cleared even when nothing is found, so an empty list
 * leaves nothing selected.
 */
#include "ACAPI/Element.hpp"
#include "ACAPI/Token.hpp"
#include "Capture/ViewpointService.hpp"
#include "IFCAPI/ObjectAccessor.hpp"

namespace ViewpointService {

namespace {

// The host elements carrying the GlobalId; none when the lookup fails.
void AppendElements(const GS::UniString& globalId, GS::Array<API_Neig>& found) {
    const auto objects = IFCAPI::ObjectAccessor::GetObjectAccessor(ACAPI_GetToken())
                             .FindElementsByGlobalId(globalId);
    if (objects.IsErr()) return;
    // A failed lookup skips only that object; the others are still added.
    for (const IFCAPI::ObjectID& object : objects.Unwrap()) {
        const auto element =
            IFCAPI::ObjectAccessor::GetObjectAccessor(ACAPI_GetToken()).GetAPIElementID(object);
        if (element.IsErr()) continue;
        API_Neig neig{};
        neig.guid = element.Unwrap();
        found.Push(neig);
    }
}

}  // namespace

void SelectComponents(GS::Array<pellaro::models::BcfComponent> components) {
    GS::Array<API_Neig> found;
    for (const pellaro::models::BcfComponent& component : components) {
        if (!component.IfcGuid.HasValue()) continue;
        AppendElements(component.IfcGuid.Get(), found);
    }
    ACAPI_Selection_DeselectAll();
    if (!found.IsEmpty()) ACAPI_Selection_Select(found, true);
}

}  // namespace ViewpointService
