#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "ACAPI/View3D.hpp"
#include "Capture/ViewpointService.hpp"
#include "Capture/ViewpointValues.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Math/ClippingPlaneMath.hpp"
#include "Rotation/RotationProvider.hpp"

namespace ViewpointService {

void ApplyClippingPlanes(const GS::Array<pellaro::models::ClippingPlane>& planes) {
    API_3DCutPlanesInfo cutInfo{};
    const GSErrCode read = ACAPI_View_Get3DCuttingPlanes(&cutInfo);
    if (cutInfo.shapes != nullptr) BMKillHandle(&cutInfo.shapes);
    if (read != NoError) return;

    const mirlec::viewpoints::GeoFrame frame = mirlec::services::RotationProvider::CurrentFrame();
    // One count for the record, the memory and the loop: at most what the record can hold.
    std::vector<API_3DCutShapeType> shapes;
    for (const pellaro::models::ClippingPlane& plane : planes) {
        if (shapes.size() == static_cast<std::size_t>(std::numeric_limits<Int16>::max())) break;
        // A plane without a normal, or with numbers out of range, cuts nothing the host can draw.
        const auto restored =
            mirlec::viewpoints::RestoreClippingPlane(frame, Values::ToValues(plane));
        if (!restored) continue;
        API_3DCutShapeType shape{};
        shape.pa = restored->a;
        shape.pb = restored->b;
        shape.pc = restored->c;
        shape.pd = restored->d;
        shapes.push_back(shape);
    }

    cutInfo.isCutPlanes = true;
    cutInfo.nShapes = static_cast<Int16>(shapes.size());
    if (!shapes.empty()) {
        const GSSize bytes = static_cast<GSSize>(shapes.size() * sizeof(API_3DCutShapeType));
        cutInfo.shapes = BMAllocateHandle(bytes, ALLOCATE_CLEAR, 0);
        // Without the memory for the planes nothing is applied.
        if (cutInfo.shapes == nullptr) return;
        std::memcpy(*cutInfo.shapes, shapes.data(), static_cast<std::size_t>(bytes));
    }
    ACAPI_View_Change3DCuttingPlanes(&cutInfo);
    if (cutInfo.shapes != nullptr) BMKillHandle(&cutInfo.shapes);
}

}  // namespace ViewpointService
