/*
 * Takes a PNG picture of the front window. The current database decides whether the export is 2D
 * or 3D. The handle's bytes become Base64 text in the snapshot, and the same handle is given to
 * the holder, which also builds a native image from it.
 */
#include "KR_DTO/Snapshot.hpp"

#include <memory>
#include <string>

#include "ACAPI/Database.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Json/Base64.hpp"
#include "KR_DTO/SnapshotHolder.hpp"
#include "Snapshot/SnapshotExport.hpp"

namespace KR_DTO::Viewpoints {

Snapshot& Snapshot::Capture(SnapshotHolder& holder, Snapshot& snapshot) {
    // Reset first so that every early return leaves an empty snapshot rather than values from an
    // earlier capture.
    snapshot = Snapshot();

    API_DatabaseInfo database{};
    if (ACAPI_Database_GetCurrentDatabase(&database) != NoError) return snapshot;

    API_SavePars_Picture pars{};
    pars.colorDepth = APIColorDepth_TC24;
    pars.dithered = false;
    // Only the 3D model window is exported as a 3D picture; every other database counts as a 2D
    // view.
    pars.view2D = database.typeID != APIWind_3DModelID;
    pars.crop = true;
    pars.keepSelectionHighlight = true;

    GSHandle png = SnapshotExport::SaveCurrentViewAsPng(SnapshotExport::GetTempImageFolder(), pars);
    if (png == nullptr) return snapshot;
    const GSSize size = BMGetHandleSize(png);
    // No holder takes an empty handle, so it is freed here.
    if (size <= 0) {
        BMKillHandle(&png);
        return snapshot;
    }

    const std::string bytes(*png, static_cast<std::size_t>(size));
    snapshot.snapshot_type.SetString("PNG");
    snapshot.snapshot_data.SetString(Base64Encode(bytes));
    // From here on the holder owns the handle and frees any handle it held before.
    holder.SetPng(png);
    holder.image = std::make_unique<NewDisplay::NativeImage>(*png, static_cast<USize>(size),
                                                             NewDisplay::NativeImage::PNG);
    return snapshot;
}

}  // namespace KR_DTO::Viewpoints
