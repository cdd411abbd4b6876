#pragma once

#include <memory>
#include <optional>

#include "ACAPI/APIGuid.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/HashTable.hpp"
#include "Models/IssueRecords.hpp"
#include "Spheres/ViewpointTag.hpp"

namespace mirlec::services {

// Knows which marker sphere in the model shows the pinpoint of which viewpoint: creates an
// issue's spheres, removes them, deletes all of them, and rebuilds its table from the tags the
// spheres carry when a project is opened. Main thread only.
//
// Every change of the model runs inside one named undoable command: "creating clashpinpoint"
// (a sphere and its tag), "removing clashpinpoint" (an issue's spheres), "deleting clashpinpoint"
// (every marker sphere). Rebuilding and deleting only look the marker part up; they never write
// it.
class SphereTracker {
public:
    // The tracker, created on first use.
    static std::shared_ptr<SphereTracker> GetInstance();
    // The tracker when one exists, without creating it.
    static std::shared_ptr<SphereTracker> PeekInstance();
    // Rebuilds the table from the spheres stored in the model, when the tracker exists.
    static void RestoreFromModel();
    // Drops the tracker (tests start from a process without one).
    static void ResetForTesting();

    // Creates, tags and records a sphere for every pinpoint of the issue's viewpoints that has
    // none yet, and forgets that the user removed the issue's spheres. Markers switched off do not
    // stop it.
    void CreateSpheresForIssues(const pellaro::models::Issue& issue);
    // True when one of the issue's viewpoints has a sphere.
    bool HasSpheresForIssue(const pellaro::models::Issue& issue) const;
    // Deletes the issue's spheres and remembers the issue as removed.
    void RemoveSpheresForIssue(const pellaro::models::Issue& issue);
    // Deletes every marker sphere of the model and forgets all of them.
    void ResetOnPellaroProjectChange();
    // Switches markers on (forgetting the removed issues) or off (deleting every marker sphere).
    void SetGlobalCreateSphereState(bool on);

    // Writes the tag on the sphere, inside the undoable command "creating clashpinpoint"; true
    // when the host stored it.
    bool TagSphere(Int32 issueId, Int32 viewpointId, const API_Guid& sphere);
    // The tag the element carries; none when it has no tag of this add-on.
    std::optional<SphereTracking::ViewpointTag> ReadSphereTag(const API_Guid& element) const;

    // Records the viewpoint's sphere unless the viewpoint has one already; false then.
    bool AddSphere(Int32 viewpointId, const API_Guid& sphere);
    // Forgets the first entry whose sphere is the element (deleted in the host).
    void ForgetSphere(const API_Guid& sphere);

    // Markers are switched on.
    bool globalCreateSphereState = true;
    // Issues whose spheres the user removed.
    GS::Array<Int32> removedIssueIds;
    // Viewpoint id -> its sphere element; at most one sphere per viewpoint (Add keeps the first).
    GS::HashTable<Int32, API_Guid> viewpointSpheres;

private:
    void DeleteAllSpheres();
    void Rebuild();
};

}  // namespace mirlec::services
