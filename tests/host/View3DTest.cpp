// The 3D and plan windows, stories, project information, geo-location, special folder 7, the
// add-on's token, IFC ids, element boxes and the element list filters, through the C API.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Database.hpp"
#include "ACAPI/Element.hpp"
#include "ACAPI/Environment.hpp"
#include "ACAPI/HostFolders.hpp"
#include "ACAPI/PlanView.hpp"
#include "ACAPI/ProjectInfo.hpp"
#include "ACAPI/Story.hpp"
#include "ACAPI/Token.hpp"
#include "ACAPI/View3D.hpp"
#include "DG/MainFrame.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "IFCAPI/ObjectAccessor.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

// Changes the host model through vhost::Model and reads each result back through the C API that
// add-ons call, checking the 3D and plan views, cutting planes, stories, project information,
// geo-location, a special folder, the token, IFC GlobalIds and element-list filters. Setters and
// API readers are checked against the same traced numbers. Handles and heap objects returned by
// the API are released by the test. vhost::InjectFailure makes a named call fail a set number of
// times, once when no count is given, so the outputs left on failure can be checked. Tolerance
// bounds all floating comparisons of matrices and points.
constexpr double Tolerance = 1e-12;
// K / (2 * hScale) gives back the extent shown. Showing 8 units therefore gives hScale = K / 16,
// and a perspective view showing 20 units at its target gives K / 40.
constexpr double K = 1023.622047244082;

// Each matrix row is four entries long, starting at tmx[4 * row]: three axis components, then the
// offset in the fourth column.
void ExpectRow(const API_Tranmat& m, int row, std::vector<double> expected) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(m.tmx[4 * row + i], expected[i], Tolerance) << "row " << row << " col " << i;
    }
}

void ExpectNear(const Coord3D& actual, const Coord3D& expected) {
    EXPECT_NEAR(actual.x, expected.x, Tolerance);
    EXPECT_NEAR(actual.y, expected.y, Tolerance);
    EXPECT_NEAR(actual.z, expected.z, Tolerance);
}

// Gives each test the host's model and its 3D window, plus a helper that adds elements.
class View3DTest : public vhost::testing::HostTest {
protected:
    vhost::Model& Project() { return TheHost().GetModel(); }
    vhost::Window3D& Window() { return Project().Get3DWindow(); }

    // By default the element goes on layer 1 with a unit box at the origin. Passing std::nullopt
    // adds one with no box, which CalcBounds later refuses.
    GS::Guid Add(API_ElemTypeID type, Int32 layer = 1,
                 std::optional<API_Box3D> box = API_Box3D{0, 0, 0, 1, 1, 1}) {
        vhost::ElementSpec spec;
        spec.type = type;
        spec.layer = layer;
        spec.box = box;
        return Project().AddElement(spec);
    }
};

// The camera sits at (0,-10,0) looking at the origin, with a 90° cone in a 200 x 100 window.
// Looking along +y gives azimuth 90 and distance 10. The matrix rows are right (+x), up (+z) and
// back towards the viewer (-y). The offset -10 moves the eye to the origin of view space.
TEST_F(View3DTest, PerspectiveProjectionCameraAndRoll) {
    ASSERT_TRUE(Window().SetSize(200, 100));
    ASSERT_TRUE(Window().SetPerspective({0, -10, 0}, {0, 0, 0}, 90.0));

    API_3DProjectionInfo proj{};
    ASSERT_EQ(ACAPI_View_Get3DProjectionSets(&proj), NoError);
    EXPECT_TRUE(proj.isPersp);
    EXPECT_EQ(proj.persp.pos.y, -10.0);
    EXPECT_EQ(proj.persp.cameraZ, 0.0);
    EXPECT_EQ(proj.persp.viewCone, 90.0);
    EXPECT_EQ(proj.persp.rollAngle, 0.0);
    EXPECT_NEAR(proj.persp.azimuth, 90.0, Tolerance);
    EXPECT_NEAR(proj.persp.distance, 10.0, Tolerance);
    ExpectRow(proj.axono.tranmat, 0, {1, 0, 0, 0});     // right
    ExpectRow(proj.axono.tranmat, 1, {0, 0, 1, 0});     // up
    ExpectRow(proj.axono.tranmat, 2, {0, -1, 0, -10});  // towards the viewer; the eye at 0

    API_3DWindowInfo info{};
    ASSERT_EQ(ACAPI_View_Get3DWindowSets(&info), NoError);
    EXPECT_EQ(info.hSize, 200);
    EXPECT_EQ(info.vSize, 100);
    EXPECT_NEAR(info.hScale, K / 40.0, Tolerance);  // 20 units shown at the target

    Modeler::SightPtr sight;
    ASSERT_EQ(ACAPI_View_GetCurrentWindowSight(&sight), NoError);
    const Modeler::Camera& camera = sight->GetCamera();
    EXPECT_EQ(camera.GetDrawRect().GetWidth(), 200);
    EXPECT_EQ(camera.GetDrawRect().GetHeight(), 100);
    EXPECT_NEAR(camera.GetDrawScaleX(), 50.0, Tolerance);  // half the height over tan(45)
    // The offsets are half the width and the negated half height.
    EXPECT_EQ(camera.GetDrawOffsetX(), 100.0);
    EXPECT_EQ(camera.GetDrawOffsetY(), -50.0);
    ExpectNear(camera.GetViewPoint(), {0, -10, 0});
    ExpectNear(camera.GetViewVector(), {0, 1, 0});

    // Rolled a quarter turn: the up vector turns to the viewer's right.
    ASSERT_TRUE(Window().SetPerspective({0, -10, 0}, {0, 0, 0}, 90.0, 90.0));
    ASSERT_EQ(ACAPI_View_Get3DProjectionSets(&proj), NoError);
    ExpectRow(proj.axono.tranmat, 1, {1, 0, 0, 0});
    // Once up has become +x, the right row turns to -z.
    ExpectRow(proj.axono.tranmat, 0, {0, 0, -1, 0});

    // Straight down keeps the azimuth of the view before: along +x, so up is +x.
    ASSERT_TRUE(Window().SetPerspective({-10, 0, 5}, {0, 0, 5}, 60.0));
    // Looking straight down has no horizontal direction, so the azimuth 0 is kept from the view
    // before it, which looked along +x. Up becomes +x and right becomes -y.
    ASSERT_TRUE(Window().SetPerspective({0, 0, 10}, {0, 0, 0}, 60.0));
    ASSERT_EQ(ACAPI_View_Get3DProjectionSets(&proj), NoError);
    EXPECT_NEAR(proj.persp.azimuth, 0.0, Tolerance);
    ExpectRow(proj.axono.tranmat, 1, {1, 0, 0, 0});
    ExpectRow(proj.axono.tranmat, 0, {0, -1, 0, 0});

    // Refused: no direction, a cone of 0 or 180; the view stays.
    EXPECT_FALSE(Window().SetPerspective({1, 1, 1}, {1, 1, 1}, 60.0));
    EXPECT_FALSE(Window().SetPerspective({0, 0, 0}, {1, 0, 0}, 0.0));
    EXPECT_FALSE(Window().SetPerspective({0, 0, 0}, {1, 0, 0}, 180.0));
    // A window with zero width is refused too.
    EXPECT_FALSE(Window().SetSize(0, 10));
    ASSERT_EQ(ACAPI_View_Get3DProjectionSets(&proj), NoError);
    // cameraZ 10 is still the straight-down view's, so none of the refused calls changed the view.
    EXPECT_EQ(proj.persp.cameraZ, 10.0);
}

// The second argument acts as a direction: (0,5,0) normalises to a +y view vector, with +z up and
// 8 units shown. Each offset is minus the row dotted with the eye (1,2,3): -1, -3 and -(-2) = 2.
TEST_F(View3DTest, ParallelProjectionMatrixZoomAndSight) {
    ASSERT_TRUE(Window().SetSize(200, 100));
    ASSERT_TRUE(Window().SetParallel({1, 2, 3}, {0, 5, 0}, {0, 0, 1}, 8.0, API_FrontView));

    API_3DProjectionInfo proj{};
    ASSERT_EQ(ACAPI_View_Get3DProjectionSets(&proj), NoError);
    EXPECT_FALSE(proj.isPersp);
    EXPECT_EQ(proj.axono.projMod, API_FrontView);
    ExpectRow(proj.axono.tranmat, 0, {1, 0, 0, -1});
    ExpectRow(proj.axono.tranmat, 1, {0, 0, 1, -3});
    ExpectRow(proj.axono.tranmat, 2, {0, -1, 0, 2});

    API_3DWindowInfo info{};
    ASSERT_EQ(ACAPI_View_Get3DWindowSets(&info), NoError);
    EXPECT_NEAR(info.hScale, K / 16.0, Tolerance);
    EXPECT_EQ(info.hScale, info.vScale);
    EXPECT_NEAR(K / (2.0 * info.hScale), 8.0, Tolerance);  // the height shown, back again

    Modeler::SightPtr sight;
    ASSERT_EQ(ACAPI_View_GetCurrentWindowSight(&sight), NoError);
    EXPECT_NEAR(sight->GetCamera().GetDrawScaleY(), 12.5, Tolerance);  // 100 px over 8 units
    ExpectNear(sight->GetCamera().GetViewPoint(), {1, 2, 3});
    ExpectNear(sight->GetCamera().GetViewVector(), {0, 1, 0});
    EXPECT_FALSE(sight->GetCamera().IsPerspective());

    // A sight is a snapshot.
    ASSERT_TRUE(Window().SetParallel({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2.0));
    // The sight taken earlier keeps the eye (1,2,3) after the window moves to the origin.
    ExpectNear(sight->GetCamera().GetViewPoint(), {1, 2, 3});

    EXPECT_FALSE(Window().SetParallel({0, 0, 0}, {0, 0, 1}, {0, 0, 1}, 2.0));  // up along it
    // A shown size of zero is refused.
    EXPECT_FALSE(Window().SetParallel({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.0));
}

// With no planes set, the call returns a null handle. Once planes exist it allocates a handle
// holding one API_3DCutShapeType per plane, even while they are off. The caller must kill that
// handle, and the live-handle count checks this.
TEST_F(View3DTest, CuttingPlanesComeInAHandleTheCallerReleases) {
    API_3DCutPlanesInfo cut{};
    ASSERT_EQ(ACAPI_View_Get3DCuttingPlanes(&cut), NoError);
    EXPECT_FALSE(cut.isCutPlanes);
    EXPECT_EQ(cut.nShapes, 0);
    EXPECT_EQ(cut.shapes, nullptr);

    const Int64 handlesBefore = BMGetLiveHandleCount();
    Window().SetCutPlanes(false, {{0, 0, 1, -2}, {1, 0, 0, 0.5}});
    ASSERT_EQ(ACAPI_View_Get3DCuttingPlanes(&cut), NoError);
    EXPECT_FALSE(cut.isCutPlanes);  // defined but off
    ASSERT_EQ(cut.nShapes, 2);
    ASSERT_EQ(BMGetHandleSize(cut.shapes), static_cast<GSSize>(2 * sizeof(API_3DCutShapeType)));
    // Plane {0,0,1,-2} fills pa, pb, pc, pd in order, so pc = 1 and pd = -2.
    const auto* shapes = reinterpret_cast<const API_3DCutShapeType*>(*cut.shapes);
    EXPECT_EQ(shapes[0].pc, 1.0);
    EXPECT_EQ(shapes[0].pd, -2.0);
    EXPECT_EQ(shapes[1].pa, 1.0);
    EXPECT_EQ(shapes[1].pd, 0.5);
    BMKillHandle(&cut.shapes);
    // Equal counts show the call left no handle behind other than the one killed above.
    EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore);

    Window().SetCutPlanes(true, {{0, 0, 1, -2}});
    // Cleared before each call so the checks see only what that call writes.
    cut = {};
    ASSERT_EQ(ACAPI_View_Get3DCuttingPlanes(&cut), NoError);
    EXPECT_TRUE(cut.isCutPlanes);
    BMKillHandle(&cut.shapes);

    vhost::InjectFailure("ACAPI_View_Get3DCuttingPlanes", APIERR_GENERAL);
    cut = {};
    EXPECT_EQ(ACAPI_View_Get3DCuttingPlanes(&cut), APIERR_GENERAL);
    // A failed call hands out no handle.
    EXPECT_EQ(cut.shapes, nullptr);
}

// The plan shows x from -10 to 10, so one unit is 96 pixels of the 1920-pixel width. Pixel (0,0)
// is the top-left (-10,5), and y grows downward. (96,192) traces to (-10 + 1, 5 - 2) = (-9,3), and
// (960,480) gives (0,0).
TEST_F(View3DTest, PlanZoomRotationAndPixelToModel) {
    // The frame's work area is 1920 x 1040 at scale 1: 96 pixels per unit over a 20-unit box.
    ASSERT_TRUE(Project().GetPlanWindow().SetZoomBox({-10, -5, 10, 5}));
    API_Box box{};
    API_Tranmat tran{};
    ASSERT_EQ(ACAPI_View_GetZoom(&box, &tran), NoError);
    EXPECT_EQ(box.xMin, -10.0);
    EXPECT_EQ(box.yMax, 5.0);
    ExpectRow(tran, 0, {1, 0, 0, 0});
    ExpectRow(tran, 1, {0, 1, 0, 0});

    const struct {
        API_Point pixel;
        double angle;
        API_Coord expected;
    } cases[] = {
        {{0, 0}, 0.0, {-10, 5}},
        {{96, 192}, 0.0, {-9, 3}},
        {{960, 480}, 0.0, {0, 0}},
        {{96, 192}, std::numbers::pi / 2, {3, 9}},  // view (-9, 3) turned back a quarter
    };
    for (const auto& c : cases) {
        // A quarter-turn angle rotates the view, so the view point (-9,3) maps back to model
        // (3,9).
        Project().GetPlanWindow().SetAngle(c.angle);
        API_Coord coord{};
        ASSERT_EQ(ACAPI_View_PixelToModel(&c.pixel, &coord), NoError);
        EXPECT_NEAR(coord.x, c.expected.x, 1e-9);
        EXPECT_NEAR(coord.y, c.expected.y, 1e-9);
    }
    // Rotated a quarter turn: t1 = -1, t5 = 0, t4 = 1.
    ASSERT_EQ(ACAPI_View_GetZoom(nullptr, &tran), NoError);
    ExpectRow(tran, 0, {0, -1, 0, 0});
    ExpectRow(tran, 1, {1, 0, 0, 0});

    // At scale 2 the window has twice the pixels.
    DG::GetApplication().GetMainFrame().SetScaleFactor(2.0);
    // At scale factor 2 the same model point lies at twice the pixel coordinates, (192,384)
    // instead of (96,192), and still maps to (-9,3).
    Project().GetPlanWindow().SetAngle(0.0);
    const API_Point pixel{192, 384};
    API_Coord coord{};
    ASSERT_EQ(ACAPI_View_PixelToModel(&pixel, &coord), NoError);
    EXPECT_NEAR(coord.x, -9.0, 1e-9);
    EXPECT_NEAR(coord.y, 3.0, 1e-9);

    // A box of zero width is refused.
    EXPECT_FALSE(Project().GetPlanWindow().SetZoomBox({0, 0, 0, 5}));
}

// A fresh project has one story, index 0, named Ground Floor. After SetStories, the handle holds
// one API_StoryType per story: indices -1, 0, 1 at levels -3, 0 and 3.5, with the UTF-8 name kept.
TEST_F(View3DTest, StoriesComeInAHandleInIndexOrder) {
    API_StoryInfo info{};
    ASSERT_EQ(ACAPI_ProjectSetting_GetStorySettings(&info), NoError);
    EXPECT_EQ(info.firstStory, 0);
    EXPECT_EQ(info.lastStory, 0);
    EXPECT_STREQ(reinterpret_cast<API_StoryType*>(*info.data)[0].uName, "Ground Floor");
    BMKillHandle(&info.data);

    vhost::ProjectSettings& settings = Project().GetSettings();
    ASSERT_TRUE(settings.SetStories({{-1, -3.0, GS::UniString("Basement")},
                                     {0, 0.0, GS::UniString("Ground")},
                                     {1, 3.5, GS::UniString("Étage 1", CC_UTF8)}}));
    ASSERT_TRUE(settings.SetActiveStory(1));
    info = {};
    ASSERT_EQ(ACAPI_ProjectSetting_GetStorySettings(&info), NoError);
    EXPECT_EQ(info.firstStory, -1);
    EXPECT_EQ(info.lastStory, 1);
    EXPECT_EQ(info.actStory, 1);
    ASSERT_EQ(BMGetHandleSize(info.data), static_cast<GSSize>(3 * sizeof(API_StoryType)));
    const auto* stories = reinterpret_cast<const API_StoryType*>(*info.data);
    EXPECT_EQ(stories[0].index, -1);
    EXPECT_EQ(stories[0].level, -3.0);
    EXPECT_EQ(stories[2].level, 3.5);
    EXPECT_STREQ(stories[2].uName, "Étage 1");
    BMKillHandle(&info.data);

    // A list that skips from index 0 to 2 is refused. So are an empty list and an active story
    // that does not exist.
    EXPECT_FALSE(settings.SetStories({{0, 0, GS::UniString("a")}, {2, 3, GS::UniString("b")}}));
    EXPECT_FALSE(settings.SetStories({}));
    EXPECT_FALSE(settings.SetActiveStory(5));
    // The active story leaves with its story.
    ASSERT_TRUE(settings.SetStories({{4, 12.0, GS::UniString("Roof")}}));
    // The active story 1 no longer exists, so it moves to 4, the only story left.
    EXPECT_EQ(settings.GetActiveStory(), 4);

    vhost::InjectFailure("ACAPI_ProjectSetting_GetStorySettings", APIERR_GENERAL);
    info = {};
    EXPECT_EQ(ACAPI_ProjectSetting_GetStorySettings(&info), APIERR_GENERAL);
    EXPECT_EQ(info.data, nullptr);
}

// An untitled project returns no locations and no name. Once a file is set, location and
// projectName are heap objects the caller deletes, and the name keeps every dot of the file name.
// A server location turns on teamwork, fills location_team and supplies the name.
TEST_F(View3DTest, ProjectInformationNamesFileAndServer) {
    API_ProjectInfo info{};
    ASSERT_EQ(ACAPI_ProjectOperation_Project(&info), NoError);
    EXPECT_TRUE(info.untitled);
    EXPECT_EQ(info.location, nullptr);
    EXPECT_EQ(info.location_team, nullptr);
    EXPECT_EQ(info.projectName, nullptr);

    Project().GetSettings().SetFile(IO::Location(GS::UniString("/projects/Tower.B.pln")));
    info = {};
    ASSERT_EQ(ACAPI_ProjectOperation_Project(&info), NoError);
    EXPECT_FALSE(info.untitled);
    EXPECT_FALSE(info.teamwork);
    ASSERT_NE(info.location, nullptr);
    EXPECT_EQ(info.location->ToDisplayText().ToUtf8(), "/projects/Tower.B.pln");
    ASSERT_NE(info.projectName, nullptr);
    EXPECT_EQ(info.projectName->ToUtf8(), "Tower.B.pln");
    delete info.location;
    delete info.projectName;

    Project().GetSettings().SetServerLocation(IO::Location(GS::UniString("/server/Shared.pln")));
    info = {};
    ASSERT_EQ(ACAPI_ProjectOperation_Project(&info), NoError);
    EXPECT_TRUE(info.teamwork);
    ASSERT_NE(info.location_team, nullptr);
    EXPECT_EQ(info.location_team->ToDisplayText().ToUtf8(), "/server/Shared.pln");
    EXPECT_EQ(info.projectName->ToUtf8(), "Shared.pln");
    delete info.location;
    delete info.location_team;
    delete info.projectName;

    vhost::InjectFailure("ACAPI_ProjectOperation_Project", APIERR_GENERAL);
    info = {};
    EXPECT_EQ(ACAPI_ProjectOperation_Project(&info), APIERR_GENERAL);
    // A failed call hands out no location.
    EXPECT_EQ(info.location, nullptr);
}

// GGEO copies the geo-location into the caller's struct. By default north is pi/2 and the survey
// point is the origin. A null output pointer gives APIERR_BADPARS.
TEST_F(View3DTest, GeoLocationThroughTheEnvironmentQueryAndItsInjectedFailure) {
    API_GeoLocation geo{};
    ASSERT_EQ(ACAPI_Environment("GGEO", &geo, nullptr), NoError);
    EXPECT_EQ(geo.north, std::numbers::pi / 2);
    ExpectNear(geo.surveyPoint.position, {0, 0, 0});

    API_GeoLocation set{};
    set.surveyPoint.position = {100, -20, 3};
    set.north = 0.25;
    Project().GetSettings().SetGeoLocation(set);
    ASSERT_EQ(ACAPI_Environment("GGEO", &geo, nullptr), NoError);
    EXPECT_EQ(geo.north, 0.25);
    ExpectNear(geo.surveyPoint.position, {100, -20, 3});
    EXPECT_EQ(ACAPI_Environment("GGEO", nullptr, nullptr), APIERR_BADPARS);

    // Each query fails under its own name: the other one still answers.
    vhost::InjectFailure("ACAPI_Environment GGEO", APIERR_GENERAL, 2);
    // Failures are counted per query name. The count 2 makes two GGEO calls fail, the GMAP call
    // between them still answers, and the third GGEO call returns the stored north of 0.25.
    API_GeoLocation zero{};
    EXPECT_EQ(ACAPI_Environment("GGEO", &zero, nullptr), APIERR_GENERAL);
    EXPECT_EQ(zero.north, 0.0);  // left as given
    char description[512] = {};
    EXPECT_EQ(ACAPI_Environment("GMAP", description, nullptr), NoError);
    EXPECT_NE(description[0], '\0');
    EXPECT_EQ(ACAPI_Environment("GGEO", &zero, nullptr), APIERR_GENERAL);
    EXPECT_EQ(ACAPI_Environment("GGEO", &zero, nullptr), NoError);
    EXPECT_EQ(zero.north, 0.25);

    vhost::InjectFailure("ACAPI_Environment GMAP", APIERR_GENERAL);
    EXPECT_EQ(ACAPI_Environment("GGEO", &geo, nullptr), NoError);
    EXPECT_EQ(ACAPI_Environment("GMAP", description, nullptr), APIERR_GENERAL);
    // The selector must match exactly, case included. Shorter, longer, lower-case and empty names
    // all give APIERR_BADPARS.
    for (const char* unknown : {"GGE", "GGEOX", "ggeo", ""})
        EXPECT_EQ(ACAPI_Environment(unknown, &geo, nullptr), APIERR_BADPARS) << unknown;
}

// API_TemporaryImagesFolderID names an existing directory directly under the host file-system
// root, and an id outside the enum gives APIERR_BADPARS. The token stays fixed while the add-on is
// registered and changes once the registry is cleared.
TEST_F(View3DTest, SpecialFolderSevenAndTheToken) {
    API_SpecFolderID id = API_TemporaryImagesFolderID;
    IO::Location folder;
    ASSERT_EQ(ACAPI_ProjectSettings_GetSpecFolder(&id, &folder), NoError);
    EXPECT_TRUE(std::filesystem::is_directory(folder.ToStdPath()));
    EXPECT_EQ(folder.ToStdPath().parent_path(), IO::FileSystem::GetRoot());
    id = static_cast<API_SpecFolderID>(99);
    EXPECT_EQ(ACAPI_ProjectSettings_GetSpecFolder(&id, &folder), APIERR_BADPARS);

    const API_Token token = ACAPI_GetToken();
    EXPECT_FALSE(IsNullAPIGuid(token));
    EXPECT_EQ(ACAPI_GetToken(), token);
    TheHost().AddOn().Clear();  // the add-on went away; the next one gets another
    EXPECT_NE(ACAPI_GetToken(), token);

    // Upper-case hex digits survive formatting back to text unchanged.
    EXPECT_EQ(GS::Guid("0A0B0C0D-0000-0000-0000-00000000000F").ToString().ToUtf8(),
              "0A0B0C0D-0000-0000-0000-00000000000F");
}

// A wall with no given GlobalId gets a generated 22-character one drawn from digits, letters, _
// and $, and it is stable across object ids. Two elements given the same GlobalId are both found
// by it.
TEST_F(View3DTest, IfcGlobalIdsAndTheReverseLookup) {
    const GS::Guid wall = Add(API_WallID);
    vhost::ElementSpec named;
    named.type = API_ObjectID;
    named.ifcGlobalId = GS::UniString("3vB2YO$MX4xv5uCqZZG05x");
    const GS::Guid object = Project().AddElement(named);
    named.type = API_WallID;
    const GS::Guid twin = Project().AddElement(named);  // the same GlobalId twice

    const auto accessor = IFCAPI::ObjectAccessor::GetObjectAccessor(ACAPI_GetToken());
    API_Elem_Head head{};
    head.guid = GSGuid2APIGuid(wall);
    const auto id = accessor.CreateElementObjectID(head);
    ASSERT_TRUE(id.IsOk());
    const auto globalId = accessor.GetGlobalId(id.Unwrap());
    ASSERT_TRUE(globalId.IsOk());
    const std::string text = globalId.Unwrap().ToUtf8();
    EXPECT_EQ(text.size(), 22u);
    EXPECT_EQ(
        text.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$"),
        std::string::npos);
    EXPECT_EQ(accessor.GetGlobalId(accessor.CreateElementObjectID(head).Unwrap()).Unwrap(),
              globalId.Unwrap());  // stable

    const auto found = accessor.FindElementsByGlobalId(globalId.Unwrap());
    ASSERT_TRUE(found.IsOk());
    ASSERT_EQ(found.Unwrap().size(), 1u);
    EXPECT_EQ(accessor.GetAPIElementID(*found.Unwrap().begin()).Unwrap(), GSGuid2APIGuid(wall));

    const auto both = accessor.FindElementsByGlobalId(GS::UniString("3vB2YO$MX4xv5uCqZZG05x"));
    ASSERT_EQ(both.Unwrap().size(), 2u);
    std::set<GS::Guid> elements;
    for (const auto& o : both.Unwrap()) elements.insert(APIGuid2GSGuid(o.GetElement()));
    EXPECT_EQ(elements, (std::set<GS::Guid>{object, twin}));
    // Changing only the case of the last letter finds nothing.
    EXPECT_TRUE(accessor.FindElementsByGlobalId(GS::UniString("3vB2YO$MX4xv5uCqZZG05X"))
                    .Unwrap()
                    .empty());  // exact comparison

    // Errors: an unknown element, a deleted one, a foreign token, an injected failure.
    API_Elem_Head unknown{};
    unknown.guid = APIGuidFromString("0A0B0C0D-0000-0000-0000-000000000001");
    // A guid not in the model gives APIERR_BADID.
    EXPECT_EQ(accessor.CreateElementObjectID(unknown).UnwrapErr(), APIERR_BADID);
    const IFCAPI::ObjectID wallId = id.Unwrap();
    ASSERT_TRUE(Project().DeleteElement(wall));
    // An object id made before its element was deleted still exists but now yields APIERR_BADID.
    EXPECT_EQ(accessor.GetGlobalId(wallId).UnwrapErr(), APIERR_BADID);
    EXPECT_EQ(accessor.GetAPIElementID(wallId).UnwrapErr(), APIERR_BADID);
    // Unwrap on an error result throws GS::IllegalArgumentException.
    EXPECT_THROW(accessor.GetGlobalId(wallId).Unwrap(), GS::IllegalArgumentException);
    // Deleted elements are found no more; a copy is found by its own GlobalId.
    EXPECT_TRUE(accessor.FindElementsByGlobalId(globalId.Unwrap()).Unwrap().empty());
    ASSERT_TRUE(Project().DeleteElement(twin));
    const auto left = accessor.FindElementsByGlobalId(GS::UniString("3vB2YO$MX4xv5uCqZZG05x"));
    ASSERT_EQ(left.Unwrap().size(), 1u);
    EXPECT_EQ(APIGuid2GSGuid(left.Unwrap().begin()->GetElement()), object);
    // The copy gets its own GlobalId, which IfcGlobalIdOf reports, and it is the only element
    // found with it.
    const GS::Guid copy = Project().CopyElement(object);
    const auto copied = accessor.FindElementsByGlobalId(vhost::Model::IfcGlobalIdOf(copy));
    ASSERT_EQ(copied.Unwrap().size(), 1u);
    EXPECT_EQ(APIGuid2GSGuid(copied.Unwrap().begin()->GetElement()), copy);
    const auto foreign =
        IFCAPI::ObjectAccessor::GetObjectAccessor(GSGuid2APIGuid(GS::Guid::Generate()));
    head.guid = GSGuid2APIGuid(object);
    // An accessor for any token other than the add-on's gives APIERR_BADPARS.
    EXPECT_EQ(foreign.CreateElementObjectID(head).UnwrapErr(), APIERR_BADPARS);
    vhost::InjectFailure("IFCAPI::ObjectAccessor::GetGlobalId", APIERR_GENERAL);
    const auto objectId = accessor.CreateElementObjectID(head).Unwrap();
    // The injected failure hits one GetGlobalId call, and the next call reads the given id.
    EXPECT_EQ(accessor.GetGlobalId(objectId).UnwrapErr(), APIERR_GENERAL);
    EXPECT_EQ(accessor.GetGlobalId(objectId).Unwrap().ToUtf8(), "3vB2YO$MX4xv5uCqZZG05x");
}

// A given GlobalId of any length reads back as given, also through an element copied from its
// element (the copy gets its own id) and after the elements around it were deleted and moved.
TEST_F(View3DTest, GivenIfcGlobalIdsOfEveryLengthReadBack) {
    const auto accessor = IFCAPI::ObjectAccessor::GetObjectAccessor(ACAPI_GetToken());
    // Each read makes a fresh object id from the element's guid.
    const auto read = [&](const GS::Guid& element) {
        API_Elem_Head head{};
        head.guid = GSGuid2APIGuid(element);
        return accessor.GetGlobalId(accessor.CreateElementObjectID(head).Unwrap())
            .Unwrap()
            .ToUtf8();
    };
    std::vector<std::pair<GS::Guid, std::string>> given;
    // The lengths sit around 22, the generated length, and go far past it. Each id repeats one
    // letter chosen by position (a, b, c and so on), so all of them differ.
    for (const std::size_t length : {1u, 21u, 22u, 23u, 24u, 40u, 300u}) {
        vhost::ElementSpec spec;
        spec.type = API_ObjectID;
        spec.ifcGlobalId =
            GS::UniString(std::string(length, static_cast<char>('a' + given.size())), CC_UTF8);
        given.emplace_back(Project().AddElement(spec), spec.ifcGlobalId.ToUtf8());
        // The copy does not inherit the given id but gets its own.
        const GS::Guid copy = Project().CopyElement(given.back().first);
        EXPECT_EQ(read(copy), vhost::Model::IfcGlobalIdOf(copy).ToUtf8());
        // One wall per loop, so the deletions below remove elements lying between the objects.
        Add(API_WallID);  // a neighbour, deleted below
    }
    for (const auto& [element, text] : given) {
        EXPECT_EQ(read(element), text) << text.size();
        const auto found = accessor.FindElementsByGlobalId(GS::UniString(text, CC_UTF8)).Unwrap();
        ASSERT_EQ(found.size(), 1u) << text.size();
        EXPECT_EQ(APIGuid2GSGuid(found.begin()->GetElement()), element);
    }
    API_ElemType walls;
    walls.typeID = API_WallID;
    for (const GS::Guid& wall : Project().ElementsOfType(walls, 0)) {
        ASSERT_TRUE(Project().DeleteElement(wall));
    }
    // Given ids still read back after the walls between them are gone.
    for (const auto& [element, text] : given) EXPECT_EQ(read(element), text) << text.size();
}

// The seven walls each differ in one way. Plane {0,0,1,-2} cuts away z > 2. cutAway (z from 5 to
// 6) lies wholly inside that half-space, while halfCut (1.5 to 3) only crosses it. So cutAway
// alone leaves the cropped view, and only while the planes are on. hidden leaves it in every case.
TEST_F(View3DTest, ElementBoxesAndListFilters) {
    const GS::Guid shown = Add(API_WallID);
    const GS::Guid onHiddenLayer = Add(API_WallID, 3);
    Project().SetLayerShown(3, false);
    const GS::Guid dependent = Add(API_WallID);
    // Marks the element dependent directly on its model record.
    Project().FindElement(dependent)->dependent = true;
    const GS::Guid hidden = Add(API_WallID);
    ASSERT_TRUE(Project().SetHiddenIn3D(hidden, true));
    const GS::Guid cutAway = Add(API_WallID, 1, API_Box3D{0, 0, 5, 1, 1, 6});
    const GS::Guid halfCut = Add(API_WallID, 1, API_Box3D{0, 0, 1.5, 1, 1, 3});
    const GS::Guid noBox = Add(API_WallID, 1, std::nullopt);
    // The half-space z > 2 is cut away, while the planes are on.
    Window().SetCutPlanes(false, {{0, 0, 1, -2}});

    const std::vector<GS::Guid> all = {shown,   onHiddenLayer, dependent, hidden,
                                       cutAway, halfCut,       noBox};
    const struct {
        bool planesOn;
        API_ElemFilterFlags filter;
        std::vector<GS::Guid> expected;
    } cases[] = {
        {false, APIFilt_None, all},
        {false, APIFilt_OnVisLayer, {shown, dependent, hidden, cutAway, halfCut, noBox}},
        {false, APIFilt_IsIndependent, {shown, onHiddenLayer, hidden, cutAway, halfCut, noBox}},
        {false,
         APIFilt_IsInCroppedView,
         {shown, onHiddenLayer, dependent, cutAway, halfCut, noBox}},
        {true, APIFilt_IsInCroppedView, {shown, onHiddenLayer, dependent, halfCut, noBox}},
        {true, 0xA2, {shown, halfCut, noBox}},
        {false, 0xA2, {shown, cutAway, halfCut, noBox}},
    };
    API_ElemType walls{};
    walls.typeID = API_WallID;
    // The stored planes are reapplied with this case's on/off state. The results must match the
    // expected lists exactly, in insertion order.
    for (const auto& c : cases) {
        Window().SetCutPlanes(c.planesOn, Window().GetCutPlanes());
        GS::Array<API_Guid> list;
        ASSERT_EQ(ACAPI_Element_GetElemList(walls, &list, c.filter, nullptr), NoError);
        std::vector<GS::Guid> got;
        for (const API_Guid& g : list) got.push_back(APIGuid2GSGuid(g));
        EXPECT_EQ(got, c.expected) << "filter " << c.filter << " planes " << c.planesOn;
    }

    API_Elem_Head head{};
    head.guid = GSGuid2APIGuid(halfCut);
    API_Box3D box{};
    // CalcBounds returns the stored box.
    ASSERT_EQ(ACAPI_Element_CalcBounds(&head, &box), NoError);
    EXPECT_EQ(box.zMin, 1.5);
    EXPECT_EQ(box.zMax, 3.0);
    head.guid = GSGuid2APIGuid(noBox);
    // An element without a box gives APIERR_GENERAL, and a guid not in the model gives
    // APIERR_BADID.
    EXPECT_EQ(ACAPI_Element_CalcBounds(&head, &box), APIERR_GENERAL);
    head.guid = APIGuidFromString("0A0B0C0D-0000-0000-0000-000000000001");
    EXPECT_EQ(ACAPI_Element_CalcBounds(&head, &box), APIERR_BADID);

    ASSERT_TRUE(Project().SetElementBox(noBox, API_Box3D{1, 1, 1, 2, 2, 2}));
    EXPECT_FALSE(Project().SetElementBox(noBox, API_Box3D{3, 1, 1, 2, 2, 2}));  // min > max
    // A NaN coordinate is refused as well.
    EXPECT_FALSE(Project().SetElementBox(noBox, API_Box3D{0, 0, 0, 1, 1, std::nan("")}));
    // The story set on the model shows up as floorInd in the element header.
    ASSERT_TRUE(Project().SetElementStory(noBox, 2));
    head.guid = GSGuid2APIGuid(noBox);
    ASSERT_EQ(ACAPI_Element_GetHeader(&head), NoError);
    EXPECT_EQ(head.floorInd, 2);
}

// The current database follows the front window, which is the floor plan by default.
TEST_F(View3DTest, CurrentDatabaseIsTheFrontWindow) {
    API_DatabaseInfo db{};
    ASSERT_EQ(ACAPI_Database_GetCurrentDatabase(&db), NoError);
    EXPECT_EQ(db.typeID, APIWind_FloorPlanID);
    Project().SetFrontWindow(APIWind_3DModelID);
    ASSERT_EQ(ACAPI_Database_GetCurrentDatabase(&db), NoError);
    EXPECT_EQ(db.typeID, APIWind_3DModelID);
    vhost::InjectFailure("ACAPI_Database_GetCurrentDatabase", APIERR_GENERAL);
    EXPECT_EQ(ACAPI_Database_GetCurrentDatabase(&db), APIERR_GENERAL);
}

}  // namespace
