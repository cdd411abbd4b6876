// The viewpoint of the host's current view: components, cutting planes, model name and cameras,
// against the stand-in host, with values worked out by hand (the geo-location of these tests:
// north 0, survey point (10, 20, 3), so model (x, y, z) -> (20 - y, x - 10, z - 3)).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "Capture/ViewpointService.hpp"
#include "DG/MainFrame.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Json/Serialization.hpp"
#include "ViewpointTestSupport.hpp"

namespace vessik::viewpointstest {
namespace {

using pellaro::models::BcfComponent;
using pellaro::models::requests::put::Viewpoint;

class ViewpointCaptureTest : public ViewpointHostTest {
protected:
    // Adds an element with a unit box from (0, 0, 0) to (1, 1, 1), so it lies below the z = 5 cut
    // the tests use and inside the cropped view. By default it is on layer 1, independent and
    // shown in 3D. Returns the host guid, which the service reports as AuthoringToolId.
    GS::Guid Add(API_ElemTypeID type, Int32 layer = 1, bool dependent = false,
                 bool hiddenIn3D = false) {
        vhost::ElementSpec spec;
        spec.type = type;
        spec.layer = layer;
        spec.dependent = dependent;
        spec.hiddenIn3D = hiddenIn3D;
        spec.box = API_Box3D{0, 0, 0, 1, 1, 1};
        return Project().AddElement(spec);
    }

    // Reduces components to their AuthoringToolId strings, so lists compare in order as plain
    // vectors against Text() of the expected guids.
    static std::vector<std::string> ToolIds(const GS::Array<BcfComponent>& components) {
        std::vector<std::string> ids;
        for (const auto& component : components)
            ids.push_back(component.AuthoringToolId.Get().ToUtf8());
        return ids;
    }

    // Gives the same UTF-8 form as ToolIds, so a guid can be compared with a captured
    // AuthoringToolId.
    static std::string Text(const GS::Guid& guid) { return guid.ToUniString().ToUtf8(); }

    // The front window picks the capture path: the 3D window gives a 3D camera, and the floor plan
    // gives a top-down orthogonal camera.
    void Show3D() { Project().SetFrontWindow(APIWind_3DModelID); }
    void ShowPlan() { Project().SetFrontWindow(APIWind_FloorPlanID); }
};

// ---- Components

TEST_F(ViewpointCaptureTest, ComponentsCarryTheIfcGlobalIdTheSystemAndTheHostGuid) {
    const GS::Guid wall = Add(API_WallID);
    Project().AddToSelection({wall});
    const auto selected = ViewpointService::CaptureSelectedComponents();
    ASSERT_EQ(selected.GetSize(), 1u);
    EXPECT_EQ(selected[0].IfcGuid.Get(), vhost::Model::IfcGlobalIdOf(wall));
    // An IFC GlobalId in its compressed form is 22 characters.
    EXPECT_EQ(selected[0].IfcGuid.Get().GetLength(), 22u);
    EXPECT_EQ(selected[0].OriginatingSystem.Get().ToUtf8(), "Archiad-64");
    EXPECT_EQ(selected[0].AuthoringToolId.Get().ToUtf8(), Text(wall));
}

// Of the seven elements only the first wall, the object and the drawing remain; each of the others
// breaks one rule in the test's name or is of a type outside the table.
TEST_F(ViewpointCaptureTest, HiddenElementsListWhatIsShownIndependentAndInsideTheCroppedView) {
    const GS::Guid wall = Add(API_WallID);
    const GS::Guid object = Add(API_ObjectID);
    Add(API_WallID, 2);               // on a hidden layer
    Add(API_ObjectID, 1, true);       // placed into another element
    Add(API_WallID, 1, false, true);  // hidden in 3D
    Add(28);                          // a type the table leaves out
    const GS::Guid drawing = Add(API_DrawingID);
    // Layer 2 is hidden after its wall was added, which shows the capture reads layer visibility
    // when it runs, not when elements are added.
    Project().SetLayerShown(2, false);

    // Listed by ascending type, each type in the host's order.
    EXPECT_EQ(ToolIds(ViewpointService::CaptureHiddenComponents()),
              (std::vector<std::string>{Text(wall), Text(object), Text(drawing)}));
}

TEST_F(ViewpointCaptureTest, AnElementCutAwayWhollyIsOutsideTheCroppedView) {
    const GS::Guid kept = Add(API_WallID);
    vhost::ElementSpec high;
    high.type = API_WallID;
    high.box = API_Box3D{0, 0, 6, 1, 1, 7};
    Project().AddElement(high);
    // The plane 0x + 0y + 1z - 5 = 0 cuts away z > 5. The high wall spans z 6 to 7, wholly beyond
    // the plane, while the kept wall's unit box lies below it.
    Project().Get3DWindow().SetCutPlanes(true, {{0, 0, 1, -5}});  // z > 5 cut away
    EXPECT_EQ(ToolIds(ViewpointService::CaptureHiddenComponents()),
              (std::vector<std::string>{Text(kept)}));
}

TEST_F(ViewpointCaptureTest, SelectedElementsFollowTheSelectionOrder) {
    const GS::Guid first = Add(API_WallID);
    const GS::Guid second = Add(API_ObjectID);
    // Selected in reverse creation order and across types, so the expected order can only come
    // from the selection itself.
    Project().AddToSelection({second, first});
    EXPECT_EQ(ToolIds(ViewpointService::CaptureSelectedComponents()),
              (std::vector<std::string>{Text(second), Text(first)}));
}

TEST_F(ViewpointCaptureTest, NothingSelectedOrAFailedSelectionGivesNoComponents) {
    Add(API_WallID);
    // With nothing selected, the result is an empty list rather than an error.
    EXPECT_TRUE(ViewpointService::CaptureSelectedComponents().IsEmpty());
    Project().AddToSelection({Add(API_WallID)});
    // The wall is selected, yet a failed selection query still yields no components.
    vhost::InjectFailure("ACAPI_Selection_Get", APIERR_GENERAL);
    EXPECT_TRUE(ViewpointService::CaptureSelectedComponents().IsEmpty());
}

TEST_F(ViewpointCaptureTest, AnElementWithoutAnIfcIdentityIsLeftOut) {
    const GS::Guid first = Add(API_WallID);
    const GS::Guid second = Add(API_WallID);
    const GS::Guid third = Add(API_WallID);
    Project().AddToSelection({first, second, third});
    // Each of the two IFC lookups is failed in turn. The first element loses its IfcGuid and is
    // dropped, while the others keep their order.
    for (const char* lookup :
         {"IFCAPI::ObjectAccessor::CreateElementObjectID", "IFCAPI::ObjectAccessor::GetGlobalId"}) {
        SCOPED_TRACE(lookup);
        vhost::InjectFailure(lookup, APIERR_GENERAL);  // the first element's lookup fails
        EXPECT_EQ(ToolIds(ViewpointService::CaptureSelectedComponents()),
                  (std::vector<std::string>{Text(second), Text(third)}));
        // Injected again because the earlier failure was used up by the selected-components
        // capture, which dropped only the first element.
        vhost::InjectFailure(lookup, APIERR_GENERAL);
        EXPECT_EQ(ToolIds(ViewpointService::CaptureHiddenComponents()),
                  (std::vector<std::string>{Text(second), Text(third)}));
    }
}

// Walls are listed first, so failing the first element-list call drops only the walls; the object
// list is still read.
TEST_F(ViewpointCaptureTest, ATypeWhoseListFailsIsSkipped) {
    Add(API_WallID);
    const GS::Guid object = Add(API_ObjectID);
    vhost::InjectFailure("ACAPI_Element_GetElemList", APIERR_GENERAL);  // type 1, walls
    EXPECT_EQ(ToolIds(ViewpointService::CaptureHiddenComponents()),
              (std::vector<std::string>{Text(object)}));
}

// ---- Cutting planes

TEST_F(ViewpointCaptureTest, CuttingPlanesBecomeClippingPlanesNearestTheOffset) {
    // Coefficients (a, b, c, d) mean ax + by + cz + d = 0, and the middle plane, with a zero
    // normal, is left out. The location is the plane point nearest the origin, or nearest the
    // survey point under geo-location. For x + y = 2, the point nearest (10, 20) is (-4, 6), which
    // maps to (14, -14, 0). For z = 5, the point nearest is (10, 20, 5), which maps to (0, 0, 2).
    Project().Get3DWindow().SetCutPlanes(true, {{0, 0, 1, -5}, {0, 0, 0, 3}, {1, 1, 0, -2}});
    const struct {
        const char* what;
        bool geo;
        std::vector<std::pair<Vector3, Vector3>> planes;  // location, direction
    } cases[] = {
        {"no geo-location",
         false,
         {{{0, 0, 5}, {0, 0, 1}}, {{1, 1, 0}, {kHalfRoot2, kHalfRoot2, 0}}}},
        {"geo-location",
         true,
         {{{0, 0, 2}, {0, 0, 1}}, {{14, -14, 0}, {-kHalfRoot2, kHalfRoot2, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the second case turns geo-location on, so the first case runs without it.
        if (c.geo) UseGeoLocation();
        // The handle count is read right around the capture, so only handles the capture leaves
        // behind can change it.
        const Int64 handles = BMGetLiveHandleCount();
        const auto planes = ViewpointService::CaptureClippingPlanes();
        EXPECT_EQ(BMGetLiveHandleCount(), handles);    // the plane handle is released
        ASSERT_EQ(planes.GetSize(), c.planes.size());  // the plane without a normal is left out
        for (UIndex i = 0; i < planes.GetSize(); ++i) {
            EXPECT_TRUE(Near(planes[i].Location, c.planes[i].first)) << i;
            EXPECT_TRUE(Near(planes[i].Direction, c.planes[i].second)) << i;
        }
    }
}

// Clipping planes reach the viewpoint only while cut planes are switched on, and in the 3D window
// ClipMode follows whether any planes were captured.
TEST_F(ViewpointCaptureTest, PlanesSwitchedOffOrUnreadableGiveNoneAndClipModeNone) {
    Show3D();
    // Switched off, the plane is ignored even though its values are set.
    Project().Get3DWindow().SetCutPlanes(false, {{0, 0, 1, -5}});
    auto viewpoint = ViewpointService::CaptureViewpoint();
    EXPECT_TRUE(viewpoint->ViewpointViewState.Get().ClippingPlanes.IsEmpty());
    EXPECT_EQ(viewpoint->ViewpointViewState.Get().ClipMode.Get().ToUtf8(), "None");

    // Both planes have a nonzero normal, so both are kept.
    Project().Get3DWindow().SetCutPlanes(true, {{0, 0, 1, -5}, {1, 0, 0, 0}});
    viewpoint = ViewpointService::CaptureViewpoint();
    EXPECT_EQ(viewpoint->ViewpointViewState.Get().ClippingPlanes.GetSize(), 2u);
    EXPECT_EQ(viewpoint->ViewpointViewState.Get().ClipMode.Get().ToUtf8(), "ClippingPlanes");

    // A failed cutting-plane query gives an empty list rather than an error.
    vhost::InjectFailure("ACAPI_View_Get3DCuttingPlanes", APIERR_GENERAL);
    EXPECT_TRUE(ViewpointService::CaptureClippingPlanes().IsEmpty());
}

// ---- Model name

TEST_F(ViewpointCaptureTest, ModelNameIsTheFileNameWithoutItsLastExtension) {
    // Each case sets both the file and the server location, so nothing left from the previous case
    // affects the name.
    auto& settings = Project().GetSettings();
    const struct {
        std::optional<std::string> file;
        std::optional<std::string> server;
        const char* name;
    } cases[] = {
        {"/projects/Tower.B.pln", std::nullopt, "Tower.B"},
        {"/projects/House", std::nullopt, "House"},
        {"C:\\Projects\\Office.pln", std::nullopt, "Office"},
        {"/projects/Local.pln", "/server/Shared.pln", "Shared"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // Tower.B.pln loses only .pln, and House has no extension so it is kept whole. The
        // backslash path still yields Office. With a server location set, Shared is taken over the
        // local file, and no file at all gives an empty name.
        settings.SetFile(c.file
                             ? std::optional(IO::Location(GS::UniString(c.file->c_str(), CC_UTF8)))
                             : std::nullopt);
        settings.SetServerLocation(
            c.server ? std::optional(IO::Location(GS::UniString(c.server->c_str(), CC_UTF8)))
                     : std::nullopt);
        EXPECT_EQ(ViewpointService::GetProjectName().ToUtf8(), c.name);
    }
    // A failed project query yields the literal name Error, which differs from the empty name of a
    // project without a file.
    vhost::InjectFailure("ACAPI_ProjectOperation_Project", APIERR_GENERAL);
    EXPECT_EQ(ViewpointService::GetProjectName().ToUtf8(), "Error");
}

// ---- Cameras

struct CameraCase {
    const char* what;
    // Picks the geo-location used for the case.
    bool geo;
    // Expected camera values, compared with Near against the captured optional members.
    std::optional<Vector3> position;
    std::optional<Vector3> direction;
    std::optional<Vector3> up;
};

TEST_F(ViewpointCaptureTest, PerspectiveCameraOfThe3DWindow) {
    Show3D();
    auto& window = Project().Get3DWindow();
    const struct {
        CameraCase expected;
        Coord3D eye, target;
        double roll;
    } cases[] = {
        {{"level", false, Vector3{12, 20, 5}, Vector3{0, 10, 0}, Vector3{0, 0, 100}},
         {12, 20, 5},
         {12, 30, 5},
         0},
        {{"geo: level", true, Vector3{0, 2, 2}, Vector3{-10, 0, 0}, Vector3{0, 0, 100}},
         {12, 20, 5},
         {12, 30, 5},
         0},
        {{"rolled right", false, Vector3{12, 20, 5}, Vector3{0, 10, 0}, Vector3{100, 0, 0}},
         {12, 20, 5},
         {12, 30, 5},
         90},
        {{"geo: rolled right", true, Vector3{0, 2, 2}, Vector3{-10, 0, 0}, Vector3{0, 100, 0}},
         {12, 20, 5},
         {12, 30, 5},
         90},
        {{"rolled left", false, Vector3{12, 20, 5}, Vector3{0, 10, 0}, Vector3{-100, 0, 0}},
         {12, 20, 5},
         {12, 30, 5},
         -90},
        {{"geo: rolled left", true, Vector3{0, 2, 2}, Vector3{-10, 0, 0}, Vector3{0, -100, 0}},
         {12, 20, 5},
         {12, 30, 5},
         -90},
        // Straight down after looking north: up is north in the window.
        {{"straight down", false, Vector3{12, 20, 50}, Vector3{0, 0, -50}, Vector3{0, 1, 0}},
         {12, 20, 50},
         {12, 20, 0},
         0},
        {{"geo: straight down", true, Vector3{0, 2, 47}, Vector3{0, 0, -50}, Vector3{-1, 0, 0}},
         {12, 20, 50},
         {12, 20, 0},
         0},
        {{"straight down, rolled", false, Vector3{12, 20, 50}, Vector3{0, 0, -50},
          Vector3{1, 0, 0}},
         {12, 20, 50},
         {12, 20, 0},
         90},
        {{"geo: straight down, rolled", true, Vector3{0, 2, 47}, Vector3{0, 0, -50},
          Vector3{0, 1, 0}},
         {12, 20, 50},
         {12, 20, 0},
         90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.what);
        // Under geo-location the eye (12, 20, 5) becomes (0, 2, 2), and the straight-down eye (12,
        // 20, 50) becomes (0, 2, 47).
        UseGeoLocation(c.expected.geo ? 0.0 : kPi / 2,
                       c.expected.geo ? Coord3D{10, 20, 3} : Coord3D{0, 0, 0});
        // A north-facing view is set first to fix the heading that a straight-down view keeps, and
        // that heading decides its up vector.
        ASSERT_TRUE(window.SetPerspective({12, 20, 5}, {12, 30, 5}, 60, 0));  // looking north
        ASSERT_TRUE(window.SetPerspective(c.eye, c.target, 60, c.roll));
        const auto viewpoint = ViewpointService::CaptureViewpoint();
        EXPECT_EQ(viewpoint->ViewType.Get().ToUtf8(), "ThreeD");
        EXPECT_FALSE(viewpoint->OrthogonalCamera.HasValue());
        ASSERT_TRUE(viewpoint->PerspectiveCamera.HasValue());
        const auto& camera = viewpoint->PerspectiveCamera.Get();
        // Direction is target minus eye, (0, 10, 0) or (0, 0, -50), not scaled to unit length.
        // Geo-location turns it, so (0, 10, 0) becomes (-10, 0, 0).
        EXPECT_TRUE(Near(camera.CameraPosition, c.expected.position));
        EXPECT_TRUE(Near(camera.CameraDirection, c.expected.direction));
        EXPECT_TRUE(Near(camera.CameraUpVector, c.expected.up));
        // The 60 degrees given to SetPerspective, expressed in radians as pi / 3.
        EXPECT_TRUE(Near(camera.FieldOfView, 1.0471975511965976));
    }
}

TEST_F(ViewpointCaptureTest, OrthogonalCameraOfAParallel3DWindow) {
    Show3D();
    auto& window = Project().Get3DWindow();
    const struct {
        CameraCase expected;
        Vector3D direction, up;
        double height;
    } cases[] = {
        {{"from above", false, Vector3{12, 20, 5}, Vector3{0, 0, -1}, Vector3{0, 1, 0}},
         {0, 0, -1},
         {0, 1, 0},
         20},
        {{"geo: from above", true, Vector3{0, 2, 2}, Vector3{0, 0, -1}, Vector3{-1, 0, 0}},
         {0, 0, -1},
         {0, 1, 0},
         20},
        {{"looking north", false, Vector3{12, 20, 5}, Vector3{0, 1, 0}, Vector3{0, 0, 1}},
         {0, 1, 0},
         {0, 0, 1},
         10},
        {{"geo: looking north", true, Vector3{0, 2, 2}, Vector3{-1, 0, 0}, Vector3{0, 0, 1}},
         {0, 1, 0},
         {0, 0, 1},
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.what);
        UseGeoLocation(c.expected.geo ? 0.0 : kPi / 2,
                       c.expected.geo ? Coord3D{10, 20, 3} : Coord3D{0, 0, 0});
        // Every case uses the position (12, 20, 5); only the direction, up vector and window
        // height vary.
        ASSERT_TRUE(window.SetParallel({12, 20, 5}, c.direction, c.up, c.height));
        const auto viewpoint = ViewpointService::CaptureViewpoint();
        EXPECT_EQ(viewpoint->ViewType.Get().ToUtf8(), "ThreeD");
        EXPECT_FALSE(viewpoint->PerspectiveCamera.HasValue());
        ASSERT_TRUE(viewpoint->OrthogonalCamera.HasValue());
        const auto& camera = viewpoint->OrthogonalCamera.Get();
        EXPECT_TRUE(Near(camera.CameraPosition, c.expected.position));
        EXPECT_TRUE(Near(camera.CameraDirection, c.expected.direction));
        EXPECT_TRUE(Near(camera.CameraUpVector, c.expected.up));
        // The window shows `height` model units from bottom to top.
        EXPECT_TRUE(Near(camera.ViewToWorldScale, c.height));
        EXPECT_TRUE(Near(camera.Height, c.height));
        // A parallel 3D window gives only a height, so Width and aspect_ratio stay unset.
        EXPECT_FALSE(camera.Width.HasValue());
        EXPECT_FALSE(camera.aspect_ratio.HasValue());
    }
}

TEST_F(ViewpointCaptureTest, AnUnreadable3DWindowSettingLeavesTheScaleUnset) {
    Show3D();
    ASSERT_TRUE(Project().Get3DWindow().SetParallel({12, 20, 5}, {0, 0, -1}, {0, 1, 0}, 20));
    // Without the window settings, the height-derived members have no source, but the position
    // still comes from the camera.
    vhost::InjectFailure("ACAPI_View_Get3DWindowSets", APIERR_GENERAL);
    const auto camera = ViewpointService::CaptureViewpoint()->OrthogonalCamera.Get();
    EXPECT_FALSE(camera.ViewToWorldScale.HasValue());
    EXPECT_FALSE(camera.Height.HasValue());
    EXPECT_TRUE(Near(camera.CameraPosition, Vector3{12, 20, 5}));
}

class PlanCaptureTest : public ViewpointCaptureTest {
protected:
    // Fixes everything the plan camera depends on: scale factor 1.0, a 1000 by 600 work area, a
    // zoom box 20 wide and 10 high, and stories at 0 and 3 with the upper one active. A failed
    // ASSERT here stops the test before its body runs.
    void SetUp() override {
        ViewpointCaptureTest::SetUp();
        ShowPlan();
        DG::GetApplication().GetMainFrame().SetScaleFactor(1.0);
        DG::GetApplication().GetMainFrame().SetWorkAreaRect(DG::Rect(0, 0, 1000, 600));
        ASSERT_TRUE(Project().GetPlanWindow().SetZoomBox({0, 0, 20, 10}));
        ASSERT_TRUE(Project().GetSettings().SetStories(
            {{0, 0.0, "Ground Floor"}, {1, 3.0, "First Floor"}}));
        ASSERT_TRUE(Project().GetSettings().SetActiveStory(1));
    }
};

TEST_F(PlanCaptureTest, LooksDownFromTheActiveStoryOverTheZoomBox) {
    // The window is 1000 pixels wide; its centre pixel (500, 250) shows the model point
    // (10, 5); Height = 0.5 * 1023.622... * 20 / 1000, Width = Height * 20 / 10.
    const struct {
        CameraCase expected;
        double viewAngle;
        double boxZ;
    } cases[] = {
        {{"unrotated", false, Vector3{10, 5, 3}, Vector3{0, 0, -1}, Vector3{0, 1, 0}}, 0, 3.6},
        {{"geo: unrotated", true, Vector3{15, 0, 0}, Vector3{0, 0, -1}, Vector3{-1, 0, 0}}, 0, 0.6},
        // The view turned a quarter counter-clockwise: model +x points up in the window, and
        // the centre shows the model point (5, -10).
        {{"view turned", false, Vector3{5, -10, 3}, Vector3{0, 0, -1}, Vector3{1, 0, 0}},
         kPi / 2,
         3.6},
        {{"geo: view turned", true, Vector3{30, -5, 0}, Vector3{0, 0, -1}, Vector3{0, 1, 0}},
         kPi / 2,
         0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.what);
        UseGeoLocation(c.expected.geo ? 0.0 : kPi / 2,
                       c.expected.geo ? Coord3D{10, 20, 3} : Coord3D{0, 0, 0});
        // The plan angle turns the view. At kPi / 2 the centre model point becomes (5, -10) and up
        // becomes (1, 0, 0), which geo-location maps to (30, -5, 0) and (0, 1, 0).
        Project().GetPlanWindow().SetAngle(c.viewAngle);
        const auto viewpoint = ViewpointService::CaptureViewpoint();
        EXPECT_EQ(viewpoint->ViewType.Get().ToUtf8(), "ThreeD");
        EXPECT_EQ(viewpoint->ViewName.Get().ToUtf8(), "First Floor");
        ASSERT_TRUE(viewpoint->OrthogonalCamera.HasValue());
        const auto& camera = viewpoint->OrthogonalCamera.Get();
        // Position z is the active story's elevation, 3, or 0 under geo-location after the survey
        // point's z of 3 is subtracted.
        EXPECT_TRUE(Near(camera.CameraPosition, c.expected.position));
        EXPECT_TRUE(Near(camera.CameraDirection, c.expected.direction));
        EXPECT_TRUE(Near(camera.CameraUpVector, c.expected.up));
        EXPECT_TRUE(Near(camera.ViewToWorldScale, 10.23622047244082));
        EXPECT_TRUE(Near(camera.Height, 10.23622047244082));
        EXPECT_TRUE(Near(camera.Width, 20.47244094488164));
        EXPECT_FALSE(camera.aspect_ratio.HasValue());

        const auto& viewState = viewpoint->ViewpointViewState.Get();
        EXPECT_EQ(viewState.ClipMode.Get().ToUtf8(), "SectionBox");
        ASSERT_TRUE(viewState.SectionBox.HasValue());
        // The box centre sits 0.6 above the story elevation and its z size is 1.2, so in model
        // terms it spans 3.0 to 4.2. Its x and y centre is 0 whatever the zoom box.
        EXPECT_TRUE(Near(viewState.SectionBox.Get().Center, Vector3{0, 0, c.boxZ}));
        EXPECT_TRUE(Near(viewState.SectionBox.Get().Rotation, Vector3{0, 0, 0}));
        EXPECT_TRUE(Near(viewState.SectionBox.Get().Size, Vector3{2000, 2000, 1.2}));
    }
    // Four captures ran, so the main frame was brought to the foreground at least once per
    // capture.
    EXPECT_GE(DG::GetApplication().GetMainFrame().GetBringToForegroundCount(), 4u);
}

TEST_F(PlanCaptureTest, ClippingPlanesStayBesideTheSectionBox) {
    // The 3D window's cut planes are still captured, while the plan's section box sets the clip
    // mode.
    Project().Get3DWindow().SetCutPlanes(true, {{0, 0, 1, -5}});
    const auto viewState = ViewpointService::CaptureViewpoint()->ViewpointViewState.Get();
    EXPECT_EQ(viewState.ClipMode.Get().ToUtf8(), "SectionBox");
    EXPECT_EQ(viewState.ClippingPlanes.GetSize(), 1u);
}

TEST_F(PlanCaptureTest, AWindowWithoutWidthLeavesScalesAndPositionUnset) {
    // A zero-width work area leaves no pixel scale, so every value derived from the width stays
    // unset. The up vector does not need the width and is still set.
    DG::GetApplication().GetMainFrame().SetWorkAreaRect(DG::Rect(0, 0, 0, 600));
    const auto viewpoint = ViewpointService::CaptureViewpoint();
    const auto& camera = viewpoint->OrthogonalCamera.Get();
    EXPECT_FALSE(camera.CameraPosition.HasValue());
    EXPECT_FALSE(camera.ViewToWorldScale.HasValue());
    EXPECT_FALSE(camera.Height.HasValue());
    EXPECT_FALSE(camera.Width.HasValue());
    EXPECT_TRUE(Near(camera.CameraUpVector, Vector3{0, 1, 0}));
    // Written out, no member is NaN or infinite.
    const std::string json = Mirlec::Json::Serialize(*viewpoint, true).ToUtf8();
    EXPECT_EQ(json.find("nan"), std::string::npos) << json;
    EXPECT_EQ(json.find("inf"), std::string::npos) << json;
}

// ---- Failures and other windows

TEST_F(ViewpointCaptureTest, OtherWindowsGiveNoViewTypeAndNoCamera) {
    Project().Get3DWindow().SetCutPlanes(true, {{0, 0, 1, -5}});
    // A section window is neither the 3D window nor the floor plan, so no camera is built. The cut
    // planes are still read from the 3D window, giving ClipMode ClippingPlanes.
    Project().SetFrontWindow(APIWind_SectionID);
    const auto viewpoint = ViewpointService::CaptureViewpoint();
    // The capture still returns a viewpoint.
    ASSERT_TRUE(viewpoint.has_value());
    EXPECT_FALSE(viewpoint->ViewType.HasValue());
    EXPECT_FALSE(viewpoint->PerspectiveCamera.HasValue());
    EXPECT_FALSE(viewpoint->OrthogonalCamera.HasValue());
    EXPECT_FALSE(viewpoint->ViewpointViewState.Get().SectionBox.HasValue());
    EXPECT_EQ(viewpoint->ViewpointViewState.Get().ClipMode.Get().ToUtf8(), "ClippingPlanes");
}

TEST_F(ViewpointCaptureTest, UnreadableWindowOrProjectionLeaveTheRestCaptured) {
    Show3D();
    Project().AddToSelection({Add(API_WallID)});
    // Without the current database the window type is unknown, so no view type or camera is set,
    // yet the selection is still captured.
    vhost::InjectFailure("ACAPI_Database_GetCurrentDatabase", APIERR_GENERAL);
    auto viewpoint = ViewpointService::CaptureViewpoint();
    EXPECT_FALSE(viewpoint->ViewType.HasValue());
    EXPECT_FALSE(viewpoint->PerspectiveCamera.HasValue());
    EXPECT_EQ(viewpoint->ViewpointViewState.Get().SelectedElements.GetSize(), 1u);

    // The window is known to be 3D, but without projection settings neither kind of camera can be
    // built.
    vhost::InjectFailure("ACAPI_View_Get3DProjectionSets", APIERR_GENERAL);
    viewpoint = ViewpointService::CaptureViewpoint();
    EXPECT_EQ(viewpoint->ViewType.Get().ToUtf8(), "ThreeD");
    EXPECT_FALSE(viewpoint->PerspectiveCamera.HasValue());
    EXPECT_FALSE(viewpoint->OrthogonalCamera.HasValue());
}

TEST_F(ViewpointCaptureTest, AFailedGeoLocationQueryCapturesWithoutRotation) {
    Show3D();
    UseGeoLocation();
    ASSERT_TRUE(Project().Get3DWindow().SetPerspective({12, 20, 5}, {12, 30, 5}, 60, 0));
    Project().Get3DWindow().SetCutPlanes(true, {{0, 0, 1, -5}});
    // With the geo-location query failing, the camera and plane come out as plain model values,
    // the same as in the non-geo cases.
    vhost::InjectFailure("ACAPI_Environment GGEO", APIERR_GENERAL, -1);
    const auto viewpoint = ViewpointService::CaptureViewpoint();
    const auto& camera = viewpoint->PerspectiveCamera.Get();
    EXPECT_TRUE(Near(camera.CameraPosition, Vector3{12, 20, 5}));
    EXPECT_TRUE(Near(camera.CameraDirection, Vector3{0, 10, 0}));
    EXPECT_TRUE(Near(camera.CameraUpVector, Vector3{0, 0, 100}));
    const auto& plane = viewpoint->ViewpointViewState.Get().ClippingPlanes[0];
    EXPECT_TRUE(Near(plane.Location, Vector3{0, 0, 5}));
    EXPECT_TRUE(Near(plane.Direction, Vector3{0, 0, 1}));
}

TEST_F(ViewpointCaptureTest, TheWholeViewpointIsWrittenWithTheServicesKeys) {
    Show3D();
    Project().AddToSelection({Add(API_WallID)});
    Project().Get3DWindow().SetCutPlanes(true, {{0, 0, 1, -5}});
    const auto viewpoint = ViewpointService::CaptureViewpoint();
    const std::string json = Mirlec::Json::Serialize(*viewpoint, true).ToUtf8();
    // ModelName is expected empty because this test sets no project file, and a missing file gives
    // an empty name.
    for (const char* key :
         {"\"ViewType\":\"ThreeD\"", "\"PerspectiveCamera\":", "\"ViewpointViewState\":",
          "\"HiddenElements\":[{", "\"SelectedElements\":[{", "\"ClipMode\":\"ClippingPlanes\"",
          "\"ClippingPlanes\":[{\"Location\":", "\"ModelName\":\"\""})
        EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
    // ManualLocation is not written at all, not even as an empty member.
    EXPECT_EQ(json.find("ManualLocation"), std::string::npos);
}

}  // namespace
}  // namespace vessik::viewpointstest
