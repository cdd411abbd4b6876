/*
 * Reads the host's 3D cutting planes and turns each into a clipping plane record in the current
 * geographic frame. The list is empty when the read fails, cutting is off or no shapes exist, and
 * the host's handle is freed in every case.
 */
#include <algorithm>

#include "ACAPI/View3D.hpp"
#include "Capture/ViewpointService.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Math/ClippingPlaneMath.hpp"
#include "Rotation/RotationProvider.hpp"

namespace ViewpointService {

GS::Array<pellaro::models::ClippingPlane> CaptureClippingPlanes() {
    API_3DCutPlanesInfo cutInfo{};
    const GSErrCode result = ACAPI_View_Get3DCuttingPlanes(&cutInfo);

    GS::Array<pellaro::models::ClippingPlane> planes;
    if (result == NoError && cutInfo.isCutPlanes && cutInfo.nShapes > 0 &&
        cutInfo.shapes != nullptr) {
        // Never read past the handle, whatever the count says.
        const GSSize stored =
            BMGetHandleSize(cutInfo.shapes) / static_cast<GSSize>(sizeof(API_3DCutShapeType));
        // The smaller of the declared and stored counts: five declared with room for three gives
        // three.
        const GSSize count = std::min<GSSize>(cutInfo.nShapes, stored);
        const auto* shapes = reinterpret_cast<const API_3DCutShapeType*>(*cutInfo.shapes);
        for (GSSize i = 0; i < count; ++i) {
            const API_3DCutShapeType& shape = shapes[i];
            // The frame is read again for each plane.
            const auto captured = mirlec::viewpoints::CaptureClippingPlane(
                mirlec::services::RotationProvider::CurrentFrame(),
                {shape.pa, shape.pb, shape.pc, shape.pd});
            if (!captured) continue;  // a plane without a normal cuts nothing
            pellaro::models::ClippingPlane plane;
            plane.Location.Set(pellaro::models::Xyz(captured->location));
            plane.Direction.Set(pellaro::models::Xyz(captured->direction));
            planes.Push(std::move(plane));
        }
    }
    if (cutInfo.shapes != nullptr) BMKillHandle(&cutInfo.shapes);
    return planes;
}

}  // namespace ViewpointService
