/*
 * Bridges the service's optional-valued viewpoint records to the plain value types the camera and
 * clipping-plane math takes. ToVector builds every position, direction and up vector. The ToValues
 * overloads build cameras and planes from it, so each vector field of a result holds a value even
 * when the service sent nothing.
 */
#pragma once

#include "Math/CameraMath.hpp"
#include "Math/ClippingPlaneMath.hpp"
#include "Models/ViewpointRecords.hpp"

// A viewpoint's cameras and clipping planes as the math takes them. A number the service left
// out counts as 0.
namespace ViewpointService::Values {

inline mirlec::viewpoints::Vector3 ToVector(
    const Mirlec::Json::Property<pellaro::models::Xyz>& xyz) {
    // An absent point yields a value-initialised Vector3 rather than an empty result.
    if (!xyz.HasValue()) return {};
    const pellaro::models::Xyz& value = xyz.Get();
    return {value.X.ValueOr(0.0), value.Y.ValueOr(0.0), value.Z.ValueOr(0.0)};
}

inline mirlec::viewpoints::PerspectiveCameraValues ToValues(
    const pellaro::models::PerspectiveCamera& camera) {
    return {ToVector(camera.CameraPosition), ToVector(camera.CameraDirection),
            ToVector(camera.CameraUpVector), camera.FieldOfView.ValueOr(0.0)};
}

inline mirlec::viewpoints::OrthogonalCameraValues ToValues(
    const pellaro::models::OrthogonalCamera& camera) {
    mirlec::viewpoints::OrthogonalCameraValues values;
    values.position = ToVector(camera.CameraPosition);
    values.direction = ToVector(camera.CameraDirection);
    values.up = ToVector(camera.CameraUpVector);
    // A missing scale becomes a stored 0, not an empty field. The parallel restore then falls back
    // from viewToWorldScale to height, so a viewpoint carrying only Height still restores its
    // zoom.
    values.viewToWorldScale = camera.ViewToWorldScale.ValueOr(0.0);
    values.height = camera.Height.ValueOr(0.0);
    return values;
}

inline mirlec::viewpoints::ClippingPlaneValues ToValues(
    const pellaro::models::ClippingPlane& plane) {
    return {ToVector(plane.Location), ToVector(plane.Direction)};
}

}  // namespace ViewpointService::Values
