// A viewpoint restored into the stand-in host: restore(capture(view)) gives the view back within
// 1e-6 (perspective and parallel, with and without a geo-location, rolled, vertical, with and
// without cutting planes), the cases of the restore worked by hand, the floor-plan branch, the
// selection by IFC GlobalId, and the viewpoints of the stand-in cloud's fixtures.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "Capture/ViewpointService.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/HostLog.hpp"
#include "Json/Serialization.hpp"
#include "Models/IssueRecords.hpp"
#include "ViewpointTestSupport.hpp"

namespace vessik::viewpointstest {
namespace {

using pellaro::models::ClippingPlane;
using pellaro::models::Viewpoint;
using pellaro::models::Xyz;

// The one tolerance for the whole file: each vector component, each normalised plane offset and
// each roll must lie within it, and zooms use it scaled by their size (see SameView and the
// parallel round trip).
constexpr double kRoundTrip = 1e-6;
constexpr double kZoom = 1023.622047244082;

// Converts a host coordinate to the Vector3 that Close and the failure messages work with.
Vector3 V(const Coord3D& c) {
    return {c.x, c.y, c.z};
}

::testing::AssertionResult Close(const Vector3& actual, const Vector3& expected) {
    // The test is per component, not a Euclidean distance. For example, an error of 1e-6 on each
    // axis passes although the distance is about 1.7e-6.
    if (std::abs(actual.x - expected.x) <= kRoundTrip &&
        std::abs(actual.y - expected.y) <= kRoundTrip &&
        std::abs(actual.z - expected.z) <= kRoundTrip)
        return ::testing::AssertionSuccess();
    // Both vectors are printed so that a failing case inside the nested loops shows its numbers
    // next to its SCOPED_TRACE.
    return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(actual)
                                         << ", expected " << ::testing::PrintToString(expected);
}

// The plane with a unit normal, so planes that differ only by a factor compare equal.
Geometry::PlaneEq Normalised(const Geometry::PlaneEq& plane) {
    // The sign of the normal is kept. For example, {0,0,1,-5} and {0,0,2,-10} both become
    // {0,0,1,-5}, but {0,0,-1,5} stays a different plane.
    const double length =
        std::sqrt(plane.pa * plane.pa + plane.pb * plane.pb + plane.pc * plane.pc);
    return {plane.pa / length, plane.pb / length, plane.pc / length, plane.pd / length};
}

::testing::AssertionResult SamePlanes(const std::vector<Geometry::PlaneEq>& actual,
                                      const std::vector<Geometry::PlaneEq>& expected) {
    // A different count fails before any plane is looked at. The planes are then compared in
    // order, so the same planes in another order do not match.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << actual.size() << " planes, expected " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const auto a = Normalised(actual[i]);
        const auto e = Normalised(expected[i]);
        // The normals go through Close; the offset, which Close cannot take, is checked against
        // the same tolerance by hand.
        if (!Close({a.pa, a.pb, a.pc}, {e.pa, e.pb, e.pc}) || std::abs(a.pd - e.pd) > kRoundTrip)
            return ::testing::AssertionFailure()
                   << "plane " << i << ": (" << a.pa << ", " << a.pb << ", " << a.pc << ", " << a.pd
                   << "), expected (" << e.pa << ", " << e.pb << ", " << e.pc << ", " << e.pd
                   << ")";
    }
    return ::testing::AssertionSuccess();
}

// The whole of what the 3D window shows: where it looks from, along which axes, how big.
::testing::AssertionResult SameView(const vhost::ViewFrame& actual,
                                    const vhost::ViewFrame& expected) {
    // The projection kind is compared first, because the axes of a perspective and of a parallel
    // view cannot be meaningfully compared with each other.
    if (actual.perspective != expected.perspective)
        return ::testing::AssertionFailure()
               << (actual.perspective ? "perspective" : "parallel") << ", expected otherwise";
    // Each entry pairs a label with the actual and expected axis, so a failure names which of the
    // four went wrong.
    for (const auto& [what, a, e] :
         {std::tuple{"origin", V(actual.origin), V(expected.origin)},
          std::tuple{"right", V(actual.right), V(expected.right)},
          std::tuple{"up", V(actual.up), V(expected.up)},
          std::tuple{"forward", V(actual.forward), V(expected.forward)}}) {
        // The label is streamed onto the failing AssertionResult itself, so the message keeps
        // Close's numbers.
        if (auto close = Close(a, e); !close) return close << " (" << what << ")";
    }
    // The tolerance here is relative above 1 and absolute below it. For example, an expected 1000
    // pixels per unit allows 1e-3, while an expected 0.5 allows 1e-6.
    if (std::abs(actual.pixelsPerUnit - expected.pixelsPerUnit) >
        kRoundTrip * std::max(1.0, expected.pixelsPerUnit))
        return ::testing::AssertionFailure() << "pixels per unit " << actual.pixelsPerUnit
                                             << ", expected " << expected.pixelsPerUnit;
    return ::testing::AssertionSuccess();
}

// The three geo-locations every round trip runs under: none (north pi/2 at the origin), the one
// of the hand-worked tables, and an odd one.
struct Geo {
    // Label used in the SCOPED_TRACE of each round trip.
    const char* what;
    // The north angle passed to UseGeoLocation, in radians.
    double north;
    // The survey point passed to UseGeoLocation together with the north angle.
    Coord3D survey;
};
// Every round-trip test runs each of its views once under each of these three entries.
const Geo kGeos[] = {
    {"no geo-location", kPi / 2, {0, 0, 0}},
    {"north 0, survey (10, 20, 3)", 0.0, {10, 20, 3}},
    {"north 0.7, survey (-150.5, 310.25, -7.5)", 0.7, {-150.5, 310.25, -7.5}},
};

// Fixture for the restore tests. Window and the helpers below all act on the project that the
// inherited fixture's Project() returns.
class ViewpointRestoreTest : public ViewpointHostTest {
protected:
    // Returns the 3D window by reference, so settings made through it stay on the project for the
    // rest of the test.
    vhost::Window3D& Window() { return Project().Get3DWindow(); }

    // The current view captured and kept as the service keeps it: through its JSON text, the
    // view state under the key the service answers with.
    Viewpoint CaptureAsService() {
        // Captures whatever the 3D window and the selection show at the moment of the call, so
        // call it only after the view is set up.
        const auto captured = ViewpointService::CaptureViewpoint();
        std::string json = Mirlec::Json::Serialize(*captured, true).ToUtf8();
        // Only the first occurrence is renamed. If the key is missing, the text is deserialised
        // unchanged and the view state stays whatever the model's default is.
        const std::string from = "\"ViewpointViewState\":";
        if (const auto at = json.find(from); at != std::string::npos)
            json.replace(at, from.size(), "\"ViewState\":");
        // The result is a fresh Viewpoint built from the edited text, so nothing is shared with
        // the captured object.
        return Mirlec::Json::Deserialize<Viewpoint>(json.c_str());
    }

    // Somewhere else entirely: another perspective, other cutting planes.
    void MoveAway() {
        // Eye, target, cone 75 and roll 10 differ from every test view, so a restore that did
        // nothing would fail SameView. The ASSERT here only leaves this helper, not the test that
        // calls it.
        ASSERT_TRUE(Window().SetPerspective({-20, -25, 15}, {3, 1, 0}, 75, 10));
        // Two planes, switched on, that match none of kPlaneSets. This way a missing plane restore
        // shows up even for the empty set.
        Window().SetCutPlanes(true, {{1, 0, 0, -1}, {0, 1, 1, 4}});
    }

    // Each call adds a new 1×1×1 wall at the origin. An empty globalId is passed through as is,
    // which leaves the GlobalId to the host.
    GS::Guid AddWall(const GS::UniString& globalId = {}) {
        vhost::ElementSpec spec;
        spec.type = API_WallID;
        spec.box = API_Box3D{0, 0, 0, 1, 1, 1};
        spec.ifcGlobalId = globalId;
        return Project().AddElement(spec);
    }

    // Builds a clipping plane from a point and a normal. The restore turns it into a plane
    // equation with d = -normal·point; for example, point (0,0,5) with normal (0,0,1) gives
    // {0,0,1,-5}.
    static ClippingPlane Plane(Vector3 location, Vector3 direction) {
        ClippingPlane plane;
        plane.Location.Set(Xyz(location));
        plane.Direction.Set(Xyz(direction));
        return plane;
    }
};

// No planes, one horizontal cut, and three planes with non-unit normals. For example, {0,3,4,-72}
// normalises to {0,0.6,0.8,-14.4}, since its normal has length 5.
const std::vector<std::vector<Geometry::PlaneEq>> kPlaneSets = {
    {},
    {{0, 0, 1, -5}},
    {{1, 1, 0, -2}, {0, 3, 4, -72}, {-1, 2, -3, 0.5}},
};

// ---- Round trips

TEST_F(ViewpointRestoreTest, PerspectiveViewsComeBack) {
    // The camera calls below act on the 3D model window, so it is brought to the front first.
    Project().SetFrontWindow(APIWind_3DModelID);
    // Each row gives an eye, a target, a view cone in whole degrees, a roll in degrees, and
    // whether the view looks straight up or down.
    const struct {
        const char* what;
        Coord3D eye, target;
        double cone, roll;
        bool vertical;
    } views[] = {
        {"level", {12, 20, 5}, {12, 30, 5}, 60, 0, false},
        {"rolled +30", {12, 20, 5}, {12, 30, 5}, 60, 30, false},
        {"rolled -30", {12, 20, 5}, {12, 30, 5}, 45, -30, false},
        {"sloped, rolled -135", {1, -4, 2}, {-3, 7, 9}, 35, -135, false},
        {"looking down a slope", {40, -25, 30}, {0, 0, 0}, 90, 12.5, false},
        {"straight down", {12, 20, 50}, {12, 20, 0}, 60, 0, true},
        {"straight down, rolled", {12, 20, 50}, {12, 20, 0}, 60, 90, true},
        {"straight up, rolled -20", {0, 0, 0}, {0, 0, 10}, 50, -20, true},
    };
    // 3 geo-locations × 8 views × 3 plane sets make 72 captures and restores, all within one test.
    for (const Geo& geo : kGeos) {
        for (const auto& view : views) {
            for (const auto& planes : kPlaneSets) {
                // Without this trace, a failure could not be told apart from the other 71 runs.
                SCOPED_TRACE(::testing::Message() << view.what << ", " << geo.what << ", "
                                                  << planes.size() << " planes");
                // The geo-location is set before the view, so the capture converts under the same
                // north and survey point that the restore will use.
                UseGeoLocation(geo.north, geo.survey);
                // A vertical view keeps the azimuth of the view before it.
                ASSERT_TRUE(Window().SetPerspective({0, 0, 0}, {-1, 2, 0}, 60));
                ASSERT_TRUE(Window().SetPerspective(view.eye, view.target, view.cone, view.roll));
                // An empty plane set switches the cutting planes off, so the empty case also
                // covers capturing with the planes off.
                Window().SetCutPlanes(!planes.empty(), planes);
                // The frame is taken after the planes are set, so it is exactly what the capture
                // sees.
                const vhost::ViewFrame before = Window().GetViewFrame();
                // The capture goes through the JSON text, so the restore gets only what survives
                // serialisation.
                const Viewpoint viewpoint = CaptureAsService();

                MoveAway();
                // Returns true even when parts of the restore are skipped, as the case tests below
                // show.
                EXPECT_TRUE(ViewpointService::ApplyViewpoint(viewpoint));

                EXPECT_TRUE(SameView(Window().GetViewFrame(), before));
                const API_PerspPars persp = Window().GetProjection().persp;
                // The projection keeps the horizontal position and the height apart, so they are
                // put back together as one point before comparing.
                EXPECT_TRUE(Close({persp.pos.x, persp.pos.y, persp.cameraZ}, V(view.eye)));
                EXPECT_TRUE(Close({persp.target.x, persp.target.y, persp.targetZ}, V(view.target)));
                // Compared exactly: the table holds whole degrees, and the restore rounds the cone
                // to a whole degree, as the view-cone test shows.
                EXPECT_EQ(persp.viewCone, view.cone);
                // A vertical view's roll is not compared by itself; its frame has already been
                // checked by SameView above.
                if (!view.vertical) {
                    EXPECT_NEAR(persp.rollAngle, view.roll, kRoundTrip);
                }
                EXPECT_TRUE(SamePlanes(Window().ActiveCutPlanes(), planes));
            }
        }
    }
}

// The parallel counterpart of the perspective round trip: 3 × 7 × 3 = 63 runs.
TEST_F(ViewpointRestoreTest, ParallelViewsComeBack) {
    Project().SetFrontWindow(APIWind_3DModelID);
    const struct {
        const char* what;
        Coord3D centre;
        // The table mixes unit and non-unit vectors. Some up vectors are not perpendicular to the
        // direction, for example the isometric one (0,0,1) against (-1,-1,-1).
        Vector3D direction, up;
        double height;
    } views[] = {
        {"from above", {12, 20, 5}, {0, 0, -1}, {0, 1, 0}, 20},
        {"from above, turned", {12, 20, 5}, {0, 0, -1}, {1, 1, 0}, 20},
        {"from below", {0, 0, -4}, {0, 0, 1}, {1, 0, 0}, 3},
        {"looking north", {12, 20, 5}, {0, 1, 0}, {0, 0, 1}, 10},
        {"looking north, rolled", {12, 20, 5}, {0, 1, 0}, {1, 0, 1}, 10},
        {"isometric", {-3, 8, 1}, {-1, -1, -1}, {0, 0, 1}, 25.6},
        {"far from the origin", {2500, -1800, 40}, {0.3, 0.9, -0.2}, {0, 0, 1}, 150},
    };
    for (const Geo& geo : kGeos) {
        for (const auto& view : views) {
            for (const auto& planes : kPlaneSets) {
                SCOPED_TRACE(::testing::Message() << view.what << ", " << geo.what << ", "
                                                  << planes.size() << " planes");
                UseGeoLocation(geo.north, geo.survey);
                ASSERT_TRUE(
                    Window().SetParallel(view.centre, view.direction, view.up, view.height));
                Window().SetCutPlanes(!planes.empty(), planes);
                const vhost::ViewFrame before = Window().GetViewFrame();
                // The zoom is read apart from the frame, so that it can be compared with a
                // tolerance scaled to its own size.
                const double scale = Window().GetWindowInfo().hScale;
                const Viewpoint viewpoint = CaptureAsService();

                MoveAway();
                EXPECT_TRUE(ViewpointService::ApplyViewpoint(viewpoint));

                EXPECT_TRUE(SameView(Window().GetViewFrame(), before));
                // Relative tolerance: a zoom of 500 may differ by 5e-4.
                EXPECT_NEAR(Window().GetWindowInfo().hScale, scale, kRoundTrip * scale);
                EXPECT_TRUE(SamePlanes(Window().ActiveCutPlanes(), planes));
                // Captured again, the viewpoint is the same.
                const auto again = CaptureAsService().OrthogonalCamera.Get();
                const auto& first = viewpoint.OrthogonalCamera.Get();
                EXPECT_TRUE(Close(ToVector(again.CameraPosition.Get()),
                                  ToVector(first.CameraPosition.Get())));
                // The scale comes back through a capture, a restore and a second capture, and
                // still lies within the absolute tolerance.
                EXPECT_NEAR(again.ViewToWorldScale.Get(), first.ViewToWorldScale.Get(), kRoundTrip);
            }
        }
    }
}

// ---- The restore, case by case

TEST_F(ViewpointRestoreTest, OnlyAThreeDViewTypeAppliesACamera) {
    // One viewpoint is captured with a camera, a selected wall and one cutting plane. Only its
    // view type changes from case to case.
    Project().SetFrontWindow(APIWind_3DModelID);
    ASSERT_TRUE(Window().SetPerspective({12, 20, 5}, {12, 30, 5}, 60));
    const GS::Guid wall = AddWall();
    Project().AddToSelection({wall});
    Window().SetCutPlanes(true, {{0, 0, 1, -5}});
    Viewpoint viewpoint = CaptureAsService();
    Project().ClearSelection();

    // Of these four, none makes the restore move the camera: an absent type, two other letter
    // cases of the 3D type, and another type.
    for (const char* viewType : {"", "threed", "THREED", "TwoD"}) {
        SCOPED_TRACE(viewType);
        MoveAway();
        // The empty entry stands for no view type at all, so the field is reset rather than set.
        if (*viewType == '\0')
            viewpoint.ViewType.Reset();
        else
            viewpoint.ViewType.Set(viewType);
        // The view after MoveAway is the expected result, since the camera must stay where it is.
        const vhost::ViewFrame moved = Window().GetViewFrame();
        EXPECT_TRUE(ViewpointService::ApplyViewpoint(viewpoint));
        // MoveAway has changed the cutting planes and the loop never clears the selection, so the
        // checks below show that these parts were applied again.
        EXPECT_TRUE(SameView(Window().GetViewFrame(), moved));
        // Selection and cutting planes still are restored.
        EXPECT_EQ(Project().Selection(), std::vector<GS::Guid>{wall});
        EXPECT_TRUE(SamePlanes(Window().ActiveCutPlanes(), {{0, 0, 1, -5}}));
    }
}

// A section box in the view state stops the clipping planes from being applied, while the
// selection still is.
TEST_F(ViewpointRestoreTest, ASectionBoxRestoresTheSelectionButNotTheCuttingPlanes) {
    const GS::Guid wall = AddWall();
    Project().AddToSelection({wall});
    Window().SetCutPlanes(true, {{0, 0, 1, -5}});
    Viewpoint viewpoint = CaptureAsService();
    auto viewState = viewpoint.ViewState.Get();
    // A default-constructed section box is enough; its contents are never looked at here.
    viewState.SectionBox.Set(pellaro::models::SectionBox());
    viewpoint.ViewState.Set(viewState);

    Project().ClearSelection();
    // This plane differs from the captured one, so keeping the window's plane can be told apart
    // from restoring the captured one.
    Window().SetCutPlanes(true, {{1, 0, 0, -1}});
    EXPECT_TRUE(ViewpointService::ApplyViewpoint(viewpoint));
    EXPECT_EQ(Project().Selection(), std::vector<GS::Guid>{wall});
    EXPECT_TRUE(SamePlanes(Window().ActiveCutPlanes(), {{1, 0, 0, -1}}));
}

// A capture with the planes off records the mode "None" and no planes. On restore, the planes come
// out switched on with an empty list, not switched off.
TEST_F(ViewpointRestoreTest, NoClippingPlanesSwitchesTheCuttingPlanesOnWithNone) {
    Project().SetFrontWindow(APIWind_3DModelID);
    Window().SetCutPlanes(false, {});
    Viewpoint viewpoint = CaptureAsService();
    EXPECT_EQ(viewpoint.ViewState.Get().ClipMode.Get().ToUtf8(), "None");
    Window().SetCutPlanes(true, {{1, 0, 0, -1}});
    EXPECT_TRUE(ViewpointService::ApplyViewpoint(viewpoint));
    EXPECT_TRUE(Window().GetCutPlanesOn());
    EXPECT_TRUE(Window().GetCutPlanes().empty());
}

TEST_F(ViewpointRestoreTest, AnEmptySelectionListLeavesTheSelection) {
    const GS::Guid wall = AddWall();
    const Viewpoint viewpoint = CaptureAsService();  // nothing selected
    Project().AddToSelection({wall});
    EXPECT_TRUE(ViewpointService::ApplyViewpoint(viewpoint));
    EXPECT_EQ(Project().Selection(), std::vector<GS::Guid>{wall});
}

// Both viewpoints are captured first; afterwards, only their perspective cameras are applied, one
// at a time.
TEST_F(ViewpointRestoreTest, TheRollComesBackAsCapturedAlsoWhenItIsZero) {
    Project().SetFrontWindow(APIWind_3DModelID);
    ASSERT_TRUE(Window().SetPerspective({12, 20, 5}, {12, 30, 5}, 60, 0));
    const Viewpoint level = CaptureAsService();
    ASSERT_TRUE(Window().SetPerspective({12, 20, 5}, {12, 30, 5}, 60, -30));
    const Viewpoint rolled = CaptureAsService();

    // The up vector of a level camera is (d x z) x d exactly: the roll is 0, not the window's.
    ASSERT_TRUE(Window().SetPerspective({12, 20, 5}, {12, 30, 5}, 60, 30));
    // The window is rolled by 30 at this point, so keeping the window's roll would show up as 30
    // rather than 0.
    ViewpointService::ApplyPerspectiveCamera(level.PerspectiveCamera.Get());
    EXPECT_EQ(Window().GetProjection().persp.rollAngle, 0.0);
    ViewpointService::ApplyPerspectiveCamera(rolled.PerspectiveCamera.Get());
    // Compared exactly: a roll of -30 goes through capture and restore without any drift.
    EXPECT_EQ(Window().GetProjection().persp.rollAngle, -30.0);
}

// The field of view is in radians. It is rounded to the nearest whole degree: 1 rad is 57.30° and
// gives 57, and 60° minus 1e-12 rounds up to 60 rather than truncating to 59. NaN, 1e300 and 180°
// are refused, and the window's 75 is kept.
TEST_F(ViewpointRestoreTest, TheViewConeIsTheNearestWholeDegreeAndABadOneKeepsTheWindows) {
    Project().SetFrontWindow(APIWind_3DModelID);
    const struct {
        const char* what;
        double fieldOfView;
        double cone;
    } cases[] = {
        {"1 radian", 1.0, 57},
        {"60 degrees", 1.0471975511965976, 60},
        {"60 degrees, a little under", 1.0471975511965976 - 1e-12, 60},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 75},
        {"huge", 1e300, 75},
        {"180 degrees", kPi, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a cone of 75, so a refused field of view shows up as 75.
        ASSERT_TRUE(Window().SetPerspective({0, 0, 0}, {1, 0, 0}, 75));
        // The direction (0,10,0) is not a unit vector, and the camera is applied even so.
        pellaro::models::PerspectiveCamera camera;
        camera.CameraPosition.Set(Xyz(12, 20, 5));
        camera.CameraDirection.Set(Xyz(0, 10, 0));
        camera.CameraUpVector.Set(Xyz(0, 0, 1));
        camera.FieldOfView.Set(c.fieldOfView);
        ViewpointService::ApplyPerspectiveCamera(camera);
        const API_PerspPars persp = Window().GetProjection().persp;
        EXPECT_EQ(persp.viewCone, c.cone);
        // The rest of the camera is applied.
        EXPECT_TRUE(Close({persp.pos.x, persp.pos.y, persp.cameraZ}, {12, 20, 5}));
    }
}

// Each of the three cameras below is rejected at a different stage, and each time the window must
// keep its frame.
TEST_F(ViewpointRestoreTest, ACameraTheWindowRefusesLeavesTheViewAsItWas) {
    Project().SetFrontWindow(APIWind_3DModelID);
    ASSERT_TRUE(Window().SetPerspective({0, 0, 0}, {1, 0, 0}, 75, 5));
    const vhost::ViewFrame before = Window().GetViewFrame();
    // Only the position is set, so there is no direction to aim the camera with.
    pellaro::models::PerspectiveCamera onItsTarget;  // no direction: eye and target coincide
    onItsTarget.CameraPosition.Set(Xyz(1, 2, 3));
    ViewpointService::ApplyPerspectiveCamera(onItsTarget);
    // The projection kind is unchanged as well, not just the axes.
    EXPECT_TRUE(Window().IsPerspective());
    EXPECT_TRUE(SameView(Window().GetViewFrame(), before));

    ASSERT_TRUE(Window().SetParallel({1, 2, 3}, {0, 1, 0}, {0, 0, 1}, 10));
    const vhost::ViewFrame parallel = Window().GetViewFrame();
    pellaro::models::OrthogonalCamera upAlongDirection;
    upAlongDirection.CameraDirection.Set(Xyz(0, 1, 0));
    // An up vector parallel to the direction gives no right axis, so no frame can be built.
    upAlongDirection.CameraUpVector.Set(Xyz(0, 2, 0));
    ViewpointService::ApplyOrthogonalCamera(upAlongDirection);
    EXPECT_TRUE(SameView(Window().GetViewFrame(), parallel));

    // A projection the host refuses: neither the placement nor the zoom change.
    pellaro::models::OrthogonalCamera fromAbove;
    fromAbove.CameraPosition.Set(Xyz(40, 50, 60));
    fromAbove.CameraDirection.Set(Xyz(0, 0, -1));
    fromAbove.CameraUpVector.Set(Xyz(0, 1, 0));
    fromAbove.ViewToWorldScale.Set(3.0);
    // The failure is injected into the projection call, after the camera itself would be valid.
    // The following check then shows that no partial change, such as the zoom alone, is left
    // behind.
    vhost::InjectFailure("ACAPI_View_Change3DProjectionSets", APIERR_GENERAL);
    ViewpointService::ApplyOrthogonalCamera(fromAbove);
    EXPECT_TRUE(SameView(Window().GetViewFrame(), parallel));
}

TEST_F(ViewpointRestoreTest, AnOrthogonalCameraTakesHeightWhenTheScaleIsZero) {
    Project().SetFrontWindow(APIWind_3DModelID);
    pellaro::models::OrthogonalCamera camera;
    camera.CameraPosition.Set(Xyz(0, 0, 0));
    camera.CameraDirection.Set(Xyz(0, 1, 0));
    camera.CameraUpVector.Set(Xyz(0, 0, 1));
    // Only a zero scale makes the code fall back to Height. This case tests exactly that fallback.
    camera.ViewToWorldScale.Set(0.0);
    camera.Height.Set(2.0);
    ViewpointService::ApplyOrthogonalCamera(camera);
    EXPECT_FALSE(Window().IsPerspective());
    EXPECT_NEAR(Window().GetWindowInfo().hScale, kZoom / 4, 1e-9);

    // Neither: the zoom stays.
    camera.Height.Set(0.0);
    // Scale 0 and Height 0: the projection still turns parallel, but the zoom of the call before
    // is kept.
    ViewpointService::ApplyOrthogonalCamera(camera);
    EXPECT_NEAR(Window().GetWindowInfo().hScale, kZoom / 4, 1e-9);
}

// A viewpoint holding both cameras ends up with the orthogonal one. Its origin (12,20,5) comes
// from the captured parallel view, not from the perspective camera at the origin.
TEST_F(ViewpointRestoreTest, ABothCamerasViewpointEndsInParallelProjection) {
    Project().SetFrontWindow(APIWind_3DModelID);
    ASSERT_TRUE(Window().SetParallel({12, 20, 5}, {0, 1, 0}, {0, 0, 1}, 10));
    Viewpoint viewpoint = CaptureAsService();
    pellaro::models::PerspectiveCamera perspective;
    perspective.CameraPosition.Set(Xyz(0, 0, 0));
    perspective.CameraDirection.Set(Xyz(1, 0, 0));
    perspective.CameraUpVector.Set(Xyz(0, 0, 1));
    perspective.FieldOfView.Set(1.0);
    viewpoint.PerspectiveCamera.Set(perspective);
    MoveAway();
    EXPECT_TRUE(ViewpointService::ApplyViewpoint(viewpoint));
    EXPECT_FALSE(Window().IsPerspective());
    EXPECT_TRUE(Close(V(Window().GetViewFrame().origin), {12, 20, 5}));
}

// ---- Cutting planes

TEST_F(ViewpointRestoreTest, PlanesWithoutANormalOrWithNumbersOutOfRangeAreLeftOut) {
    // The four planes are one good plane, one with a zero normal, one whose offset overflows, and
    // one more good plane. Only the first and last are expected back, in their original order.
    GS::Array<ClippingPlane> planes;
    planes.Push(Plane({0, 0, 5}, {0, 0, 1}));
    planes.Push(Plane({0, 0, 5}, {0, 0, 0}));
    // 3e308, the sum of the three products, is beyond the largest double, so the plane's offset
    // cannot be represented.
    planes.Push(Plane({1e308, 1e308, 1e308}, {1, 1, 1}));
    planes.Push(Plane({2, 0, 0}, {1, 0, 0}));
    // Comparing the live handle count before and after checks that every handle the restore
    // allocated was also released.
    const Int64 handles = BMGetLiveHandleCount();
    ViewpointService::ApplyClippingPlanes(planes);
    EXPECT_EQ(BMGetLiveHandleCount(), handles);
    // Plane({2,0,0},{1,0,0}) gives d = -2, so the result is {1,0,0,-2}.
    EXPECT_TRUE(SamePlanes(Window().ActiveCutPlanes(), {{0, 0, 1, -5}, {1, 0, 0, -2}}));
}

TEST_F(ViewpointRestoreTest, UnreadableSettingsOrNoMemoryForThePlanesChangeNothing) {
    GS::Array<ClippingPlane> planes;
    // One valid plane: only the injected failure can keep it from being applied.
    planes.Push(Plane({0, 0, 5}, {0, 0, 1}));
    const struct {
        const char* failing;
        bool on;  // the window's cutting planes before
        std::vector<Geometry::PlaneEq> before;
    } cases[] = {
        {"ACAPI_View_Get3DCuttingPlanes", true, {{1, 0, 0, -1}}},
        // No planes before, so reading the settings takes no memory: the allocation that fails
        // is the one for the new planes.
        {"BMAllocateHandle", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        // The window state is set before the failure is injected, so setting it up does not use up
        // the failure.
        Window().SetCutPlanes(c.on, c.before);
        vhost::InjectFailure(c.failing, APIERR_GENERAL);
        const Int64 handles = BMGetLiveHandleCount();
        ViewpointService::ApplyClippingPlanes(planes);
        // The handle count is unchanged even when the allocation of the new planes is the step
        // that fails.
        EXPECT_EQ(BMGetLiveHandleCount(), handles);
        EXPECT_EQ(Window().GetCutPlanesOn(), c.on);
        EXPECT_TRUE(SamePlanes(Window().GetCutPlanes(), c.before));
        // Not even asked: the host records a request it refuses.
        EXPECT_TRUE(vhost::Recorded(vhost::channel::Debug).empty());
        // The injected failure is cleared so it cannot reach the next case or later tests.
        vhost::ClearInjectedFailures();
    }
}

TEST_F(ViewpointRestoreTest, MorePlanesThanTheCountHoldsNeverOverrunTheirMemory) {
    // More than a 16-bit count holds: one bounded count sizes the record, the memory and the
    // loop. The host takes no more than it can keep, so the planes stay as they were, and the
    // count it was handed is the largest the record holds (a wrapped count would be negative,
    // or a few planes that were never asked for).
    for (const int count : {40000, 65536 + 3}) {
        SCOPED_TRACE(count);
        // The channel is cleared at the start of each case, so the check at the end sees only this
        // case's refusal.
        vhost::ClearRecorded(vhost::channel::Debug);
        Window().SetCutPlanes(true, {{1, 0, 0, -1}});
        GS::Array<ClippingPlane> planes;
        for (int i = 0; i < count; ++i) {
            // Each plane gets its own height, so a subset of them applied by mistake would differ
            // from the plane kept.
            planes.Push(Plane({0, 0, static_cast<double>(i)}, {0, 0, 1}));
        }
        const Int64 handles = BMGetLiveHandleCount();
        ViewpointService::ApplyClippingPlanes(planes);
        EXPECT_EQ(BMGetLiveHandleCount(), handles);
        EXPECT_TRUE(SamePlanes(Window().ActiveCutPlanes(), {{1, 0, 0, -1}}));
        EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
                  std::vector<std::string>{
                      "ACAPI_View_Change3DCuttingPlanes refused 32767 planes: count out of range"});
    }
}

// ---- Floor plans

class FloorPlanRestoreTest : public ViewpointRestoreTest {
protected:
    // Stories 1 and 2 have names that differ only in letter case. The project file is named so
    // that a viewpoint's model name can be matched against it.
    void SetUp() override {
        ViewpointRestoreTest::SetUp();
        Project().GetSettings().SetFile(
            IO::Location(GS::UniString("/projects/Harbour Library.pln")));
        ASSERT_TRUE(Project().GetSettings().SetStories(
            {{0, 0.0, "Ground Floor"}, {1, 3.0, "First Floor"}, {2, 6.0, "first floor"}}));
        ASSERT_TRUE(Project().GetSettings().SetActiveStory(0));
        Project().SetFrontWindow(APIWind_3DModelID);
    }

    // The selection is captured when this function is called, so select the elements before
    // calling it. The single clipping plane at z = 1 becomes {0,0,1,-1}.
    Viewpoint PlanViewpoint(const char* model, const char* story) {
        Viewpoint viewpoint;
        viewpoint.ViewType.Set("ThreeD");
        pellaro::models::OrthogonalCamera camera;
        camera.CameraPosition.Set(Xyz(10, 5, 3));
        camera.CameraDirection.Set(Xyz(0, 0, -1));
        camera.CameraUpVector.Set(Xyz(0, 1, 0));
        camera.ViewToWorldScale.Set(10.0);
        viewpoint.OrthogonalCamera.Set(camera);
        viewpoint.ModelName.Set(model);
        viewpoint.ViewName.Set(story);
        pellaro::models::Viewstate viewState;
        viewState.SelectedElements.Set(ViewpointService::CaptureSelectedComponents());
        viewState.ClippingPlanes.Push(Plane({0, 0, 1}, {0, 0, 1}));
        viewpoint.ViewState.Set(viewState);
        return viewpoint;
    }
};

TEST_F(FloorPlanRestoreTest, AStoryOfThisProjectOpensItsFloorPlanWithTheSelection) {
    const GS::Guid wall = AddWall();
    Project().AddToSelection({wall});
    // Both names are in other letter cases than the project's. The story name matches stories 1
    // and 2, and the first of them is chosen.
    const Viewpoint viewpoint = PlanViewpoint("HARBOUR library", "FIRST FLOOR");
    Project().ClearSelection();
    // A perspective view with a plane that differs from the viewpoint's, so a camera or planes
    // applied by mistake would show up.
    ASSERT_TRUE(Window().SetPerspective({0, 0, 0}, {1, 0, 0}, 75));
    const vhost::ViewFrame camera = Window().GetViewFrame();
    Window().SetCutPlanes(true, {{1, 0, 0, -1}});

    EXPECT_TRUE(ViewpointService::ApplyViewpoint(viewpoint));
    EXPECT_EQ(Project().GetFrontWindow().kind, APIWind_FloorPlanID);
    // The story index 1 is the first one whose name matches regardless of letter case.
    EXPECT_EQ(Project().GetSettings().GetActiveStory(), 1);  // the first story of that name
    EXPECT_EQ(Project().Selection(), std::vector<GS::Guid>{wall});
    // No camera and no cutting planes.
    EXPECT_TRUE(SameView(Window().GetViewFrame(), camera));
    EXPECT_TRUE(SamePlanes(Window().ActiveCutPlanes(), {{1, 0, 0, -1}}));
}

// The project name and the story name must both match. Otherwise, the 3D window stays in front,
// and the viewpoint's parallel camera and planes are applied.
TEST_F(FloorPlanRestoreTest, AnotherProjectOrAnUnknownStoryGetsTheParallelCamera) {
    for (const auto& [model, story] :
         {std::pair{"Another Project", "First Floor"}, std::pair{"Harbour Library", "Roof"}}) {
        SCOPED_TRACE(::testing::Message() << model << ", " << story);
        ASSERT_TRUE(Window().SetPerspective({0, 0, 0}, {1, 0, 0}, 75));
        // The front window is set back in every case, so the second case does not start from the
        // first case's result.
        Project().SetFrontWindow(APIWind_3DModelID);
        EXPECT_TRUE(ViewpointService::ApplyViewpoint(PlanViewpoint(model, story)));
        EXPECT_EQ(Project().GetFrontWindow().kind, APIWind_3DModelID);
        EXPECT_EQ(Project().GetSettings().GetActiveStory(), 0);
        EXPECT_FALSE(Window().IsPerspective());
        EXPECT_TRUE(Close(V(Window().GetViewFrame().origin), {10, 5, 3}));
        // The plane {0,0,1,-1} comes from PlanViewpoint's clipping plane at z = 1.
        EXPECT_TRUE(SamePlanes(Window().ActiveCutPlanes(), {{0, 0, 1, -1}}));
    }
}

// ---- Selection by IFC GlobalId

TEST_F(ViewpointRestoreTest, SelectionIsExactlyTheElementsOfTheGlobalIdsFound) {
    const GS::Guid first = AddWall();
    const GS::Guid second = AddWall();
    // Two walls share one GlobalId, so a single component must select both of them.
    const GS::Guid sharedA = AddWall("1hOSvn6df7F8_7GcBWlS_W");
    const GS::Guid sharedB = AddWall("1hOSvn6df7F8_7GcBWlS_W");
    const GS::Guid other = AddWall();
    const auto component = [](const GS::UniString& globalId) {
        pellaro::models::BcfComponent c;
        c.IfcGuid.Set(globalId);
        return c;
    };
    // The GlobalId the host gives a wall, whether it was set or generated.
    const auto globalId = [](const GS::Guid& guid) { return vhost::Model::IfcGlobalIdOf(guid); };

    const struct {
        const char* what;
        GS::Array<pellaro::models::BcfComponent> components;
        std::vector<GS::Guid> selected;
    } cases[] = {
        {"an empty list clears the selection", {}, {}},
        {"one that matches nothing: the others still are selected",
         {component("0000000000000000000000"), component(globalId(second))},
         {second}},
        {"one GlobalId of several elements selects them all",
         {component("1hOSvn6df7F8_7GcBWlS_W")},
         {sharedA, sharedB}},
        {"the same GlobalId twice",
         {component(globalId(first)), component(globalId(first))},
         {first}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Project().ClearSelection();
        // The other wall is selected before each case. Its absence afterwards shows that the
        // selection is replaced rather than added to.
        Project().AddToSelection({other});
        ViewpointService::SelectComponents(c.components);
        auto selected = Project().Selection();
        // Sorted, because the test checks which elements are selected, not their order.
        std::sort(selected.begin(), selected.end());
        auto expected = c.selected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected);
    }

    // A component without a GlobalId is left out, whatever else it names.
    pellaro::models::BcfComponent toolOnly;
    // A component without a GlobalId names the wall here only through its authoring-tool id.
    toolOnly.AuthoringToolId.Set(first.ToUniString());
    Project().AddToSelection({other});
    ViewpointService::SelectComponents({toolOnly});
    // The other wall is dropped as well: when none of the components can be used, the selection is
    // cleared, just as with an empty list.
    EXPECT_TRUE(Project().Selection().empty());
}

TEST_F(ViewpointRestoreTest, AFailedLookupSkipsThatComponent) {
    const GS::Guid first = AddWall();
    const GS::Guid second = AddWall();
    GS::Array<pellaro::models::BcfComponent> components;
    // One component for each wall, in this order, so that a failure hitting only the first lookup
    // affects only the first wall.
    for (const GS::Guid& guid : {first, second}) {
        pellaro::models::BcfComponent component;
        component.IfcGuid.Set(vhost::Model::IfcGlobalIdOf(guid));
        components.Push(component);
    }
    for (const char* lookup : {"IFCAPI::ObjectAccessor::FindElementsByGlobalId",
                               "IFCAPI::ObjectAccessor::GetAPIElementID"}) {
        SCOPED_TRACE(lookup);
        vhost::InjectFailure(lookup, APIERR_GENERAL);  // the first component's lookup fails
        // Each loop replaces the selection, so the two lookups can be tested one after the other
        // without clearing in between.
        ViewpointService::SelectComponents(components);
        EXPECT_EQ(Project().Selection(), std::vector<GS::Guid>{second});
    }
}

// ---- The stand-in cloud's viewpoints

std::vector<pellaro::models::Issue> FixtureIssues() {
    // The fixture directory is fixed at build time through VK_CLOUD_FIXTURES_DIR. The whole file
    // is read into memory and parsed as an array of issues.
    std::ifstream in(std::string(VK_CLOUD_FIXTURES_DIR) + "/issues.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto issues = Mirlec::Json::DeserializeArray<pellaro::models::Issue>(
        GS::UniString(text.str().c_str(), CC_UTF8));
    // The array is copied into a std::vector so the range-for below can walk over it.
    return {issues.begin(), issues.end()};
}

// Searches every issue's viewpoints in the order they appear, and returns the first one whose id
// matches. A viewpoint without an id counts as 0.
Viewpoint FixtureViewpoint(Int32 id) {
    for (const auto& issue : FixtureIssues()) {
        for (const Viewpoint& viewpoint : issue.Viewpoints) {
            if (viewpoint.Id.ValueOr(0) == id) return viewpoint;
        }
    }
    // An id that is not found fails the test without aborting it and returns an empty viewpoint,
    // so the checks that follow fail as well.
    ADD_FAILURE() << "no viewpoint " << id << " in the fixtures";
    return {};
}

TEST_F(ViewpointRestoreTest, TheCloudsFixtureViewpointsRestoreAsExpected) {
    Project().SetFrontWindow(APIWind_3DModelID);
    // North pi/2 with the survey point at the origin is the same setting as "no geo-location" in
    // kGeos.
    UseGeoLocation(kPi / 2, {0, 0, 0});  // viewpoint and model coordinates the same
    // The only wall with this GlobalId, so it is the one fixture 3001 must select.
    const GS::Guid clash = AddWall("2O2Fr$t4X7Zf8NOew3FLOH");
    // A second wall that must stay unselected.
    AddWall();

    // 3001: a perspective of 60 degrees, a cut above 4.5, one element selected.
    MoveAway();
    EXPECT_TRUE(ViewpointService::ApplyViewpoint(FixtureViewpoint(3001)));
    API_PerspPars persp = Window().GetProjection().persp;
    EXPECT_TRUE(Window().IsPerspective());
    EXPECT_TRUE(Close({persp.pos.x, persp.pos.y, persp.cameraZ}, {12.5, -8.25, 6.0}));
    // The expected offset has length 1 (0.36 + 0.49 + 0.15), so the target lies one unit along the
    // viewing direction.
    EXPECT_TRUE(Close(
        {persp.target.x - persp.pos.x, persp.target.y - persp.pos.y, persp.targetZ - persp.cameraZ},
        {-0.6, 0.7, -0.3872983346}));
    EXPECT_EQ(persp.viewCone, 60.0);
    EXPECT_NEAR(persp.rollAngle, 0.0, kRoundTrip);
    EXPECT_TRUE(SamePlanes(Window().ActiveCutPlanes(), {{0, 0, 1, -4.5}}));
    EXPECT_EQ(Project().Selection(), std::vector<GS::Guid>{clash});

    // 3003: 45 degrees looking along +x.
    EXPECT_TRUE(ViewpointService::ApplyViewpoint(FixtureViewpoint(3003)));
    persp = Window().GetProjection().persp;
    EXPECT_EQ(persp.viewCone, 45.0);
    EXPECT_TRUE(Close({persp.target.x, persp.target.y, persp.targetZ}, {-3.5, 0.5, 1.6}));

    // 3002: parallel, looking north and down, 1 model unit tall; no cutting planes.
    EXPECT_TRUE(ViewpointService::ApplyViewpoint(FixtureViewpoint(3002)));
    const vhost::ViewFrame frame = Window().GetViewFrame();
    EXPECT_FALSE(frame.perspective);
    EXPECT_TRUE(Close(V(frame.origin), {0, -20, 10}));
    // n is the length of (0,1,-0.5). Forward and up, both divided by it, are unit vectors, and
    // their dot product is (0.5 - 0.5) / 1.25 = 0.
    const double n = std::sqrt(1.25);
    EXPECT_TRUE(Close(V(frame.forward), {0, 1 / n, -0.5 / n}));
    EXPECT_TRUE(Close(V(frame.up), {0, 0.5 / n, 1 / n}));
    EXPECT_TRUE(Close(V(frame.right), {1, 0, 0}));
    EXPECT_NEAR(Window().GetWindowInfo().hScale, kZoom / 2, 1e-9);
    EXPECT_TRUE(Window().GetCutPlanesOn());
    EXPECT_TRUE(Window().ActiveCutPlanes().empty());
}

}  // namespace
}  // namespace vessik::viewpointstest
