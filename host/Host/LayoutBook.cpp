/*
 * Adds layouts, views, drawings and markers to the model and adjusts them afterwards, each through
 * the model's navigator and element methods. Every adder answers a null GUID when the model
 * rejects the parent or the target, and the setters answer false for an unknown item.
 */
#include "Host/detail/LayoutBook.hpp"

#include "Host/detail/Model.hpp"

namespace vhost {

GS::Guid AddLayout(Model& model, const LayoutSpec& spec) {
    const GS::Guid guid =
        model.AddNavigatorItem(API_LayoutMap, spec.parent, API_LayoutNavItem, spec.name, spec.uiId);
    NavigatorItem* item = model.FindNavigatorItem(guid);
    // Reached when AddNavigatorItem refused the parent and returned a null GUID.
    if (item == nullptr) return GS::Guid();
    item->paperWidth = spec.paperWidth;
    item->paperHeight = spec.paperHeight;
    // A layout gets its own GUID as its database when created. Clearing it leaves a layout that
    // holds no elements and refuses drawings.
    if (!spec.withDatabase) item->database = GS::Guid();
    return guid;
}

GS::Guid AddView(Model& model, API_NavigatorItemTypeID itemType, const GS::UniString& name,
                 const std::string& uiId, Int16 floorNum, const GS::Guid& linkedGuid,
                 const GS::Guid& parent) {
    // Views live in the public view map; a parent from another map is refused.
    const GS::Guid guid = model.AddNavigatorItem(API_PublicViewMap, parent, itemType, name, uiId);
    NavigatorItem* item = model.FindNavigatorItem(guid);
    if (item == nullptr) return GS::Guid();
    item->floorNum = floorNum;
    item->linkedGuid = linkedGuid;
    return guid;
}

bool SetViewLink(Model& model, const GS::Guid& view, const GS::Guid& linkedGuid) {
    // Looks the view up in any navigator map, not only among public views.
    NavigatorItem* item = model.FindNavigatorItem(view);
    if (item == nullptr) return false;
    item->linkedGuid = linkedGuid;
    return true;
}

GS::Guid AddDrawing(Model& model, const GS::Guid& layout, const DrawingData& drawing) {
    const NavigatorItem* item = model.FindNavigatorItem(API_LayoutMap, layout);
    // The layout must be a layout item of the layout map and have a database, which becomes the
    // drawing's database.
    if (item == nullptr || item->itemType != API_LayoutNavItem || item->database.IsNull()) {
        return GS::Guid();
    }
    ElementSpec spec;
    spec.type = API_DrawingID;
    spec.database = item->database;
    spec.drawing = drawing;
    // looks is reset to 0 on every new or rescheduled drawing.
    spec.drawing->looks = 0;
    return model.AddElement(spec);
}

bool SetDrawingSchedule(Model& model, const GS::Guid& drawing, const DrawingSchedule& schedule) {
    Element* element = model.FindElement(drawing);
    // Only elements with drawing data take a schedule.
    if (element == nullptr || !element->drawing) return false;
    element->drawing->schedule = schedule;
    element->drawing->looks = 0;
    return true;
}

GS::Guid AddMarker(Model& model, API_ElemTypeID type, const MarkerData& marker) {
    // Only cut-plane and elevation types take marker data here. Any other type gets a null GUID
    // without adding an element.
    if (type != API_CutPlaneID && type != API_ElevationID) return GS::Guid();
    ElementSpec spec;
    spec.type = type;
    spec.marker = marker;
    return model.AddElement(spec);
}

}  // namespace vhost
