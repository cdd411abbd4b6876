/*
 * Copies layout data (drawing and marker fields) from model elements into API_Element, and hands
 * out a marker's coordinate lists as host memory handles. GetMemo allocates up to three handles
 * into the memo. DisposeMemoCoords releases them and nulls the pointers, so each successful
 * GetMemo is meant to be paired with a dispose.
 */
#include "ACAPI/ElementData.hpp"
#include "ACAPI/ElementRecord.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "GSRoot/UniString.hpp"
#include "GSRoot/detail/Windows1252.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"

namespace {

const vhost::Element* FindElement(const API_Guid& guid) {
    return vhost::Host::Current()->GetModel().FindElement(APIGuid2GSGuid(guid));
}

// A host memory handle holding the points; null for no points or when memory runs out.
API_Coord** CoordHandle(const std::vector<API_Coord>& coords) {
    // An empty list gives a null handle rather than a zero-length one.
    if (coords.empty()) return nullptr;
    GSHandle handle = nullptr;
    // The size is the point count times sizeof(API_Coord); for example, 3 points take 3 *
    // sizeof(API_Coord) bytes, copied from the vector.
    if (BMPtrToHandle(coords.data(), &handle,
                      static_cast<GSSize>(coords.size() * sizeof(API_Coord))) != NoError) {
        // A failed allocation also yields null, so the caller cannot tell it apart from an empty
        // list.
        return nullptr;
    }
    return reinterpret_cast<API_Coord**>(handle);
}

void KillCoords(API_Coord**& coords) {
    GSHandle handle = reinterpret_cast<GSHandle>(coords);
    BMKillHandle(&handle);
    // The pointer is nulled after the handle is killed, so the memo holds no pointer to freed
    // memory.
    coords = nullptr;
}

}  // namespace

void vhost::FillLayoutData(const vhost::Element& found, API_Element* element) {
    if (found.drawing) {
        const vhost::DrawingData& d = *found.drawing;
        API_DrawingType& out = element->drawing;
        // The model keeps names as UTF-8; the API record gets Windows-1252.
        const std::string name = vhost::Windows1252FromUtf8(d.name);
        // At most size - 1 bytes are copied and the last byte is left as it was, so a
        // value-initialised record keeps a terminating NUL. A longer name is cut.
        std::memcpy(out.name, name.data(), std::min(name.size(), sizeof out.name - 1));
        out.ratio = d.ratio;
        out.magnification = d.magnification;
        out.angle = d.angle;
        out.pos = d.pos;
        out.origin = d.origin;
        out.sourceGuid = GSGuid2APIGuid(d.sourceGuid);
    }
    // Drawing and marker data are filled independently; an element carrying both fills both parts.
    if (found.marker) {
        element->marker.viewGuid = GSGuid2APIGuid(found.marker->viewGuid);
        element->marker.drawingGuid = GSGuid2APIGuid(found.marker->drawingGuid);
        element->marker.linkedGuid = GSGuid2APIGuid(found.marker->linkedGuid);
    }
}

GSErrCode ACAPI_Element_GetMemo(const API_Guid& guid, API_ElementMemo* memo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_GetMemo")) return err;
    if (memo == nullptr) return APIERR_BADPARS;
    const vhost::Element* found = FindElement(guid);
    if (found == nullptr) return APIERR_BADID;
    // Only elements with marker data have coordinates; others leave the memo untouched.
    if (!found->marker) return APIERR_BADELEMENTTYPE;
    // Any handles already in the memo are overwritten, not released.
    memo->mainCoords = CoordHandle(found->marker->mainCoords);
    memo->distCoords = CoordHandle(found->marker->distCoords);
    memo->depthCoords = CoordHandle(found->marker->depthCoords);
    return NoError;
}

void vhost::DisposeMemoCoords(API_ElementMemo* memo) {
    KillCoords(memo->mainCoords);
    KillCoords(memo->distCoords);
    KillCoords(memo->depthCoords);
}
