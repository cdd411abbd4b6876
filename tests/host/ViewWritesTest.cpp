// Writing the view through the C API: window, database and story switches, the 3D projection,
// window settings and cutting planes. Every write is read back, and the next picture of the 3D
// window shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Database.hpp"
#include "ACAPI/Element.hpp"
#include "ACAPI/Story.hpp"
#include "ACAPI/View3D.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Geometry/Geometry.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "Host/detail/Renderer.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

constexpr double K = 1023.622047244082;
// A quiet NaN put into projection, window and plane fields to check that each setter refuses it.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The parallel-view test uses this to place the view centre along the right and up axes, and to
// check that the restored origin moved only along the view direction.
double Dot(const Vector3D& a, const Vector3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Each component is checked on its own, so a failure shows which axis is off, labelled by `what`.
void ExpectNear(const Vector3D& actual, const Vector3D& expected, double tolerance,
                const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Each test starts with a 160 by 120 3D window in front and three walls, so any change to the
// camera or cutting changes some pixels.
class ViewWritesTest : public vhost::testing::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(Window().SetSize(160, 120));
        // The switch and failure tests expect the 3D window to still be in front after calls that
        // leave it alone.
        Project().SetFrontWindow(APIWind_3DModelID);
        // The first box spans z 0 to 2 and the second x 3 to 5, so each cutting plane in the
        // cutting test removes part of one wall.
        for (const API_Box3D& box : {API_Box3D{-1, -1, 0, 1, 1, 2}, API_Box3D{3, 2, 0, 5, 3, 1},
                                     API_Box3D{-4, 3, 1, -2, 6, 3}}) {
            vhost::ElementSpec spec;
            spec.type = API_WallID;
            spec.box = box;
            Project().AddElement(spec);
        }
    }

    vhost::Model& Project() { return TheHost().GetModel(); }
    vhost::Window3D& Window() { return Project().Get3DWindow(); }
    // Pixels are returned as a vector, so tests compare whole pictures byte for byte with == and
    // !=.
    std::vector<UInt8> Picture() { return vhost::Render3DWindow(Project(), false).pixels; }

    // The caller owns the returned handle and must BMKillHandle it; the cutting test checks the
    // live handle count ends at zero.
    static GSHandle Planes(const std::vector<API_3DCutShapeType>& planes) {
        GSHandle handle = BMAllocateHandle(
            static_cast<GSSize>(planes.size() * sizeof(API_3DCutShapeType)), ALLOCATE_CLEAR, 0);
        std::memcpy(*handle, planes.data(), planes.size() * sizeof(API_3DCutShapeType));
        return handle;
    }
};

TEST_F(ViewWritesTest, PerspectiveWriteReadsBackAndDrawsTheNewCamera) {
    // A fixed starting camera makes `original` and `before` the same on every run.
    ASSERT_TRUE(Window().SetPerspective({0, -12, 3}, {0, 0, 1}, 60.0));
    API_3DProjectionInfo original{};
    ASSERT_EQ(ACAPI_View_Get3DProjectionSets(&original), NoError);
    const std::vector<UInt8> before = Picture();

    // Copying the original keeps every field not set below, so only the listed camera values
    // change.
    API_3DProjectionInfo moved = original;
    moved.persp.pos = {9, -9};
    moved.persp.cameraZ = 6;
    moved.persp.target = {1, 1};
    moved.persp.targetZ = 0.5;
    moved.persp.viewCone = 45;
    moved.persp.rollAngle = -30;
    ASSERT_EQ(ACAPI_View_Change3DProjectionSets(&moved), NoError);
    API_3DProjectionInfo read{};
    ASSERT_EQ(ACAPI_View_Get3DProjectionSets(&read), NoError);
    EXPECT_TRUE(read.isPersp);
    // Exact equality: values written must come back unrounded.
    EXPECT_EQ(read.persp.pos.x, 9.0);
    EXPECT_EQ(read.persp.cameraZ, 6.0);
    EXPECT_EQ(read.persp.target.y, 1.0);
    EXPECT_EQ(read.persp.targetZ, 0.5);
    EXPECT_EQ(read.persp.viewCone, 45.0);
    EXPECT_EQ(read.persp.rollAngle, -30.0);
    EXPECT_NE(Picture(), before);

    // Writing the original back gives the original picture, pixel for pixel.
    ASSERT_EQ(ACAPI_View_Change3DProjectionSets(&original), NoError);
    // Equality rather than closeness shows that a write followed by a write back restores the
    // exact state.
    EXPECT_EQ(Picture(), before);
}

TEST_F(ViewWritesTest, RefusedProjectionsChangeNothing) {
    API_3DProjectionInfo original{};
    ASSERT_EQ(ACAPI_View_Get3DProjectionSets(&original), NoError);
    const std::vector<UInt8> before = Picture();
    // A plain function pointer is enough because the lambdas below capture nothing, so each
    // converts to one.
    struct Case {
        const char* name;
        void (*spoil)(API_3DProjectionInfo&);
    };
    const Case cases[] = {
        {"NaN eye", [](API_3DProjectionInfo& p) { p.persp.pos.x = NaN; }},
        {"NaN roll", [](API_3DProjectionInfo& p) { p.persp.rollAngle = NaN; }},
        {"huge cone", [](API_3DProjectionInfo& p) { p.persp.viewCone = 1e300; }},
        {"eye on target",
         [](API_3DProjectionInfo& p) {
             // The eye and target coincide, so there is no view direction.
             p.persp.target = p.persp.pos;
             p.persp.targetZ = p.persp.cameraZ;
         }},
        {"zero parallel axes",
         [](API_3DProjectionInfo& p) {
             p.isPersp = false;
             // All-zero axes leave a parallel view with no right, up or view axis.
             std::memset(p.axono.tranmat.tmx, 0, sizeof p.axono.tranmat.tmx);
         }},
        {"up along the view",
         [](API_3DProjectionInfo& p) {
             p.isPersp = false;
             // Rows are four wide with the translation at index 3. This copies row 2 (indices 8 to
             // 10) over row 1 (4 to 6), so the up axis equals the view axis.
             for (int i = 0; i < 3; ++i) p.axono.tranmat.tmx[4 + i] = p.axono.tranmat.tmx[8 + i];
         }},
        {"infinite translation",
         [](API_3DProjectionInfo& p) {
             p.isPersp = false;
             p.axono.tranmat.tmx[3] = std::numeric_limits<double>::infinity();
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so exactly one field is bad and a refusal can be
        // pinned on it.
        API_3DProjectionInfo spoilt = original;
        c.spoil(spoilt);
        EXPECT_EQ(ACAPI_View_Change3DProjectionSets(&spoilt), APIERR_BADPARS) << c.name;
        // An unchanged picture shows that the refused write left no partial change.
        EXPECT_EQ(Picture(), before) << c.name;
    }
    // A null record is refused with the same code.
    EXPECT_EQ(ACAPI_View_Change3DProjectionSets(nullptr), APIERR_BADPARS);
}

TEST_F(ViewWritesTest, VerticalPerspectiveTakesItsPlanDirectionFromTheRecord) {
    API_3DProjectionInfo proj{};
    ASSERT_EQ(ACAPI_View_Get3DProjectionSets(&proj), NoError);
    // Eye at (2, 3, 20) and target at (2, 3, 0): the view is straight down, so the eye and target
    // give no plan direction and the azimuth must supply it.
    proj.isPersp = true;
    proj.persp.pos = {2, 3};
    proj.persp.cameraZ = 20;
    proj.persp.target = {2, 3};
    proj.persp.targetZ = 0;
    proj.persp.rollAngle = 0;
    proj.persp.azimuth = 30;
    ASSERT_EQ(ACAPI_View_Change3DProjectionSets(&proj), NoError);
    const vhost::ViewFrame frame = Window().GetViewFrame();
    // acos(-1) is pi, so a = pi / 6 and up should be (0.866..., 0.5, 0).
    const double a = 30.0 * std::acos(-1.0) / 180.0;
    ExpectNear(frame.up, {std::cos(a), std::sin(a), 0}, 1e-12, "up");
    ExpectNear(frame.forward, {0, 0, -1}, 1e-12, "forward");
}

// What the add-on does to restore a parallel view: the view's axes into the projection with no
// translation, then the zoom and the offsets that bring the camera position to the window's
// centre. The host's view comes back: its axes, its zoom, its centre across the view (a parallel
// view's depth along its axis is free), and the picture pixel for pixel.
TEST_F(ViewWritesTest, ParallelViewComesBackFromAxesScaleAndOffsets) {
    struct View {
        const char* name;
        Coord3D centre;
        Vector3D direction;
        Vector3D up;
        double height;
    };
    // Straight down and straight up have a view direction parallel to world z. "Rolled" has an up
    // that is not perpendicular to its direction, so the host must make it orthogonal.
    const View views[] = {
        {"front", {0.5, -10, 1}, {0, 1, 0}, {0, 0, 1}, 12},
        {"oblique", {7, -6, 9}, {-1, 1, -1}, {0, 0, 1}, 9},
        {"rolled", {1, 2, 3}, {1, 2, -0.5}, {0.3, -0.2, 1}, 15},
        {"straight down", {1.5, 2.5, 30}, {0, 0, -1}, {0, 1, 0}, 14},
        {"straight down, turned", {-1, 1, 30}, {0, 0, -1}, {1, 1, 0}, 10},
        {"straight up", {0, 0, -20}, {0, 0, 1}, {-1, 0.2, 0}, 18},
    };
    for (const View& view : views) {
        ASSERT_TRUE(Window().SetParallel(view.centre, view.direction, view.up, view.height))
            << view.name;
        const vhost::ViewFrame original = Window().GetViewFrame();
        const std::vector<UInt8> before = Picture();
        API_3DProjectionInfo captured{};
        ASSERT_EQ(ACAPI_View_Get3DProjectionSets(&captured), NoError);
        API_3DWindowInfo capturedWindow{};
        ASSERT_EQ(ACAPI_View_Get3DWindowSets(&capturedWindow), NoError);
        // Row 1 of the matrix is the up axis and row 2 is the reverse of the view direction, so d
        // negates row 2.
        const double* m = captured.axono.tranmat.tmx;
        const Vector3D d{-m[8], -m[9], -m[10]};
        const Vector3D u{m[4], m[5], m[6]};
        const double shown = K / (2.0 * capturedWindow.hScale);

        // Elsewhere first.
        ASSERT_TRUE(Window().SetParallel({40, 40, 40}, {1, 0, 0}, {0, 0, 1}, 3));

        API_3DProjectionInfo proj{};  // zero-filled: no translation
        // Already zero from the {} initialisation; stated so the translation column (indices 3, 7,
        // 11) is plainly empty.
        std::memset(proj.axono.tranmat.tmx, 0, sizeof proj.axono.tranmat.tmx);
        proj.isPersp = false;
        proj.axono.projMod = API_AxonoByMatrix;
        // For the front view, d = (0, 1, 0) and u = (0, 0, 1) give r = d × u = (1, 0, 0), so right
        // is +x and the rows are right, up and back.
        const Vector3D r = Geometry::MulvVectors3D(d, u);
        const Vector3D axes[3] = {r, u, {-d.x, -d.y, -d.z}};
        for (int row = 0; row < 3; ++row) {
            proj.axono.tranmat.tmx[4 * row + 0] = axes[row].x;
            proj.axono.tranmat.tmx[4 * row + 1] = axes[row].y;
            proj.axono.tranmat.tmx[4 * row + 2] = axes[row].z;
        }
        ASSERT_EQ(ACAPI_View_Change3DProjectionSets(&proj, false), NoError) << view.name;

        // The camera's draw rectangle gives the half width w and half height h used to bring the
        // centre to the window's middle.
        Modeler::SightPtr sight;
        ASSERT_EQ(ACAPI_View_GetCurrentWindowSight(&sight), NoError);
        const Modeler::DrawRect& rect = sight->GetCamera().GetDrawRect();
        const double w = (rect.right - rect.left) / 2.0;
        const double h = (rect.bottom - rect.top) / 2.0;
        API_3DWindowInfo info{};
        ASSERT_EQ(ACAPI_View_Get3DWindowSets(&info), NoError);
        // Offsets are ignored while Centred is set, as the window settings test shows, so it is
        // cleared here.
        info.flags &= ~API_3DWindow_Centred;
        info.applyScale = true;
        // Equal horizontal and vertical scales, since unequal ones are refused.
        info.hScale = info.vScale = K / (2.0 * shown);
        // For the front view, r = (1, 0, 0) and centre (0.5, -10, 1) give r · centre = 0.5, so
        // xOffset = w - 0.5 * hScale, which puts x = 0.5 at the middle column.
        info.xOffset = w - info.hScale * Dot(r, view.centre);
        // The vertical offset uses -h and subtracts the centre's up coordinate scaled by vScale.
        info.yOffset = -h - info.vScale * Dot(u, view.centre);
        ASSERT_EQ(ACAPI_View_Change3DWindowSets(&info), NoError) << view.name;

        const vhost::ViewFrame restored = Window().GetViewFrame();
        EXPECT_FALSE(restored.perspective);
        ExpectNear(restored.right, original.right, 1e-9, view.name);
        ExpectNear(restored.up, original.up, 1e-9, view.name);
        ExpectNear(restored.forward, original.forward, 1e-9, view.name);
        EXPECT_NEAR(restored.pixelsPerUnit, original.pixelsPerUnit, 1e-9) << view.name;
        // Only the shift across the view is checked; a shift along the forward axis is allowed
        // because a parallel view's depth is free.
        const Vector3D moved{restored.origin.x - original.origin.x,
                             restored.origin.y - original.origin.y,
                             restored.origin.z - original.origin.z};
        EXPECT_NEAR(Dot(moved, original.right), 0.0, 1e-9) << view.name;
        EXPECT_NEAR(Dot(moved, original.up), 0.0, 1e-9) << view.name;
        EXPECT_EQ(Picture(), before) << view.name;
    }
}

TEST_F(ViewWritesTest, ParallelTranslationsGiveTheViewOrigin) {
    ASSERT_TRUE(Window().SetParallel({3, -4, 5}, {0, 1, -1}, {0, 0, 1}, 10));
    API_3DProjectionInfo proj{};
    ASSERT_EQ(ACAPI_View_Get3DProjectionSets(&proj), NoError);
    // Moving elsewhere first means the origin checked below can only come from the written
    // translations.
    ASSERT_TRUE(Window().SetParallel({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 10));
    // The matrix read back, translations included, puts the whole view back.
    ASSERT_EQ(ACAPI_View_Change3DProjectionSets(&proj), NoError);
    const vhost::ViewFrame frame = Window().GetViewFrame();
    ExpectNear(frame.origin, {3, -4, 5}, 1e-12, "origin");
    // The direction (0, 1, -1) normalised is (0, 0.7071..., -0.7071...).
    const double s = std::sqrt(0.5);
    ExpectNear(frame.forward, {0, s, -s}, 1e-12, "forward");
}

TEST_F(ViewWritesTest, WindowSettingsApplyOnlyWhatTheirFlagsAsk) {
    ASSERT_TRUE(Window().SetParallel({0, -10, 1}, {0, 1, 0}, {0, 0, 1}, 12));
    const std::vector<UInt8> before = Picture();
    API_3DWindowInfo info{};
    ASSERT_EQ(ACAPI_View_Get3DWindowSets(&info), NoError);
    // Half of 160 and the negative of half of 120 while the view is centred.
    EXPECT_EQ(info.xOffset, 80.0);
    EXPECT_EQ(info.yOffset, -60.0);
    EXPECT_EQ(info.flags, API_3DWindow_Centred);
    EXPECT_FALSE(info.applyScale);

    // Written back as read: nothing changes.
    ASSERT_EQ(ACAPI_View_Change3DWindowSets(&info), NoError);
    EXPECT_EQ(Picture(), before);

    // Scales without applyScale and offsets while centred are ignored.
    API_3DWindowInfo ignored = info;
    // The scales are tripled without applyScale, and the offset moved while Centred is still set,
    // so neither write may take effect.
    ignored.hScale = ignored.vScale = info.hScale * 3;
    ignored.xOffset = 500;
    ASSERT_EQ(ACAPI_View_Change3DWindowSets(&ignored), NoError);
    EXPECT_EQ(Picture(), before);

    // Zoomed in twice: the picture changes; the height shown halves.
    API_3DWindowInfo zoomed = info;
    zoomed.applyScale = true;
    zoomed.hScale = zoomed.vScale = info.hScale * 2;
    ASSERT_EQ(ACAPI_View_Change3DWindowSets(&zoomed), NoError);
    // Equal scales doubled, with applyScale set, do take effect.
    EXPECT_NE(Picture(), before);
    API_3DWindowInfo read{};
    ASSERT_EQ(ACAPI_View_Get3DWindowSets(&read), NoError);
    EXPECT_NEAR(read.hScale, info.hScale * 2, 1e-9);

    // Offsets move the view across: 2 units to the right is 2 * scale less offset.
    API_3DWindowInfo shifted = read;
    // Clearing Centred lets the offset move the view.
    shifted.flags = 0;
    // The view at x = 0 moves to x = 2, so the origin goes from (0, -10, 1) to (2, -10, 1). The
    // offset falls by 2 * hScale.
    shifted.xOffset = read.xOffset - 2 * read.hScale;
    ASSERT_EQ(ACAPI_View_Change3DWindowSets(&shifted), NoError);
    ExpectNear(Window().GetViewFrame().origin, {2, -10, 1}, 1e-9, "origin");

    // Refused: nothing changes.
    const vhost::ViewFrame kept = Window().GetViewFrame();
    API_3DWindowInfo bad = read;
    // A NaN offset with Centred cleared, so the offset would otherwise apply.
    bad.flags = 0;
    bad.xOffset = NaN;
    EXPECT_EQ(ACAPI_View_Change3DWindowSets(&bad), APIERR_BADPARS);
    bad = read;
    bad.applyScale = true;
    // Unequal horizontal and vertical scales are refused.
    bad.vScale = bad.hScale * 2;
    EXPECT_EQ(ACAPI_View_Change3DWindowSets(&bad), APIERR_BADPARS);
    bad = read;
    bad.applyScale = true;
    bad.hScale = bad.vScale = 0;
    EXPECT_EQ(ACAPI_View_Change3DWindowSets(&bad), APIERR_BADPARS);
    bad = read;
    // A zero width is refused even though the size is otherwise written for any view.
    bad.hSize = 0;
    EXPECT_EQ(ACAPI_View_Change3DWindowSets(&bad), APIERR_BADPARS);
    // Zero tolerance: after the four refusals the origin is bit-for-bit what it was.
    ExpectNear(Window().GetViewFrame().origin, kept.origin, 0, "origin kept");
    EXPECT_EQ(Window().GetWidth(), 160);

    // The size is written for any view.
    API_3DWindowInfo bigger = read;
    bigger.hSize = 200;
    bigger.vSize = 100;
    ASSERT_EQ(ACAPI_View_Change3DWindowSets(&bigger), NoError);
    EXPECT_EQ(Window().GetWidth(), 200);
    EXPECT_EQ(Window().GetHeight(), 100);
}

// The same camera as the perspective test gives a fixed uncut picture to compare against.
TEST_F(ViewWritesTest, CuttingPlanesWriteReadBackAndCut) {
    ASSERT_TRUE(Window().SetPerspective({0, -12, 3}, {0, 0, 1}, 60.0));
    const std::vector<UInt8> uncut = Picture();
    API_3DCutShapeType above{};
    above.pc = 1;
    // The plane is pa·x + pb·y + pc·z + pd = 0, so 1·z - 1.5 = 0 is z = 1.5.
    above.pd = -1.5;  // cuts away z > 1.5
    API_3DCutShapeType right{};
    right.pa = 2;
    // 2x - 4 = 0 is x = 2; the coefficients need not be normalised.
    right.pd = -4;  // cuts away x > 2
    API_3DCutPlanesInfo info{};
    info.isCutPlanes = true;
    info.nShapes = 2;
    info.shapes = Planes({above, right});
    ASSERT_EQ(ACAPI_View_Change3DCuttingPlanes(&info), NoError);
    // The caller's handle is freed straight after the write, before the read back.
    BMKillHandle(&info.shapes);

    API_3DCutPlanesInfo read{};
    ASSERT_EQ(ACAPI_View_Get3DCuttingPlanes(&read), NoError);
    EXPECT_TRUE(read.isCutPlanes);
    ASSERT_EQ(read.nShapes, 2);
    const auto* entries = reinterpret_cast<const API_3DCutShapeType*>(*read.shapes);
    EXPECT_EQ(entries[0].pc, 1.0);
    EXPECT_EQ(entries[0].pd, -1.5);
    EXPECT_EQ(entries[1].pa, 2.0);
    EXPECT_EQ(entries[1].pd, -4.0);
    BMKillHandle(&read.shapes);
    const std::vector<UInt8> cut = Picture();
    EXPECT_NE(cut, uncut);

    // Switched off with the planes kept: the uncut picture; on again: the cut one.
    API_3DCutPlanesInfo off{};
    off.isCutPlanes = false;
    off.nShapes = 2;
    off.shapes = Planes({above, right});
    ASSERT_EQ(ACAPI_View_Change3DCuttingPlanes(&off), NoError);
    EXPECT_EQ(Picture(), uncut);
    off.isCutPlanes = true;
    ASSERT_EQ(ACAPI_View_Change3DCuttingPlanes(&off), NoError);
    EXPECT_EQ(Picture(), cut);
    BMKillHandle(&off.shapes);

    // On with no planes: nothing is cut.
    API_3DCutPlanesInfo none{};
    none.isCutPlanes = true;
    ASSERT_EQ(ACAPI_View_Change3DCuttingPlanes(&none), NoError);
    EXPECT_EQ(Picture(), uncut);
    // Zero live handles means every handle made by Planes or by the getter in this test was
    // killed.
    EXPECT_EQ(BMGetLiveHandleCount(), 0);
}

TEST_F(ViewWritesTest, RefusedCuttingPlanesChangeNothing) {
    API_3DCutShapeType good{};
    good.pc = 1;
    // pa, pb and pc are all zero.
    API_3DCutShapeType flat{};  // no normal
    flat.pd = 1;
    API_3DCutShapeType nan{};
    nan.pa = NaN;
    nan.pc = 1;
    API_3DCutPlanesInfo before{};
    before.isCutPlanes = true;
    before.nShapes = 1;
    before.shapes = Planes({good});
    // One plane is installed and switched on, so each refusal can be checked against it.
    ASSERT_EQ(ACAPI_View_Change3DCuttingPlanes(&before), NoError);

    struct Case {
        const char* name;
        Int16 count;
        std::vector<API_3DCutShapeType> planes;  // empty: no handle
    };
    const Case cases[] = {
        {"count without a handle", 1, {}}, {"count above the handle", 3, {good, good}},
        {"negative count", -1, {good}},    {"plane without a normal", 2, {good, flat}},
        {"NaN coefficient", 1, {nan}},
    };
    for (const Case& c : cases) {
        API_3DCutPlanesInfo info{};
        info.isCutPlanes = false;
        info.nShapes = c.count;
        info.shapes = c.planes.empty() ? nullptr : Planes(c.planes);
        EXPECT_EQ(ACAPI_View_Change3DCuttingPlanes(&info), APIERR_BADPARS) << c.name;
        BMKillHandle(&info.shapes);
        EXPECT_TRUE(Window().GetCutPlanesOn()) << c.name;
        ASSERT_EQ(Window().GetCutPlanes().size(), 1u) << c.name;
    }
    BMKillHandle(&before.shapes);
}

TEST_F(ViewWritesTest, WindowDatabaseAndStorySwitches) {
    // Three stories, numbered 0 to 2 at elevations 0, 3 and 6.
    ASSERT_TRUE(Project().GetSettings().SetStories(
        {{0, 0.0, "Ground"}, {1, 3.0, "First"}, {2, 6.0, "Second"}}));
    vhost::ClearRecorded(vhost::channel::View);

    API_WindowInfo plan{};
    plan.typeID = APIWind_FloorPlanID;
    // For a floor plan the index selects the story, so this activates story 2.
    plan.index = 2;
    ASSERT_EQ(ACAPI_Window_ChangeWindow(&plan), NoError);
    EXPECT_EQ(Project().GetFrontWindow().kind, APIWind_FloorPlanID);
    EXPECT_EQ(Project().GetSettings().GetActiveStory(), 2);

    API_WindowInfo model{};
    model.typeID = APIWind_3DModelID;
    ASSERT_EQ(ACAPI_Window_ChangeWindow(&model), NoError);
    EXPECT_EQ(Project().GetFrontWindow().kind, APIWind_3DModelID);

    API_DatabaseInfo database{};
    database.typeID = APIWind_FloorPlanID;
    // Selecting the floor plan database with index 1 also makes story 1 active.
    database.index = 1;
    ASSERT_EQ(ACAPI_Database_ChangeCurrentDatabase(&database), NoError);
    API_DatabaseInfo current{};
    ASSERT_EQ(ACAPI_Database_GetCurrentDatabase(&current), NoError);
    EXPECT_EQ(current.typeID, APIWind_FloorPlanID);
    EXPECT_EQ(Project().GetSettings().GetActiveStory(), 1);

    API_StoryCmdType go{};
    go.action = APIStory_GoTo;
    go.index = 0;
    ASSERT_EQ(ACAPI_ProjectSetting_ChangeStorySettings(&go), NoError);
    EXPECT_EQ(Project().GetSettings().GetActiveStory(), 0);

    // Unknown stories, story actions and views.
    plan.index = 7;
    EXPECT_EQ(ACAPI_Window_ChangeWindow(&plan), APIERR_BADINDEX);
    database.index = -3;
    EXPECT_EQ(ACAPI_Database_ChangeCurrentDatabase(&database), APIERR_BADINDEX);
    // Index 3 is one past the last story.
    go.index = 3;
    EXPECT_EQ(ACAPI_ProjectSetting_ChangeStorySettings(&go), APIERR_BADINDEX);
    // The index is valid and only the action is unknown, so the code is BADPARS rather than
    // BADINDEX.
    go.action = 5;
    go.index = 1;
    EXPECT_EQ(ACAPI_ProjectSetting_ChangeStorySettings(&go), APIERR_BADPARS);
    API_WindowInfo section{};
    section.typeID = APIWind_SectionID;
    EXPECT_EQ(ACAPI_Window_ChangeWindow(&section), APIERR_BADWINDOW);
    // None of the refused calls moved the active story.
    EXPECT_EQ(Project().GetSettings().GetActiveStory(), 0);
    // Changing the database leaves the front window as it was.
    EXPECT_EQ(Project().GetFrontWindow().kind, APIWind_3DModelID);

    // A layout's view by its navigator item.
    const GS::Guid layout =
        Project().AddNavigatorItem(API_LayoutMap, GS::Guid(), API_LayoutNavItem, "Sheet 1");
    API_WindowInfo sheet{};
    sheet.typeID = APIWind_LayoutID;
    // The window is chosen by the navigator item's guid, converted to the API's form.
    sheet.viewGuid = GSGuid2APIGuid(layout);
    ASSERT_EQ(ACAPI_Window_ChangeWindow(&sheet), NoError);
    EXPECT_EQ(Project().GetFrontWindow().view, layout);

    ASSERT_EQ(ACAPI_View_Rebuild(), NoError);
    ASSERT_EQ(ACAPI_View_Redraw(), NoError);
    ASSERT_EQ(ACAPI_Database_RebuildDatabase(), NoError);
    // Events appear in call order; refused calls add none, and the layout is named by its item's
    // title.
    EXPECT_EQ(vhost::Recorded(vhost::channel::View),
              (std::vector<std::string>{"window: floor plan, story 2", "window: 3D", "database: 1",
                                        "story: 0", "window: Sheet 1", "rebuild", "redraw",
                                        "redraw database"}));
}

TEST_F(ViewWritesTest, InjectedFailuresChangeNothing) {
    const std::vector<UInt8> before = Picture();
    API_3DProjectionInfo proj{};
    ASSERT_EQ(ACAPI_View_Get3DProjectionSets(&proj), NoError);
    // A cone of 20 would change the picture if the write took effect.
    proj.persp.viewCone = 20;
    vhost::InjectFailure("ACAPI_View_Change3DProjectionSets", -7, 1);
    EXPECT_EQ(ACAPI_View_Change3DProjectionSets(&proj), -7);
    API_3DWindowInfo info{};
    ASSERT_EQ(ACAPI_View_Get3DWindowSets(&info), NoError);
    // A width of 20 would show in the window if applied.
    info.hSize = 20;
    vhost::InjectFailure("ACAPI_View_Change3DWindowSets", -8, 1);
    EXPECT_EQ(ACAPI_View_Change3DWindowSets(&info), -8);
    API_3DCutPlanesInfo cut{};
    cut.isCutPlanes = true;
    vhost::InjectFailure("ACAPI_View_Change3DCuttingPlanes", -9, 1);
    EXPECT_EQ(ACAPI_View_Change3DCuttingPlanes(&cut), -9);
    API_WindowInfo window{};
    vhost::InjectFailure("ACAPI_Window_ChangeWindow", -10, 1);
    EXPECT_EQ(ACAPI_Window_ChangeWindow(&window), -10);
    // Each injected code came back and nothing was applied: same picture, planes off, 3D window
    // still in front.
    EXPECT_EQ(Picture(), before);
    EXPECT_FALSE(Window().GetCutPlanesOn());
    EXPECT_EQ(Project().GetFrontWindow().kind, APIWind_3DModelID);
}

}  // namespace
