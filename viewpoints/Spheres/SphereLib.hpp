#pragma once

#include <memory>
#include <optional>

#include "ACAPI/APIGeometry.hpp"
#include "ACAPI/APIGuid.hpp"
#include "ACAPI/Attribute.hpp"
#include "ACAPI/UserInput.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/UnID.hpp"
#include "GSRoot/UniString.hpp"
#include "InputOutput/Location.hpp"

namespace mirlec::services {

// The marker sphere library part "ClashPinpointSphere" that the add-on writes into the folder
// "Pellaro" of the project's embedded library, its material "PellaroSphereColor", picking a point
// in the model and creating one sphere there. Main thread only.
//
// Writing the part or the material changes the model: only CreateSphere does so, inside its
// undoable command. Code that must not change the model looks the part up with FindLibPartIndex.
class SphereLib {
public:
    // The library service, created on first use.
    static std::shared_ptr<SphereLib> GetInstance();
    // Drops the service (tests start from a process without one).
    static void ResetForTesting();

    // The marker part's index: found in the library, else written anew (CreateLibPart).
    Int32 GetLibPartIndex();
    // The marker part's index when the library holds it; never writes it.
    std::optional<Int32> FindLibPartIndex() const;
    // Writes the marker part with its sections and answers its index; -1 when no library folder
    // location could be had.
    Int32 CreateLibPart();
    // The add-on's library folder: "Pellaro" in the embedded library's folder (the embedded
    // library's folder itself when "Pellaro" cannot be made there). *location is a new location
    // the caller deletes, or null when the project has no embedded library. Answers 0, or
    // APIERR_MEMFULL when the location cannot be allocated.
    GSErrCode GetLibraryFolder(IO::Location** location);
    // The material "PellaroSphereColor" (found ignoring case, else created), also written to
    // *index; -1 when the materials cannot be counted.
    API_AttributeIndex GetSphereMaterial(API_AttributeIndex* index);
    // A marker sphere at the model point, created inside the undoable command
    // "creating clashpinpoint" and observed; the null guid when nothing was created.
    API_Guid CreateSphere(const API_Coord3D& point);
    // CreateSphere's work without its undoable command and observer, for callers that run it
    // inside a command of their own: the part (written when missing), the material, the element
    // on the first story's level, layer 1. The null guid when nothing was created.
    API_Guid PlaceSphere(const API_Coord3D& point);
    // Lets the user click a point; none when the user cancelled.
    std::optional<API_GetPointType> PickPoint();

    // True once the user picked the point of an issue being created from a location.
    bool spherePlaced = false;
};

// "{" + main GUID + "}-{" + revision GUID + "}", each GUID in its text form.
GS::UniString LibPartUnIdToString(const GS::UnID& unId);

}  // namespace mirlec::services
