// The section definitions of a layout's sheet: where each of its drawings sits in the model.

#include <optional>

#include "ACAPI/APIGuid.hpp"
#include "ACAPI/Drawing.hpp"
#include "ACAPI/Element.hpp"
#include "ACAPI/ElementData.hpp"
#include "ACAPI/Layout.hpp"
#include "ACAPI/Navigator.hpp"
#include "ACAPI/Story.hpp"
#include "Exporter/CurrentDatabaseKeeper.hpp"
#include "Exporter/RawExporter.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Rotation/RotationProvider.hpp"
#include "Sheets/SectionGeometry.hpp"

namespace mirlec::services {

namespace sheets = publishing::sheets;
using pellaro::models::Xyz;
using pellaro::models::requests::post::SectionDefinition;

namespace {

// Copies the rotation provider's current frame into the host-free type the sheet geometry works
// with; each drawing's placement reads it afresh.
sheets::GeoFrame CurrentGeoFrame() {
    const viewpoints::GeoFrame frame = RotationProvider::CurrentFrame();
    return {frame.angle, {frame.offset.x, frame.offset.y, frame.offset.z}};
}

// Converts a geometry point into the request model's vector type, keeping the axis order
// unchanged.
Xyz ToXyz(const sheets::Point3& p) {
    return Xyz(p.x, p.y, p.z);
}

// The level of the story with the index; the last match wins, 0 without one.
double StoryLevel(Int16 index) {
    // Zero-initialised so that a failed settings call leaves no handle to release and returns the
    // 0 default.
    API_StoryInfo info{};
    double level = 0.0;
    if (ACAPI_ProjectSetting_GetStorySettings(&info) != NoError) return level;
    if (info.data != nullptr) {
        // The story handle holds a packed array of story records, so its byte size divided by one
        // record's size gives how many there are.
        const auto count =
            static_cast<std::size_t>(BMGetHandleSize(info.data)) / sizeof(API_StoryType);
        const auto* stories = reinterpret_cast<const API_StoryType*>(*info.data);
        for (std::size_t i = 0; i < count; ++i)
            if (stories[i].index == index) level = stories[i].level;
    }
    BMKillHandle(&info.data);
    return level;
}

// Absent when the handle is null or holds less than one whole coordinate. Otherwise the first
// coordinate is read, and any others are ignored.
std::optional<sheets::Point2> FirstPoint(API_Coord** coords) {
    if (coords == nullptr || BMGetHandleSize(reinterpret_cast<GSConstHandle>(coords)) <
                                 static_cast<GSSize>(sizeof(API_Coord)))
        return std::nullopt;
    return sheets::Point2{(*coords)[0].x, (*coords)[0].y};
}

// The marker of a section or elevation view; the last match in the host's order wins.
std::optional<sheets::MarkerPoints> FindMarker(API_ElemTypeID markerType,
                                               const API_NavigatorItem& view,
                                               const API_Element& drawing,
                                               const API_DrawingLinkInfo& link) {
    API_ElemType type;
    type.typeID = markerType;
    GS::Array<API_Guid> markers;
    // When the element list cannot be read, no marker is found, and the section falls back to its
    // default placement.
    if (ACAPI_Element_GetElemList(type, &markers, APIFilt_None, nullptr) != NoError)
        return std::nullopt;
    std::optional<sheets::MarkerPoints> found;
    for (const API_Guid& guid : markers) {
        API_Element marker{};
        marker.header.guid = guid;
        if (ACAPI_Element_Get(&marker) != NoError) continue;
        // Any one of four links is enough: the view's linked item, the drawing itself, the
        // drawing's source, or the view the drawing link names.
        const bool matches = marker.marker.linkedGuid == view.linkedGuid ||
                             marker.marker.drawingGuid == drawing.header.guid ||
                             marker.marker.drawingGuid == drawing.drawing.sourceGuid ||
                             marker.marker.viewGuid == link.viewGuid;
        if (!matches) continue;
        API_ElementMemo memo{};
        if (ACAPI_Element_GetMemo(guid, &memo) == NoError) {
            const auto b0 = FirstPoint(memo.mainCoords);
            const auto b1 = FirstPoint(memo.distCoords);
            const auto b2 = FirstPoint(memo.depthCoords);
            // A matching marker counts only when all three of its coordinate lists have a point. A
            // later complete match replaces an earlier one.
            if (b0 && b1 && b2) found = sheets::MarkerPoints{*b0, *b1, *b2};
        }
        // The memo is disposed for every matching marker, whether or not its points were usable.
        ACAPI_DisposeElemMemoHdls(&memo);
    }
    return found;
}

}  // namespace

GS::Array<SectionDefinition> RawExporter::BuildSectionDefinitions(const API_Guid& layoutGuid) {
    GS::Array<SectionDefinition> definitions;
    // Answers an empty list when the layout is not a known work item or has no navigator item, so
    // the sheet is sent without instances.
    const RawExporterns::WorkItem* item = FindWorkItem(layoutGuid);
    if (item == nullptr || !item->navigatorItem.has_value()) return definitions;
    const API_NavigatorItem layout = *item->navigatorItem;

    API_LayoutInfo paper{};
    // The paper size is read before the current database changes, using the layout's own database
    // id.
    ACAPI_Database_GetLayoutInfo(&paper, &layout.db.databaseUnId);

    const publishing::CurrentDatabaseKeeper keeper;
    // The element list only returns drawings placed on this layout once the layout's database is
    // current.
    ACAPI_Database_ChangeCurrentDatabase(&layout.db);
    GS::Array<API_Element> drawings;
    {
        API_ElemType type;
        type.typeID = API_DrawingID;
        GS::Array<API_Guid> guids;
        if (ACAPI_Element_GetElemList(type, &guids, APIFilt_None, nullptr) == NoError) {
            for (const API_Guid& guid : guids) {
                API_Element drawing{};
                drawing.header.guid = guid;
                // Drawings are copied out in full here, because after the switch to the model
                // database they can no longer be listed from the layout.
                if (ACAPI_Element_Get(&drawing) == NoError) drawings.Push(drawing);
            }
        }
    }
    // The markers are model elements: read them from the model's database.
    API_DatabaseInfo model{};
    model.typeID = APIWind_3DModelID;
    ACAPI_Database_ChangeCurrentDatabase(&model);

    for (const API_Element& drawing : drawings) {
        API_DrawingLinkInfo link{};
        // A drawing is skipped when its link cannot be read or when either link status differs
        // from 1.
        if (ACAPI_Drawing_GetDrawingLink(&drawing.header.guid, &link) != NoError ||
            link.linkStatus != 1 || link.sourceStatus != 1)
            continue;
        const bool plan = link.viewType == APIDrawingSource_Plan;
        const bool section = link.viewType == APIDrawingSource_Section;
        const bool elevation = link.viewType == APIDrawingSource_Elevation;
        // Only plan, section and elevation sources have a placement rule; drawings of any other
        // kind get no definition.
        if (!plan && !section && !elevation) continue;

        const sheets::DrawingPlacement placement{
            paper.sizeX,
            paper.sizeY,
            drawing.drawing.ratio,
            drawing.drawing.magnification,
            drawing.drawing.angle,
            {drawing.drawing.origin.x, drawing.drawing.origin.y},
            {drawing.drawing.pos.x, drawing.drawing.pos.y}};

        // Plans are looked up in the view map, as the export page lists them.
        API_NavigatorItem view{};
        view.mapId = API_PublicViewMap;
        // The view is read into a zeroed item, and every later use is guarded by `viewRead`.
        const bool viewRead = ACAPI_Navigator_GetNavigatorItem(&link.viewGuid, &view) == NoError;

        sheets::SheetPlacement placed;
        if (plan) {
            std::optional<double> level;
            // A plan of a view that is not a story gets no level, and PlanPlacement then leaves
            // its height at the negated geo offset.
            if (viewRead && view.itemType == API_StoryNavItem) level = StoryLevel(view.floorNum);
            placed = sheets::PlanPlacement(placement, CurrentGeoFrame(), level);
        } else {
            std::optional<sheets::MarkerPoints> marker;
            const API_NavigatorItemTypeID wanted =
                section ? API_SectionNavItem : API_ElevationNavItem;
            // A marker is looked up only when the view's item type agrees with the drawing's kind.
            // Without one, SectionPlacement uses no turn and a distance of 1.
            if (viewRead && view.itemType == wanted)
                marker =
                    FindMarker(section ? API_CutPlaneID : API_ElevationID, view, drawing, link);
            placed = sheets::SectionPlacement(placement, CurrentGeoFrame(), marker);
        }

        SectionDefinition definition;
        definition.Position.Set(ToXyz(placed.position));
        definition.Rotation.Set(ToXyz(placed.rotation));
        // The crop box fields are all sent as zero vectors.
        definition.CropBoxSize.Set(Xyz(0, 0, 0));
        definition.CropBoxCenter.Set(Xyz(0, 0, 0));
        definition.CropBoxRotation.Set(Xyz(0, 0, 0));
        // The scale derives from paper height, ratio and magnification alone, e.g. height 300,
        // ratio 0.5 and magnification 2 give 0.3.
        definition.Scale.Set(sheets::SheetScale(placement));
        definition.IsClippingPlaneInverted.Set(false);
        // The drawing's guid identifies the view, so every drawing on a layout gets its own
        // definition.
        definition.ViewUniqueId.Set(APIGuidToString(drawing.header.guid));
        definition.ViewName.Set(GS::UniString(drawing.drawing.name, CC_Default));
        definition.IsDefault.Set(false);
        definitions.Push(definition);
    }
    return definitions;
}

}  // namespace mirlec::services
