#pragma once

#include <string>

#include "ACAPI/Element.hpp"
#include "ACAPI/Navigator.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/UniString.hpp"
#include "Host/detail/LayoutData.hpp"

namespace vhost {

class Model;

// Building the views, layouts, drawings and markers publishing reads, for tests and devhost.
// Each answers the new guid, or a null guid when what it refers to does not exist.

struct LayoutSpec {
    GS::UniString name;
    std::string uiId;
    double paperWidth = 420.0;  // millimetres
    double paperHeight = 297.0;
    bool withDatabase = true;  // false: a layout whose database identifier is null
    GS::Guid parent;           // a folder of the layout book; null: its root
};

// A layout of the layout book (map 4).
GS::Guid AddLayout(Model& model, const LayoutSpec& spec);

// A view of the view map (map 2) under parent (null: the root): a story's floor plan
// (API_StoryNavItem, with the story's index), a section or elevation (API_SectionNavItem,
// API_ElevationNavItem, linked to its marker, which may be added later) or any other item.
GS::Guid AddView(Model& model, API_NavigatorItemTypeID itemType, const GS::UniString& name,
                 const std::string& uiId = std::string(), Int16 floorNum = 0,
                 const GS::Guid& linkedGuid = GS::Guid(), const GS::Guid& parent = GS::Guid());
// Links a section or elevation view to its marker.
bool SetViewLink(Model& model, const GS::Guid& view, const GS::Guid& linkedGuid);

// A drawing (element type 30) placed on the layout, in the layout's database. Fails for a layout
// without a database.
GS::Guid AddDrawing(Model& model, const GS::Guid& layout, const DrawingData& drawing);
// Replaces the drawing's update schedule and starts its looks afresh.
bool SetDrawingSchedule(Model& model, const GS::Guid& drawing, const DrawingSchedule& schedule);

// A section marker (API_CutPlaneID) or elevation marker (API_ElevationID) in the model.
GS::Guid AddMarker(Model& model, API_ElemTypeID type, const MarkerData& marker);

}  // namespace vhost
