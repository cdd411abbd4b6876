/*
 * Tests the host's publishing calls: navigator trees, databases and the front window, drawing
 * statuses and links, markers and their memos, the process window, zoom, modeless dialog lookup
 * and emptying a folder. The fixture fills the host model through the vhost helpers and reads it
 * back only through the public ACAPI, DG and IO calls. Element lists answer for whichever database
 * ChangeCurrentDatabase or ChangeWindow made current last, so in the database test the order of
 * those calls decides every expectation. Recorded channels and InjectFailure check outputs and
 * error paths without a user interface.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Database.hpp"
#include "ACAPI/Drawing.hpp"
#include "ACAPI/Element.hpp"
#include "ACAPI/ElementData.hpp"
#include "ACAPI/Layout.hpp"
#include "ACAPI/Navigator.hpp"
#include "ACAPI/PlanView.hpp"
#include "ACAPI/ProcessWindow.hpp"
#include "DG/DialogLookup.hpp"
#include "DG/ModelessDialog.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/LayoutBook.hpp"
#include "Host/detail/Model.hpp"
#include "InputOutput/FileSystem.hpp"
#include "InputOutput/Folder.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

using ::testing::ElementsAre;

// Fixture helpers read the model through the same API calls a caller would make, so each check
// covers the public path and not the model's internals.
class PublishingHostTest : public vhost::testing::HostTest {
protected:
    vhost::Model& Model() { return TheHost().GetModel(); }

    // The walk a caller makes: the set's root, then GNCI depth first.
    std::vector<std::string> Walk(API_NavigatorMapID map) {
        // Only set index 1 exists for a known map. The root itself is not listed: the walk starts
        // with the root's children.
        API_NavigatorSet set{};
        set.mapId = map;
        const Int32 index = 1;
        EXPECT_EQ(ACAPI_Navigator_GetNavigatorSet(&set, &index), NoError);
        API_NavigatorItem root{};
        root.guid = set.rootGuid;
        root.mapId = map;
        std::vector<std::string> names;
        WalkFrom(root, 0, names);
        return names;
    }

    // Each line holds the child's item type number and name, with one dash per level of depth; for
    // example, a story inside a top-level folder reads "-2 Ground". An ASSERT in this void helper
    // returns only from the current call, so a failure in one branch still lets its siblings be
    // walked.
    void WalkFrom(const API_NavigatorItem& item, int depth, std::vector<std::string>& names) {
        GS::Array<API_NavigatorItem> children;
        ASSERT_EQ(ACAPI_Navigator_GetNavigatorChildrenItems(&item, &children), NoError);
        for (const API_NavigatorItem& child : children) {
            names.push_back(std::string(static_cast<std::size_t>(depth), '-') +
                            std::to_string(child.itemType) + " " + child.uName.ToUtf8());
            WalkFrom(child, depth + 1, names);
        }
    }

    // Lists one type's elements in the current database, so the answer changes after
    // ChangeCurrentDatabase or ChangeWindow. APIFilt_None applies no filter.
    std::vector<GS::Guid> ListOfType(API_ElemTypeID type) {
        API_ElemType elemType;
        elemType.typeID = type;
        GS::Array<API_Guid> list;
        EXPECT_EQ(ACAPI_Element_GetElemList(elemType, &list, APIFilt_None, nullptr), NoError);
        std::vector<GS::Guid> result;
        for (const API_Guid& guid : list) result.push_back(APIGuid2GSGuid(guid));
        return result;
    }

    // Each call counts as one look at the drawing, so calling this advances the drawing's
    // schedule. The -1 is returned only if the call leaves the status unwritten.
    Int32 Status(const GS::Guid& drawing) {
        const API_Guid guid = GSGuid2APIGuid(drawing);
        Int32 status = -1;
        EXPECT_EQ(ACAPI_Drawing_GetDrawingStatus(&guid, &status), NoError);
        return status;
    }
};

TEST_F(PublishingHostTest, NavigatorSetsAndChildrenGiveTheTreesInOrder) {
    // Passing the folder as the last argument nests the stories under it; items given no parent
    // sit at the top level.
    const GS::Guid folder = vhost::AddView(Model(), API_FolderNavItem, "Stories");
    vhost::AddView(Model(), API_StoryNavItem, "Ground", "0", 0, GS::Guid(), folder);
    vhost::AddView(Model(), API_StoryNavItem, "First", "1", 1, GS::Guid(), folder);
    vhost::AddView(Model(), API_SectionNavItem, "Section A");
    vhost::AddView(Model(), API_ElevationNavItem, "North");
    vhost::AddView(Model(), API_PerspectiveNavItem, "Camera");
    // A folder in the layout map, used as the parent of the first layout only.
    const GS::Guid bookFolder =
        Model().AddNavigatorItem(API_LayoutMap, GS::Guid(), API_FolderNavItem, "Book");
    vhost::AddLayout(Model(), {.name = "A-01", .parent = bookFolder});
    vhost::AddLayout(Model(), {.name = "A-02"});

    // Children are listed depth first, in the order they were added, each with its item type as a
    // number.
    EXPECT_THAT(Walk(API_PublicViewMap), ElementsAre("13 Stories", "-2 Ground", "-2 First",
                                                     "3 Section A", "20 North", "5 Camera"));
    EXPECT_THAT(Walk(API_LayoutMap), ElementsAre("13 Book", "-14 A-01", "14 A-02"));

    // Only set 1 of the known maps exists; the children of an item outside its map are refused.
    API_NavigatorSet set{};
    set.mapId = API_PublicViewMap;
    for (const Int32 index : {0, 2, -1}) {
        EXPECT_EQ(ACAPI_Navigator_GetNavigatorSet(&set, &index), APIERR_BADINDEX) << index;
    }
    set.mapId = 7;
    const Int32 one = 1;
    EXPECT_EQ(ACAPI_Navigator_GetNavigatorSet(&set, &one), APIERR_BADINDEX);
    // The folder belongs to the public view map, so asking for it under the layout map gives
    // APIERR_BADID.
    API_NavigatorItem wrong{};
    wrong.guid = GSGuid2APIGuid(folder);
    wrong.mapId = API_LayoutMap;
    GS::Array<API_NavigatorItem> children;
    EXPECT_EQ(ACAPI_Navigator_GetNavigatorChildrenItems(&wrong, &children), APIERR_BADID);
    // The map is corrected before the injected call, so the failure comes from the injection and
    // not from a bad id.
    vhost::InjectFailure("ACAPI_Navigator_GetNavigatorChildrenItems", APIERR_MEMFULL);
    wrong.mapId = API_PublicViewMap;
    EXPECT_EQ(ACAPI_Navigator_GetNavigatorChildrenItems(&wrong, &children), APIERR_MEMFULL);
}

TEST_F(PublishingHostTest, ItemsCarryTheirDatabaseStoryAndLink) {
    const GS::Guid marker = GS::Guid::Generate();
    const GS::Guid story = vhost::AddView(Model(), API_StoryNavItem, "First", "1", 1);
    const GS::Guid section =
        vhost::AddView(Model(), API_SectionNavItem, "Section A", "S-1", 0, marker);
    const GS::Guid layout = vhost::AddLayout(Model(), {.name = "Plans", .uiId = "A-01"});
    // A layout made without a database still has a navigator item, but its database id is null.
    const GS::Guid bare = vhost::AddLayout(Model(), {.name = "Bare", .withDatabase = false});

    // The map is set before the lookup, and each GUID is read in the map its item was made in.
    auto read = [](const GS::Guid& guid, API_NavigatorMapID map) {
        API_NavigatorItem item{};
        item.mapId = map;
        const API_Guid apiGuid = GSGuid2APIGuid(guid);
        EXPECT_EQ(ACAPI_Navigator_GetNavigatorItem(&apiGuid, &item), NoError);
        return item;
    };
    const API_NavigatorItem s = read(story, API_PublicViewMap);
    EXPECT_EQ(s.itemType, API_StoryNavItem);
    EXPECT_EQ(s.floorNum, 1);
    // A story item points at the floor plan database; a layout item's database id is the layout's
    // own GUID.
    EXPECT_EQ(s.db.typeID, APIWind_FloorPlanID);
    const API_NavigatorItem c = read(section, API_PublicViewMap);
    EXPECT_EQ(c.itemType, API_SectionNavItem);
    EXPECT_EQ(APIGuid2GSGuid(c.linkedGuid), marker);
    const API_NavigatorItem l = read(layout, API_LayoutMap);
    EXPECT_EQ(l.db.typeID, APIWind_LayoutID);
    EXPECT_EQ(APIGuid2GSGuid(l.db.databaseUnId), layout);
    EXPECT_STREQ(l.uiId, "A-01");
    EXPECT_TRUE(IsNullAPIGuid(read(bare, API_LayoutMap).db.databaseUnId));
}

TEST_F(PublishingHostTest, DatabasesSwitchListTheirOwnElementsAndFollowTheFrontWindow) {
    const GS::Guid wall = Model().AddElement({.type = API_WallID});
    const GS::Guid marker = vhost::AddMarker(Model(), API_CutPlaneID, {});
    const GS::Guid a = vhost::AddLayout(Model(), {.name = "A"});
    const GS::Guid b =
        vhost::AddLayout(Model(), {.name = "B", .paperWidth = 297.0, .paperHeight = 210.0});
    const GS::Guid bare = vhost::AddLayout(Model(), {.name = "Bare", .withDatabase = false});
    const GS::Guid onA = vhost::AddDrawing(Model(), a, {.name = "one"});
    const GS::Guid onB = vhost::AddDrawing(Model(), b, {.name = "two"});
    // A layout without its own database cannot hold drawings, so AddDrawing returns a null GUID.
    EXPECT_TRUE(vhost::AddDrawing(Model(), bare, {}).IsNull());

    // The floor plan's database: model elements, no drawings.
    EXPECT_THAT(ListOfType(API_WallID), ElementsAre(wall));
    EXPECT_TRUE(ListOfType(API_DrawingID).empty());

    // The floor plan database is remembered so it can be restored after the other databases have
    // been made current.
    API_DatabaseInfo remembered{};
    ASSERT_EQ(ACAPI_Database_GetCurrentDatabase(&remembered), NoError);
    API_DatabaseInfo layoutB{};
    layoutB.typeID = APIWind_LayoutID;
    layoutB.databaseUnId = GSGuid2APIGuid(b);
    // Making layout B current changes what the element lists return, but not the window in front.
    ASSERT_EQ(ACAPI_Database_ChangeCurrentDatabase(&layoutB), NoError);
    EXPECT_THAT(ListOfType(API_DrawingID), ElementsAre(onB));
    EXPECT_TRUE(ListOfType(API_WallID).empty());
    API_LayoutInfo info{};
    // A null layout id asks about the current database, here layout B with its 297 x 210 paper.
    ASSERT_EQ(ACAPI_Database_GetLayoutInfo(&info, nullptr), NoError);
    EXPECT_EQ(info.sizeX, 297.0);
    EXPECT_EQ(info.sizeY, 210.0);
    EXPECT_EQ(Model().GetFrontWindow().kind, APIWind_FloorPlanID);  // the window stays

    // Unknown databases are refused and leave the current one.
    const struct {
        API_DatabaseTypeID kind;
        GS::Guid id;
    } refused[] = {{APIWind_LayoutID, GS::Guid()},
                   {APIWind_LayoutID, GS::Guid::Generate()},
                   {APIWind_LayoutID, wall},
                   {APIWind_DetailID, GS::Guid()}};
    // Four refusals: a null id, a random GUID, a wall's GUID used as a layout id, and a detail
    // database with a null id. Each gives APIERR_BADDATABASE.
    for (const auto& r : refused) {
        API_DatabaseInfo db{};
        db.typeID = r.kind;
        db.databaseUnId = GSGuid2APIGuid(r.id);
        EXPECT_EQ(ACAPI_Database_ChangeCurrentDatabase(&db), APIERR_BADDATABASE);
    }
    // After the refusals layout B is still current and still lists only its own drawing.
    EXPECT_THAT(ListOfType(API_DrawingID), ElementsAre(onB));
    const API_Guid noLayout = GSGuid2APIGuid(GS::Guid::Generate());
    // An explicit unknown layout id in GetLayoutInfo is refused the same way.
    EXPECT_EQ(ACAPI_Database_GetLayoutInfo(&info, &noLayout), APIERR_BADDATABASE);

    // The 3D database (kind 4, no identifier) holds the markers; restoring the remembered one.
    API_DatabaseInfo model3D{};
    model3D.typeID = APIWind_3DModelID;
    ASSERT_EQ(ACAPI_Database_ChangeCurrentDatabase(&model3D), NoError);
    EXPECT_THAT(ListOfType(API_CutPlaneID), ElementsAre(marker));
    ASSERT_EQ(ACAPI_Database_ChangeCurrentDatabase(&remembered), NoError);
    API_DatabaseInfo now{};
    ASSERT_EQ(ACAPI_Database_GetCurrentDatabase(&now), NoError);
    // Only the type is compared; the remembered database is the floor plan's.
    EXPECT_EQ(now.typeID, remembered.typeID);

    // Switching to a layout's window makes its database current; another window's kind is
    // refused.
    API_WindowInfo window{};
    // ChangeWindow with a layout type brings that layout to the front and makes its database
    // current in one step.
    window.typeID = APIWind_LayoutID;
    window.viewGuid = GSGuid2APIGuid(a);
    ASSERT_EQ(ACAPI_Window_ChangeWindow(&window), NoError);
    EXPECT_EQ(Model().GetFrontWindow().view, a);
    EXPECT_THAT(ListOfType(API_DrawingID), ElementsAre(onA));
    ASSERT_EQ(ACAPI_Database_GetCurrentDatabase(&now), NoError);
    EXPECT_EQ(APIGuid2GSGuid(now.databaseUnId), a);
    // A layout without a database shows no elements at all, not the model's.
    window.viewGuid = GSGuid2APIGuid(bare);
    ASSERT_EQ(ACAPI_Window_ChangeWindow(&window), NoError);
    EXPECT_TRUE(ListOfType(API_WallID).empty());
    EXPECT_TRUE(ListOfType(API_DrawingID).empty());
    // Switching to the window in front still makes its database current again.
    window.viewGuid = GSGuid2APIGuid(a);
    ASSERT_EQ(ACAPI_Window_ChangeWindow(&window), NoError);
    // The database is moved to B while layout A stays in front, and asking for A's window again
    // restores A's database even though the window does not change.
    ASSERT_EQ(ACAPI_Database_ChangeCurrentDatabase(&layoutB), NoError);
    ASSERT_EQ(ACAPI_Window_ChangeWindow(&window), NoError);
    EXPECT_THAT(ListOfType(API_DrawingID), ElementsAre(onA));
    // Only layout windows are switched to here. A 3D type is refused whatever GUID it carries, and
    // a refused switch leaves the front window as it was.
    window.typeID = APIWind_3DModelID;
    EXPECT_EQ(ACAPI_Window_ChangeWindow(&window), APIERR_BADWINDOW);
    window.viewGuid = GSGuid2APIGuid(GS::Guid::Generate());
    EXPECT_EQ(ACAPI_Window_ChangeWindow(&window), APIERR_BADWINDOW);
    EXPECT_EQ(Model().GetFrontWindow().view, a);
}

TEST_F(PublishingHostTest, DrawingStatusesFollowTheirSchedules) {
    const GS::Guid layout = vhost::AddLayout(Model(), {.name = "L"});
    // Looks 1 to 14 of drawings with these schedules: 'u' up to date, '.' outdated.
    const struct {
        Int32 at;
        const char* looks;
    } cases[] = {{0, "uuuuuuuuuuuuuu"},
                 {1, "uuuuuuuuuuuuuu"},
                 {2, ".uuuuuuuuuuuuu"},
                 {13, "............uu"},
                 {-1, ".............."}};
    for (const auto& c : cases) {
        vhost::DrawingData data;
        data.schedule.upToDateAtLook = c.at;
        const GS::Guid drawing = vhost::AddDrawing(Model(), layout, data);
        std::string seen;
        for (int look = 0; look < 14; ++look) {
            seen += Status(drawing) == APIDrawingStatus_UpToDate ? 'u' : '.';
        }
        EXPECT_EQ(seen, c.looks) << c.at;
        // A new schedule starts the looks afresh.
        ASSERT_TRUE(vhost::SetDrawingSchedule(Model(), drawing, {.upToDateAtLook = 2}));
        EXPECT_EQ(Status(drawing), APIDrawingStatus_Outdated);
        EXPECT_EQ(Status(drawing), APIDrawingStatus_UpToDate);
    }

    // A changing count: three drawings looked at once per round become ready one after another.
    const GS::Guid other = vhost::AddLayout(Model(), {.name = "M"});
    std::vector<GS::Guid> drawings;
    // With schedules 1, 3 and 5 and one look per round, the drawings become ready in rounds 1, 3
    // and 5, giving ready counts of 1, 1, 2, 2, 3, 3.
    for (const Int32 at : {1, 3, 5}) {
        vhost::DrawingData data;
        data.schedule.upToDateAtLook = at;
        drawings.push_back(vhost::AddDrawing(Model(), other, data));
    }
    std::vector<int> readyPerRound;
    for (int round = 0; round < 6; ++round) {
        int ready = 0;
        // The comparison adds as 0 or 1.
        for (const GS::Guid& d : drawings) ready += Status(d) == APIDrawingStatus_UpToDate;
        readyPerRound.push_back(ready);
    }
    EXPECT_THAT(readyPerRound, ElementsAre(1, 1, 2, 2, 3, 3));

    // Elements that are not drawings have no status; the status stays as it was.
    const API_Guid wall = GSGuid2APIGuid(Model().AddElement({.type = API_WallID}));
    Int32 status = -1;
    // A GUID that names no drawing is refused with APIERR_BADID, and the output variable keeps its
    // -1.
    EXPECT_EQ(ACAPI_Drawing_GetDrawingStatus(&wall, &status), APIERR_BADID);
    EXPECT_EQ(status, -1);
}

TEST_F(PublishingHostTest, DrawingsAndMarkersReadWithLinksAndMemos) {
    const GS::Guid section = vhost::AddView(Model(), API_SectionNavItem, "Section A");
    const GS::Guid layout = vhost::AddLayout(Model(), {.name = "L"});
    vhost::DrawingData data;
    data.name = "Section A";
    data.ratio = 0.02;
    data.magnification = 2.0;
    data.angle = 0.5;
    data.pos = {0.2, 0.15};
    data.origin = {0.1, 0.05};
    data.sourceGuid = section;
    data.viewGuid = section;
    data.viewType = APIDrawingSource_Section;
    // The source status is stored as given and read back through the drawing link.
    data.sourceStatus = 2;
    const GS::Guid drawing = vhost::AddDrawing(Model(), layout, data);

    // ACAPI_Element_Get finds the element by the GUID in its header and fills element.drawing for
    // a drawing.
    API_Element element{};
    element.header.guid = GSGuid2APIGuid(drawing);
    ASSERT_EQ(ACAPI_Element_Get(&element), NoError);
    EXPECT_EQ(element.header.type.typeID, API_DrawingID);
    EXPECT_STREQ(element.drawing.name, "Section A");
    EXPECT_EQ(element.drawing.ratio, 0.02);
    EXPECT_EQ(element.drawing.magnification, 2.0);
    EXPECT_EQ(element.drawing.angle, 0.5);
    EXPECT_EQ(element.drawing.pos.x, 0.2);
    EXPECT_EQ(element.drawing.origin.y, 0.05);
    EXPECT_EQ(APIGuid2GSGuid(element.drawing.sourceGuid), section);

    API_DrawingLinkInfo link{};
    const API_Guid drawingGuid = GSGuid2APIGuid(drawing);
    ASSERT_EQ(ACAPI_Drawing_GetDrawingLink(&drawingGuid, &link), NoError);
    EXPECT_EQ(link.linkStatus, 1);
    EXPECT_EQ(link.sourceStatus, 2);
    EXPECT_EQ(APIGuid2GSGuid(link.viewGuid), section);
    EXPECT_EQ(link.viewType, APIDrawingSource_Section);

    vhost::MarkerData markerData;
    markerData.viewGuid = section;
    markerData.drawingGuid = drawing;
    markerData.linkedGuid = GS::Guid::Generate();
    markerData.mainCoords = {{1.0, 2.0}, {5.0, 2.0}};
    markerData.distCoords = {{3.0, 4.0}};
    const GS::Guid marker = vhost::AddMarker(Model(), API_ElevationID, markerData);
    // Markers are made only for marker types; a wall type gives a null GUID.
    EXPECT_TRUE(vhost::AddMarker(Model(), API_WallID, markerData).IsNull());
    element = API_Element{};
    element.header.guid = GSGuid2APIGuid(marker);
    ASSERT_EQ(ACAPI_Element_Get(&element), NoError);
    EXPECT_EQ(APIGuid2GSGuid(element.marker.viewGuid), section);
    EXPECT_EQ(APIGuid2GSGuid(element.marker.drawingGuid), drawing);
    EXPECT_EQ(APIGuid2GSGuid(element.marker.linkedGuid), markerData.linkedGuid);

    // The memo's handles are compared against this count after disposal, so a leaked coordinate
    // handle would show.
    const Int64 handlesBefore = BMGetLiveHandleCount();
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(element.header.guid, &memo), NoError);
    ASSERT_NE(memo.mainCoords, nullptr);
    // The handle holds exactly the two coordinates given: 2 * sizeof(API_Coord) bytes.
    EXPECT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.mainCoords)),
              static_cast<GSSize>(2 * sizeof(API_Coord)));
    EXPECT_EQ((*memo.mainCoords)[1].x, 5.0);
    EXPECT_EQ((*memo.distCoords)[0].y, 4.0);
    EXPECT_EQ(memo.depthCoords, nullptr);  // a list the marker has not
    // Disposal frees the memo's handles and nulls its pointers.
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_EQ(memo.mainCoords, nullptr);
    EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore);
    // A drawing has no memo of this kind and gives APIERR_BADELEMENTTYPE, while an unknown GUID
    // gives APIERR_BADID for both the memo and the element.
    EXPECT_EQ(ACAPI_Element_GetMemo(drawingGuid, &memo), APIERR_BADELEMENTTYPE);
    const API_Guid unknown = GSGuid2APIGuid(GS::Guid::Generate());
    EXPECT_EQ(ACAPI_Element_GetMemo(unknown, &memo), APIERR_BADID);
    element.header.guid = unknown;
    EXPECT_EQ(ACAPI_Element_Get(&element), APIERR_BADID);
}

TEST_F(PublishingHostTest, ProcessWindowZoomAndDialogLookupAreRecorded) {
    const GS::UniString title("Exporter");
    const Int32 phases = 5;
    const Int32 max = 3;
    const Int32 value = 1;
    const GS::UniString phase("Exporting IFC");
    EXPECT_EQ(ACAPI_ProcessWindow_SetProcessValue(&value), APIERR_GENERAL);  // not open yet
    ASSERT_EQ(ACAPI_ProcessWindow_InitProcessWindow(&title, &phases), NoError);
    ASSERT_EQ(ACAPI_ProcessWindow_SetNextProcessPhase(&phase, &max), NoError);
    ASSERT_EQ(ACAPI_ProcessWindow_SetProcessValue(&value), NoError);
    ASSERT_EQ(ACAPI_ProcessWindow_CloseProcessWindow(), NoError);
    ASSERT_EQ(ACAPI_ProcessWindow_CloseProcessWindow(), NoError);  // closed: nothing more
    EXPECT_EQ(ACAPI_ProcessWindow_SetNextProcessPhase(&phase, &max), APIERR_GENERAL);
    // The Process channel records one line for each accepted call, in order. The refused calls
    // before opening and after closing add nothing, and neither does the second close.
    EXPECT_THAT(
        vhost::Recorded(vhost::channel::Process),
        ElementsAre("open Exporter phases 5", "phase Exporting IFC max 3", "value 1", "close"));

    const GS::Guid layout = vhost::AddLayout(Model(), {.name = "L"});
    ASSERT_TRUE(Model().OpenView(layout));
    // Earlier view activity is cleared so the zoom line is the only one left to check.
    vhost::ClearRecorded(vhost::channel::View);
    // Null arguments zoom to fit the front window, which is recorded with the window type as a
    // number.
    ASSERT_EQ(ACAPI_View_Zoom(nullptr, nullptr), NoError);
    EXPECT_THAT(vhost::Recorded(vhost::channel::View),
                ElementsAre("zoom to fit: " + std::to_string(APIWind_LayoutID)));

    // DG_TOP_WINDOW asks for the topmost shown modeless dialog; 0 means there is none.
    EXPECT_EQ(DGGetDialogId(0, DG_TOP_WINDOW, DG_KIND_MODELESS), 0);
    DG::ModelessDialog first(0, 999, 0);
    DG::ModelessDialog second(0, 999, 0);
    EXPECT_EQ(DGGetDialogId(0, DG_TOP_WINDOW, DG_KIND_MODELESS), 0);  // none shown yet
    first.Show(0);
    second.Show(0);
    // The dialog shown last is on top. Position 2, counted from the top, gives the one shown
    // before it.
    EXPECT_EQ(DGGetDialogId(0, DG_TOP_WINDOW, DG_KIND_MODELESS), second.GetId());
    EXPECT_EQ(DGGetDialogId(0, 2, DG_KIND_MODELESS), first.GetId());
    // No palette is shown, so the palette lookup finds none.
    EXPECT_EQ(DGGetDialogId(0, DG_TOP_WINDOW, DG_KIND_PALETTE), 0);
    second.Hide();
    // Hiding the top dialog makes the next one the topmost.
    EXPECT_EQ(DGGetDialogId(0, DG_TOP_WINDOW, DG_KIND_MODELESS), first.GetId());
}

TEST_F(PublishingHostTest, DeletingAFoldersContentKeepsTheFolderAndFollowsNoLink) {
    namespace fs = std::filesystem;
    const fs::path folder = Root() / "export";
    const fs::path outside = Root() / "outside";
    fs::create_directories(folder / "sub" / "deeper");
    fs::create_directories(outside);
    std::ofstream(folder / "model.ifc") << "x";
    std::ofstream(folder / "sub" / "deeper" / "sheet.pdf") << "y";
    std::ofstream(outside / "keep.txt") << "z";
    // This link inside the folder points outside it. Emptying the folder must remove the link
    // itself without touching the file it leads to.
    fs::create_directory_symlink(outside, folder / "link");

    // The folder itself stays, now empty, and the file beyond the link is still there.
    ASSERT_EQ(IO::FileSystem::DeleteFolderContent(IO::Location(folder), 0, IO::AccessDeniedIsError),
              NoError);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    EXPECT_EQ(IO::FileSystem::DeleteFolderContent(IO::Location(Root() / "missing"), 0,
                                                  IO::AccessDeniedIsError),
              IO::LocationNotFound);
    // A link named as the folder is not emptied through.
    fs::create_directory_symlink(outside, Root() / "alias");
    // The path names a link, not a folder, so the call answers as if there were no folder there.
    EXPECT_EQ(IO::FileSystem::DeleteFolderContent(IO::Location(Root() / "alias"), 0,
                                                  IO::AccessDeniedIsError),
              IO::LocationNotFound);
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // The injected failure returns before anything is deleted, so the file in the named folder
    // survives.
    vhost::InjectFailure("IO::FileSystem::DeleteFolderContent", GS::Error);
    EXPECT_EQ(
        IO::FileSystem::DeleteFolderContent(IO::Location(outside), 0, IO::AccessDeniedIsError),
        GS::Error);
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_EQ(IO::Folder::DefaultBase, GS::UniString("Untitled"));
}

}  // namespace
