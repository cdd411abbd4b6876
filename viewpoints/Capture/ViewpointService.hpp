#pragma once

#include <optional>

#include "ACAPI/View3D.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/UniString.hpp"
#include "Models/Requests/ViewpointBodies.hpp"
#include "Models/ViewpointRecords.hpp"

// A viewpoint of what the user sees in the host's front window, for the cloud service: hidden
// and selected components by IFC GlobalId, the 3D cutting planes, the camera and the model name;
// and the way back, a service viewpoint restored into the host's view. Stateless; main thread
// only. Coordinates are converted with the project's geo-location (Rotation/RotationProvider.hpp).
// Nothing here reports or throws: what the host cannot give is left out.
namespace ViewpointService {

// The viewpoint of the current view; always holds a value.
std::optional<pellaro::models::requests::put::Viewpoint> CaptureViewpoint();

// Every element of the listed element types that is on a shown layer, independent and inside the
// cropped view (the service names the member HiddenElements).
GS::Array<pellaro::models::BcfComponent> CaptureHiddenComponents();
// The selected elements, in selection order.
GS::Array<pellaro::models::BcfComponent> CaptureSelectedComponents();
// The 3D cutting planes while they are on, in host order.
GS::Array<pellaro::models::ClippingPlane> CaptureClippingPlanes();
// The project file's name without folders and without its last extension; the empty text for a
// project never saved, "Error" when the host gives no project information.
GS::UniString GetProjectName();

// The view type and camera of the front window: a perspective or orthogonal camera for the 3D
// window; for a floor plan an orthogonal camera looking down from the active story, a section
// box and the story's name.
void CaptureCamera(pellaro::models::requests::put::Viewpoint& viewpoint);
pellaro::models::PerspectiveCamera CapturePerspectiveCamera();
pellaro::models::OrthogonalCamera CaptureOrthogonalCamera(const API_3DProjectionInfo& projection);
pellaro::models::OrthogonalCamera CapturePlanCamera();

// ---- Restore: the inverse of the capture.

// Brings the host's view as close as it can to the viewpoint: its camera (a floor-plan viewpoint
// of this project opens the floor plan of its story instead), its selection and, without a
// section box, its cutting planes. Always answers true.
bool ApplyViewpoint(const pellaro::models::Viewpoint& viewpoint);
// The 3D window in perspective from the camera.
void ApplyPerspectiveCamera(const pellaro::models::PerspectiveCamera& camera);
// The 3D window in parallel projection from the camera.
void ApplyOrthogonalCamera(const pellaro::models::OrthogonalCamera& camera);
// Replaces the 3D cutting planes (and switches them on); nothing changes when the host's
// settings cannot be read or the planes' memory cannot be had.
void ApplyClippingPlanes(const GS::Array<pellaro::models::ClippingPlane>& planes);
// Makes exactly the elements carrying the components' IFC GlobalIds the selection; the selection
// is cleared first, whatever is found.
void SelectComponents(GS::Array<pellaro::models::BcfComponent> components);

}  // namespace ViewpointService
