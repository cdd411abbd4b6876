/*
 * Reads the host's current view and turns it into camera records for a viewpoint. CaptureCamera
 * chooses by the front window's kind. A 3D window gives a perspective or an orthogonal camera,
 * following its projection. A floor plan gives an orthogonal camera, a thin section box and the
 * active story's name. Each capture reads the current geographic frame from RotationProvider,
 * passes the host's raw numbers to the camera math, and copies into the record only the values
 * that math produced.
 */
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ACAPI/Database.hpp"
#include "ACAPI/PlanView.hpp"
#include "ACAPI/Story.hpp"
#include "ACAPI/View3D.hpp"
#include "Capture/ViewpointService.hpp"
#include "DG/MainFrame.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Geometry/Geometry.hpp"
#include "Math/CameraMath.hpp"
#include "Rotation/RotationProvider.hpp"

namespace ViewpointService {

namespace {

namespace math = mirlec::viewpoints;
using pellaro::models::OrthogonalCamera;
using pellaro::models::PerspectiveCamera;
using pellaro::models::Xyz;

math::Vector3 ToVector(const Coord3D& c) {
    return {c.x, c.y, c.z};
}

// An empty value leaves the member unset, so the record omits it rather than carrying a zero.
void SetIf(Mirlec::Json::Property<Xyz>& member, const std::optional<math::Vector3>& value) {
    if (value) member.Set(Xyz(*value));
}

void SetIf(Mirlec::Json::Property<double>& member, const std::optional<double>& value) {
    if (value) member.Set(*value);
}

// The direction is always written; position, up, scale, height and width only when the math
// produced them.
OrthogonalCamera ToRecord(const math::OrthogonalCameraValues& values) {
    OrthogonalCamera camera;
    SetIf(camera.CameraPosition, values.position);
    camera.CameraDirection.Set(Xyz(values.direction));
    SetIf(camera.CameraUpVector, values.up);
    SetIf(camera.ViewToWorldScale, values.viewToWorldScale);
    SetIf(camera.Height, values.height);
    SetIf(camera.Width, values.width);
    return camera;
}

struct Story {
    Int16 index = 0;
    double level = 0.0;
    GS::UniString name;
};

// Active matches on the story's own index, not its place in the list; it returns null when no
// entry has the active index, as with an empty list after a failed settings read.
struct Stories {
    Int16 active = 0;
    std::vector<Story> entries;

    const Story* Active() const {
        for (const Story& story : entries) {
            if (story.index == active) return &story;
        }
        return nullptr;
    }
};

Stories ReadStories() {
    API_StoryInfo info{};
    Stories stories;
    if (ACAPI_ProjectSetting_GetStorySettings(&info) == NoError && info.data != nullptr) {
        stories.active = info.actStory;
        // The number of stories comes from the handle's byte size: a handle of three entries'
        // bytes gives 3.
        const GSSize count =
            BMGetHandleSize(info.data) / static_cast<GSSize>(sizeof(API_StoryType));
        const auto* entries = reinterpret_cast<const API_StoryType*>(*info.data);
        for (GSSize i = 0; i < count; ++i) {
            // The name is measured with strnlen bounded by the field, so a name that fills the
            // field without a terminator still stops at the field's end; it is decoded as UTF-8.
            const char* name = entries[i].uName;
            stories.entries.push_back(
                {entries[i].index, entries[i].level,
                 GS::UniString(std::string(name, strnlen(name, sizeof entries[i].uName)).c_str(),
                               CC_UTF8)});
        }
    }
    // Freed whenever the host left a handle, even if the settings call reported an error.
    if (info.data != nullptr) BMKillHandle(&info.data);
    return stories;
}

bool FrontWindowIs3D() {
    API_DatabaseInfo database{};
    return ACAPI_Database_GetCurrentDatabase(&database) == NoError &&
           database.typeID == APIWind_3DModelID;
}

}  // namespace

// Leaves the viewpoint untouched when the current database can't be read or the window is neither
// 3D nor a floor plan. In a 3D window ViewType is set before the projection is read, so a failed
// read leaves "ThreeD" with no camera.
void CaptureCamera(pellaro::models::requests::put::Viewpoint& viewpoint) {
    API_DatabaseInfo database{};
    if (ACAPI_Database_GetCurrentDatabase(&database) != NoError) return;

    if (database.typeID == APIWind_3DModelID) {
        viewpoint.ViewType.Set("ThreeD");
        API_3DProjectionInfo projection{};
        if (ACAPI_View_Get3DProjectionSets(&projection) != NoError) return;
        if (projection.isPersp)
            viewpoint.PerspectiveCamera.Set(CapturePerspectiveCamera());
        else
            viewpoint.OrthogonalCamera.Set(CaptureOrthogonalCamera(projection));
        return;
    }
    if (database.typeID != APIWind_FloorPlanID) return;

    // A floor plan is also recorded as a 3D view, seen through an orthogonal camera from above.
    viewpoint.ViewType.Set("ThreeD");
    const OrthogonalCamera camera = CapturePlanCamera();
    viewpoint.OrthogonalCamera.Set(camera);

    // Starts from the view state already in the viewpoint, so the hidden, selected and clipping
    // entries survive and the box is added over them.
    pellaro::models::Viewstate viewState = viewpoint.ViewpointViewState.ValueOr({});
    // Without a camera height no box can be placed; the view state then stays as captured.
    if (camera.CameraPosition.HasValue()) {
        pellaro::models::SectionBox box;
        // Centre 0.6 above the camera height and depth 1.2, so the box spans from the camera
        // height upward: a camera at Z 3.0 gives a box from 3.0 to 4.2, 2000 wide each way around
        // the origin.
        box.Center.Set(Xyz(0.0, 0.0, camera.CameraPosition.Get().Z.Get() + 0.6));
        box.Rotation.Set(Xyz(0.0, 0.0, 0.0));
        box.Size.Set(Xyz(2000.0, 2000.0, 1.2));
        viewState.SectionBox.Set(box);
        // Replaces the clip mode set from the clipping planes.
        viewState.ClipMode.Set("SectionBox");
    }
    const Stories stories = ReadStories();
    if (const Story* story = stories.Active()) viewpoint.ViewName.Set(story->name);
    viewpoint.ViewpointViewState.Set(std::move(viewState));
}

// Returns an empty camera unless the front window is 3D and in perspective.
PerspectiveCamera CapturePerspectiveCamera() {
    const math::GeoFrame frame = mirlec::services::RotationProvider::CurrentFrame();
    if (!FrontWindowIs3D()) return {};
    API_3DProjectionInfo projection{};
    if (ACAPI_View_Get3DProjectionSets(&projection) != NoError || !projection.isPersp) return {};

    const API_PerspPars& persp = projection.persp;
    // The matrix's second row is the view's own up, used when the view looks straight up or down.
    const double* m = projection.axono.tranmat.tmx;
    // The stored positions are plan points, so their heights come from cameraZ and targetZ;
    // m[4..6] is the matrix's second row of four.
    const math::PerspectiveView view{{persp.pos.x, persp.pos.y, persp.cameraZ},
                                     {persp.target.x, persp.target.y, persp.targetZ},
                                     persp.rollAngle,
                                     persp.viewCone,
                                     {m[4], m[5], m[6]}};
    const auto values = math::CapturePerspectiveCamera(frame, view);

    PerspectiveCamera camera;
    SetIf(camera.CameraPosition, values.position);
    SetIf(camera.CameraDirection, values.direction);
    SetIf(camera.CameraUpVector, values.up);
    SetIf(camera.FieldOfView, values.fieldOfView);
    return camera;
}

// Uses a scale of 0 when the window settings can't be read; m[4..6] and m[8..10] are the matrix's
// second and third rows.
OrthogonalCamera CaptureOrthogonalCamera(const API_3DProjectionInfo& projection) {
    const math::GeoFrame frame = mirlec::services::RotationProvider::CurrentFrame();
    API_3DWindowInfo windowInfo{};
    const double scale =
        ACAPI_View_Get3DWindowSets(&windowInfo) == NoError ? windowInfo.hScale : 0.0;

    const double* m = projection.axono.tranmat.tmx;
    math::ParallelView view{{}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}, scale};

    Modeler::SightPtr sight;
    const bool hasSight = ACAPI_View_GetCurrentWindowSight(&sight) == NoError && sight;
    if (hasSight) {
        const Modeler::Camera& camera = sight->GetCamera();
        const Modeler::DrawRect& rect = camera.GetDrawRect();
        // The draw rectangle's point is mapped into world space on the plane through the view
        // point, facing against the view vector.
        const math::PlanePoint point = math::SightPlanePoint(
            {static_cast<double>(rect.GetWidth()), static_cast<double>(rect.GetHeight()),
             camera.GetDrawScaleX(), camera.GetDrawScaleY(), camera.GetDrawOffsetX(),
             camera.GetDrawOffsetY()});
        const Vector3D& viewVector = camera.GetViewVector();
        const Geometry::Plane plane(camera.GetViewPoint(),
                                    Vector3D{-viewVector.x, -viewVector.y, -viewVector.z});
        view.planeWorldPoint = ToVector(plane.PlaneToWorld(Coord3D{point.x, point.y, 0.0}));
    }
    auto values = math::CaptureParallelCamera(frame, view);
    // Without a sight the plane point was never set, so no position is given.
    if (!hasSight) values.position.reset();
    return ToRecord(values);
}

// Returns an empty record when the zoom can't be read. The main frame is brought to the foreground
// before the pixel is turned into a model point.
OrthogonalCamera CapturePlanCamera() {
    const math::GeoFrame frame = mirlec::services::RotationProvider::CurrentFrame();

    API_Box box{};
    API_Tranmat tranmat{};
    if (ACAPI_View_GetZoom(&box, &tranmat) != NoError) return {};

    DG::FrameWindow& frameWindow = DG::GetApplication().GetMainFrame();
    const double scaleFactor = frameWindow.GetScaleFactor();
    const DG::Rect workArea = frameWindow.GetWorkAreaRect(true);
    frameWindow.BringToForeground();

    math::PlanView view;
    view.box = {box.xMin, box.yMin, box.xMax, box.yMax};
    view.pictureWidth = math::PlanPictureWidth(workArea.GetWidth(), scaleFactor);
    const auto pixel = math::PlanCentrePixel(view.pictureWidth, view.box);
    // API_Point holds Int16, so the vertical pixel is checked against that range before narrowing;
    // the centre stays unset when this or the conversion fails.
    if (pixel && pixel->v <= std::numeric_limits<Int16>::max()) {
        const API_Point point{static_cast<Int16>(pixel->h), static_cast<Int16>(pixel->v)};
        API_Coord centre{};
        if (ACAPI_View_PixelToModel(&point, &centre) == NoError)
            view.centre = math::PlanePoint{centre.x, centre.y};
    }
    // Entries 1, 4 and 5 of the zoom matrix are what the plan math takes.
    view.t1 = tranmat.tmx[1];
    view.t4 = tranmat.tmx[4];
    view.t5 = tranmat.tmx[5];
    const Stories stories = ReadStories();
    const Story* story = stories.Active();
    // Level 0 when no active story is found.
    view.storyLevel = story != nullptr ? story->level : 0.0;
    return ToRecord(math::CapturePlanCamera(frame, view));
}

}  // namespace ViewpointService
