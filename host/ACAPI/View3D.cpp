/*
 * Maps the 3D window requests onto the current model's Window3D. The getters copy its projection,
 * window settings, cutting planes or camera into the caller's records. The setters pass the
 * caller's values on and turn a false answer into APIERR_BADPARS. Rebuild and redraw only write a
 * record to the view channel. Every call first passes EnterOperation under its own name and
 * returns its nonzero code unchanged.
 */
#include "ACAPI/View3D.hpp"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"

namespace {

// Looked up on each call, so it always follows whichever host is current.
vhost::Window3D& TheWindow() {
    return vhost::Host::Current()->GetModel().Get3DWindow();
}

}  // namespace

GSErrCode ACAPI_View_Get3DProjectionSets(API_3DProjectionInfo* projection) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_Get3DProjectionSets")) return err;
    if (projection == nullptr) return APIERR_BADPARS;
    *projection = TheWindow().GetProjection();
    return NoError;
}

GSErrCode ACAPI_View_Get3DWindowSets(API_3DWindowInfo* windowInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_Get3DWindowSets")) return err;
    if (windowInfo == nullptr) return APIERR_BADPARS;
    *windowInfo = TheWindow().GetWindowInfo();
    return NoError;
}

GSErrCode ACAPI_View_Get3DCuttingPlanes(API_3DCutPlanesInfo* cutInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_Get3DCuttingPlanes")) return err;
    if (cutInfo == nullptr) return APIERR_BADPARS;
    const vhost::Window3D& window = TheWindow();
    const auto& planes = window.GetCutPlanes();
    GSHandle shapes = nullptr;
    // With no planes nothing is allocated: shapes stays null and nShapes is 0, so the caller has
    // no handle to release.
    if (!planes.empty()) {
        shapes =
            BMAllocateHandle(static_cast<GSSize>(planes.size() * sizeof(API_3DCutShapeType)), 0, 0);
        if (shapes == nullptr) return APIERR_MEMFULL;
        auto* entries = reinterpret_cast<API_3DCutShapeType*>(*shapes);
        for (std::size_t i = 0; i < planes.size(); ++i) {
            API_3DCutShapeType entry{};
            entry.pa = planes[i].pa;
            entry.pb = planes[i].pb;
            entry.pc = planes[i].pc;
            entry.pd = planes[i].pd;
            // Copied from a value-initialised local, so cutStatus is always 0 and padding is zero.
            std::memcpy(&entries[i], &entry, sizeof entry);
        }
    }
    cutInfo->isCutPlanes = window.GetCutPlanesOn();
    cutInfo->nShapes = static_cast<Int16>(planes.size());
    cutInfo->shapes = shapes;
    return NoError;
}

GSErrCode ACAPI_View_GetCurrentWindowSight(Modeler::SightPtr* sight) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_GetCurrentWindowSight")) return err;
    if (sight == nullptr) return APIERR_BADPARS;
    *sight = std::make_shared<const Modeler::Sight>(TheWindow().GetCamera());
    return NoError;
}

// The unnamed bool is not read.
GSErrCode ACAPI_View_Change3DProjectionSets(const API_3DProjectionInfo* projection, bool) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_Change3DProjectionSets")) {
        return err;
    }
    if (projection == nullptr) return APIERR_BADPARS;
    return TheWindow().SetProjection(*projection) ? NoError : APIERR_BADPARS;
}

GSErrCode ACAPI_View_Change3DWindowSets(const API_3DWindowInfo* windowInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_Change3DWindowSets")) return err;
    if (windowInfo == nullptr) return APIERR_BADPARS;
    return TheWindow().SetWindowInfo(*windowInfo) ? NoError : APIERR_BADPARS;
}

GSErrCode ACAPI_View_Change3DCuttingPlanes(const API_3DCutPlanesInfo* cutInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_Change3DCuttingPlanes")) {
        return err;
    }
    if (cutInfo == nullptr) return APIERR_BADPARS;
    // What it refuses is also written to the debug output with the count it was given, so a
    // test sees a request that should never have been made.
    const auto refuse = [cutInfo](const char* why) {
        vhost::Record(vhost::channel::Debug, "ACAPI_View_Change3DCuttingPlanes refused " +
                                                 std::to_string(cutInfo->nShapes) +
                                                 " planes: " + why);
        return APIERR_BADPARS;
    };
    // The range is checked before the cast to size_t, so a negative count never becomes a huge
    // size. For example, -1 is refused and logged as "refused -1 planes: count out of range".
    if (cutInfo->nShapes < 0 || cutInfo->nShapes > 1000) return refuse("count out of range");
    const auto count = static_cast<std::size_t>(cutInfo->nShapes);
    std::vector<Geometry::PlaneEq> planes;
    if (count > 0) {
        if (cutInfo->shapes == nullptr) return refuse("no memory handle");
        // Three planes need 3 * sizeof(API_3DCutShapeType) bytes; a larger handle is accepted and
        // its extra bytes are ignored.
        if (BMGetHandleSize(cutInfo->shapes) <
            static_cast<GSSize>(count * sizeof(API_3DCutShapeType))) {
            return refuse("memory handle too small");
        }
        for (std::size_t i = 0; i < count; ++i) {
            API_3DCutShapeType entry{};
            // Each entry is copied out byte-wise from its offset, so the handle's contents need no
            // particular alignment.
            std::memcpy(&entry, *cutInfo->shapes + i * sizeof entry, sizeof entry);
            for (double v : {entry.pa, entry.pb, entry.pc, entry.pd}) {
                // Bad values return without refuse's debug record. Nothing has reached the window
                // yet, because planes is local until after the loop.
                if (!std::isfinite(v)) return APIERR_BADPARS;
            }
            if (entry.pa == 0.0 && entry.pb == 0.0 && entry.pc == 0.0) return APIERR_BADPARS;
            planes.push_back({entry.pa, entry.pb, entry.pc, entry.pd});
        }
    }
    // Reached only when every plane passed, so the window changes all at once; a count of 0 clears
    // the planes and applies only the on/off switch.
    TheWindow().SetCutPlanes(cutInfo->isCutPlanes, planes);
    return NoError;
}

// Rebuild and Redraw change no state; they only write a record.
GSErrCode ACAPI_View_Rebuild() {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_Rebuild")) return err;
    vhost::Record(vhost::channel::View, "rebuild");
    return NoError;
}

GSErrCode ACAPI_View_Redraw() {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_Redraw")) return err;
    vhost::Record(vhost::channel::View, "redraw");
    return NoError;
}
