/*
 * Answers navigator queries from the current model: one item found by map and guid, the root and
 * name of a map, and the direct children of an item. FillItem turns each model item into an API
 * record, including the database its view shows.
 */
#include "ACAPI/Navigator.hpp"

#include <algorithm>
#include <cstring>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/detail/Windows1252.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"

namespace {

// Resets the record first, so fields not set here keep their defaults. uiId is converted from
// UTF-8 to Windows-1252 and cut to the buffer's capacity minus 1, so it stays NUL-terminated.
void FillItem(const vhost::NavigatorItem& found, API_NavigatorItem* item) {
    *item = API_NavigatorItem{};
    item->guid = GSGuid2APIGuid(found.guid);
    item->mapId = found.mapId;
    item->itemType = found.itemType;
    item->uName = found.name;
    const std::string uiId = vhost::Windows1252FromUtf8(found.uiId);
    std::memcpy(item->uiId, uiId.data(), std::min(uiId.size(), sizeof item->uiId - 1));
    // Layout items point at their own database guid, and sections and elevations at the item's own
    // guid. Perspective and axonometry get the 3D model type without a guid, and every other type
    // is a floor plan.
    switch (found.itemType) {
        case API_LayoutNavItem:
            item->db.typeID = APIWind_LayoutID;
            item->db.databaseUnId = GSGuid2APIGuid(found.database);
            break;
        case API_PerspectiveNavItem:
        case API_AxonometryNavItem:
            item->db.typeID = APIWind_3DModelID;
            break;
        case API_SectionNavItem:
        case API_ElevationNavItem:
            item->db.typeID = APIWind_SectionID;
            item->db.databaseUnId = item->guid;
            break;
        default:
            item->db.typeID = APIWind_FloorPlanID;
            break;
    }
    item->floorNum = found.floorNum;
    item->linkedGuid = GSGuid2APIGuid(found.linkedGuid);
}

}  // namespace

GSErrCode ACAPI_Navigator_GetNavigatorItem(const API_Guid* guid, API_NavigatorItem* item) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Navigator_GetNavigatorItem")) return err;
    if (guid == nullptr || item == nullptr) return APIERR_BADPARS;
    // The lookup uses the mapId already in the output record, so the caller must set item->mapId
    // before the call.
    const vhost::NavigatorItem* found =
        vhost::CurrentModel().FindNavigatorItem(item->mapId, APIGuid2GSGuid(*guid));
    if (found == nullptr) return APIERR_BADID;
    FillItem(*found, item);
    return NoError;
}

GSErrCode ACAPI_Navigator_GetNavigatorSet(API_NavigatorSet* set, const Int32* index) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Navigator_GetNavigatorSet")) return err;
    if (set == nullptr || index == nullptr) return APIERR_BADPARS;
    // Only index 1 of the project, public view and layout maps exists; anything else is
    // APIERR_BADINDEX.
    if (*index != 1 || (set->mapId != API_ProjectMap && set->mapId != API_PublicViewMap &&
                        set->mapId != API_LayoutMap)) {
        return APIERR_BADINDEX;
    }
    set->rootGuid = GSGuid2APIGuid(vhost::CurrentModel().NavigatorRoot(set->mapId));
    set->name = set->mapId == API_LayoutMap       ? "Layout Book"
                : set->mapId == API_PublicViewMap ? "View Map"
                                                  : "Project Map";
    return NoError;
}

GSErrCode ACAPI_Navigator_GetNavigatorChildrenItems(const API_NavigatorItem* parent,
                                                    GS::Array<API_NavigatorItem>* items) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Navigator_GetNavigatorChildrenItems")) {
        return err;
    }
    if (parent == nullptr || items == nullptr) return APIERR_BADPARS;
    const vhost::Model& model = vhost::CurrentModel();
    const vhost::NavigatorItem* found =
        model.FindNavigatorItem(parent->mapId, APIGuid2GSGuid(parent->guid));
    if (found == nullptr) return APIERR_BADID;
    // Cleared only after the parent is found, so on APIERR_BADID the caller's array is untouched.
    items->Clear();
    for (const GS::Guid& child : found->children) {
        // A child id the model cannot resolve is skipped. The result keeps the order of the
        // parent's children list.
        const vhost::NavigatorItem* childItem = model.FindNavigatorItem(child);
        if (childItem == nullptr) continue;
        FillItem(*childItem, &items->PushNew());
    }
    return NoError;
}
