#pragma once

#include <memory>

#include "ACAPI/APIGuid.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/HashTable.hpp"

namespace mirlec::services {

// Knows which marker sphere in the model shows the pinpoint of which viewpoint: its tables and
// the life cycle the project and element event handlers drive.
class SphereTracker {
public:
    // The tracker, created on first use.
    static std::shared_ptr<SphereTracker> GetInstance();
    // The tracker when one exists, without creating it.
    static std::shared_ptr<SphereTracker> PeekInstance();
    // Rebuilds the tables from the spheres stored in the model, when the tracker exists.
    static void RestoreFromModel();
    // Drops the tracker (tests start from a process without one).
    static void ResetForTesting();

    // Markers are switched on.
    bool globalCreateSphereState = true;
    // Issues whose spheres the user removed.
    GS::Array<Int32> removedIssueIds;
    // Viewpoint id -> its sphere element; at most one sphere per viewpoint (Add keeps the first).
    GS::HashTable<Int32, API_Guid> viewpointSpheres;
};

}  // namespace mirlec::services
