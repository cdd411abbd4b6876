#include "ACAPI/Database.hpp"
#include "ACAPI/Element.hpp"
#include "ACAPI/View3D.hpp"
#include "Capture/ViewpointService.hpp"
#include "Capture/ViewpointValues.hpp"
#include "Math/CameraMath.hpp"
#include "Rotation/RotationProvider.hpp"

namespace ViewpointService {

namespace {

namespace math = mirlec::viewpoints;

void Show3DWindow() {
    API_WindowInfo window{};
    window.typeID = APIWind_3DModelID;
    ACAPI_Window_ChangeWindow(&window);
}

// One row of a view matrix: the axis, and the translation that takes `origin` to 0.
void SetRow(API_Tranmat& matrix, int row, const math::Vector3& axis, const math::Vector3& origin) {
    matrix.tmx[4 * row + 0] = axis.x;
    matrix.tmx[4 * row + 1] = axis.y;
    matrix.tmx[4 * row + 2] = axis.z;
    matrix.tmx[4 * row + 3] = -math::Dot(axis, origin);
}

}  // namespace

void ApplyPerspectiveCamera(const pellaro::models::PerspectiveCamera& camera) {
    const math::GeoFrame frame = mirlec::services::RotationProvider::CurrentFrame();
    Show3DWindow();
    API_3DProjectionInfo projection{};
    ACAPI_View_Get3DProjectionSets(&projection);
    projection.isPersp = true;

    API_PerspPars& persp = projection.persp;
    const auto restored =
        math::RestorePerspectiveCamera(frame, Values::ToValues(camera), persp.azimuth);
    persp.pos = {restored.camera.x, restored.camera.y};
    persp.cameraZ = restored.camera.z;
    persp.target = {restored.target.x, restored.target.y};
    persp.targetZ = restored.target.z;
    // A refused view cone or roll keeps the window's.
    if (restored.viewConeDegrees) persp.viewCone = *restored.viewConeDegrees;
    if (restored.rollDegrees) persp.rollAngle = *restored.rollDegrees;

    // A camera the window refuses leaves the view as it was: the turn through parallel below
    // would otherwise leave the window in parallel projection.
    if (ACAPI_View_Change3DProjectionSets(&projection, false) != NoError) return;
    // Through parallel and back, so the window takes up the new camera wholly.
    ACAPI_View_Rebuild();
    ACAPI_View_Redraw();
    Show3DWindow();
    projection.isPersp = false;
    ACAPI_View_Change3DProjectionSets(&projection);
    ACAPI_View_Redraw();
    Show3DWindow();
    projection.isPersp = true;
    ACAPI_View_Change3DProjectionSets(&projection);
    ACAPI_View_Redraw();
    Show3DWindow();
}

void ApplyOrthogonalCamera(const pellaro::models::OrthogonalCamera& camera) {
    const math::GeoFrame frame = mirlec::services::RotationProvider::CurrentFrame();
    const auto restored = math::RestoreParallelCamera(frame, Values::ToValues(camera));
    // Without a direction and an up across it there is no view to give the window.
    if (!restored) return;

    // The view's own frame: right, up, towards the viewer, with its origin at the camera
    // position itself, so the position comes back whole, its depth along the view included; the
    // window's offsets below bring that origin to the centre.
    API_3DProjectionInfo projection{};
    projection.isPersp = false;
    projection.axono.projMod = API_AxonoByMatrix;
    const math::Vector3 origin = restored->centre;
    SetRow(projection.axono.tranmat, 0, restored->right, origin);
    SetRow(projection.axono.tranmat, 1, restored->up, origin);
    SetRow(projection.axono.tranmat, 2, restored->towardViewer, origin);
    // A projection the window refuses leaves the view as it was, zoom and placement included.
    if (ACAPI_View_Change3DProjectionSets(&projection, false) != NoError) return;

    Show3DWindow();
    API_3DWindowInfo windowInfo{};
    ACAPI_View_Get3DWindowSets(&windowInfo);
    double halfWidth = windowInfo.hSize / 2.0;
    double halfHeight = windowInfo.vSize / 2.0;
    Modeler::SightPtr sight;
    if (ACAPI_View_GetCurrentWindowSight(&sight) == NoError && sight) {
        const Modeler::DrawRect& rect = sight->GetCamera().GetDrawRect();
        halfWidth = (rect.right - rect.left) / 2.0;
        halfHeight = (rect.bottom - rect.top) / 2.0;
    }

    windowInfo.flags &= ~API_3DWindow_Centred;
    if (restored->windowScale) {
        windowInfo.hScale = windowInfo.vScale = *restored->windowScale;
        windowInfo.applyScale = true;
    }
    const auto offsets =
        math::ParallelWindowOffsets(*restored, origin, windowInfo.hScale, halfWidth, halfHeight);
    windowInfo.xOffset = offsets.x;
    windowInfo.yOffset = offsets.y;
    ACAPI_View_Change3DWindowSets(&windowInfo);
    ACAPI_View_Redraw();
    ACAPI_Database_RebuildDatabase();
}

}  // namespace ViewpointService
