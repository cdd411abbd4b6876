// The views and layouts the "Export" page offers.

#include "ACAPI/APIGuid.hpp"
#include "ACAPI/Drawing.hpp"
#include "ACAPI/Element.hpp"
#include "Exporter/CurrentDatabaseKeeper.hpp"
#include "Navigator/NavigatorItemList.hpp"
#include "Web/WebInteractions.hpp"

namespace mirlec::services::RawExporterns::Web::WebInteractions {

namespace {

// Both fields are always set, so every entry handed to the page carries an id and a name.
NameId Entry(const GS::UniString& id, const GS::UniString& name) {
    NameId entry;
    entry.Id.Set(id);
    entry.Name.Set(name);
    return entry;
}

// Whether the current database holds a drawing linked to a plan, section or elevation.
bool HasLinkedDrawing() {
    // Lists every drawing element of the current database. A failed listing counts as no linked
    // drawing.
    API_ElemType type;
    type.typeID = API_DrawingID;
    GS::Array<API_Guid> drawings;
    if (ACAPI_Element_GetElemList(type, &drawings, APIFilt_None, nullptr) != NoError) return false;
    for (const API_Guid& drawing : drawings) {
        API_DrawingLinkInfo link{};
        // A drawing whose link cannot be read is skipped, and the search goes on.
        if (ACAPI_Drawing_GetDrawingLink(&drawing, &link) != NoError) continue;
        // The first drawing that passes all three tests ends the search with true.
        if (link.linkStatus == 1 && link.sourceStatus == 1 &&
            (link.viewType == APIDrawingSource_Plan || link.viewType == APIDrawingSource_Section ||
             link.viewType == APIDrawingSource_Elevation))
            return true;
    }
    return false;
}

}  // namespace

// If the first public view set cannot be read, the answer is a single entry with the null guid's
// text as id and the failure as name, so the page shows the reason in place of views.
GS::Array<NameId> GetIfcViewsToExport() {
    API_NavigatorSet set{};
    set.mapId = API_PublicViewMap;
    const Int32 index = 1;
    if (ACAPI_Navigator_GetNavigatorSet(&set, &index) != NoError) {
        GS::Array<NameId> failed;
        failed.Push(Entry(APIGuidToString(API_Guid{}),
                          "something went wrong with extracting the exportable IFC views"));
        return failed;
    }
    API_NavigatorItem root{};
    root.guid = set.rootGuid;
    root.mapId = API_PublicViewMap;
    GS::Array<NameId> answer;
    // Perspectives come first, then axonometries, each in the order NavigatorItemList::Build
    // gives. Each pair's second is the guid and its first the name.
    for (const API_NavigatorItemTypeID type : {API_PerspectiveNavItem, API_AxonometryNavItem})
        for (const auto& view : NavigatorItemList::Build(root, type))
            answer.Push(Entry(APIGuidToString(view.second), view.first));
    return answer;
}

GS::Array<NameId> GetPdfViewsToExport() {
    GS::Array<NameId> fallback;
    fallback.Push(Entry("PDFGUID1", "pdf  1"));

    API_NavigatorSet set{};
    set.mapId = API_LayoutMap;
    const Int32 index = 1;
    if (ACAPI_Navigator_GetNavigatorSet(&set, &index) != NoError) return fallback;
    API_NavigatorItem root{};
    root.guid = set.rootGuid;
    root.mapId = API_LayoutMap;
    const NavigatorItemPairs layouts = NavigatorItemList::Build(root, API_LayoutNavItem);

    // The keeper is built before the loop switches databases. When it reports an unknown current
    // database, the fallback list is returned and no database is switched.
    const publishing::CurrentDatabaseKeeper keeper;
    if (!keeper.Known()) return fallback;
    GS::Array<NameId> answer;
    for (const auto& layout : layouts) {
        API_NavigatorItem item{};
        item.guid = layout.second;
        item.mapId = API_LayoutMap;
        ACAPI_Navigator_GetNavigatorItem(&layout.second, &item);
        // A layout with no database, or whose database cannot be made current, is left out.
        if (IsNullAPIGuid(item.db.databaseUnId) ||
            ACAPI_Database_ChangeCurrentDatabase(&item.db) != NoError)
            continue;
        // Each layout is tested inside its own database, because HasLinkedDrawing searches only
        // the current one.
        if (HasLinkedDrawing()) answer.Push(Entry(APIGuidToString(layout.second), layout.first));
    }
    return answer;
}

}  // namespace mirlec::services::RawExporterns::Web::WebInteractions
