/*
 * Forwards page-handler calls to the shared SphereTracker singleton, except DeleteTemporarySphere,
 * which acts on the model itself. The global switch and the removed-issue ids are read straight
 * from the tracker's fields, so every handler sees one marker state.
 */
#include "Handlers/MarkerTracking.hpp"

#include "ACAPI/ElementRecord.hpp"
#include "ACAPI/Undo.hpp"
#include "GSRoot/Array.hpp"
#include "Spheres/SphereTracker.hpp"

namespace mirlec::services::WebIncommingInteractions::markers {

bool HasSpheresForIssue(const pellaro::models::Issue& issue) {
    return SphereTracker::GetInstance()->HasSpheresForIssue(issue);
}

void CreateSpheresForIssue(const pellaro::models::Issue& issue) {
    SphereTracker::GetInstance()->CreateSpheresForIssues(issue);
}

void RemoveSpheresForIssue(const pellaro::models::Issue& issue) {
    SphereTracker::GetInstance()->RemoveSpheresForIssue(issue);
}

bool GlobalCreateSphereState() {
    return SphereTracker::GetInstance()->globalCreateSphereState;
}

void SetGlobalCreateSphereState(bool state) {
    SphereTracker::GetInstance()->SetGlobalCreateSphereState(state);
}

void ResetOnProjectChange() {
    SphereTracker::GetInstance()->ResetOnPellaroProjectChange();
}

void DeleteTemporarySphere(const API_Guid& sphere) {
    // A default-constructed guid means there is no temporary sphere, so no undoable command is
    // opened.
    if (sphere == API_Guid{}) return;
    ACAPI_CallUndoableCommand("removing temp sphere", [&sphere]() -> GSErrCode {
        // The element delete takes a list, so the one guid is wrapped in one; its error code
        // becomes the command's result.
        GS::Array<API_Guid> list;
        list.Push(sphere);
        return ACAPI_Element_Delete(list);
    });
}

bool IsRemovedIssue(Int32 issueId) {
    return SphereTracker::GetInstance()->removedIssueIds.Contains(issueId);
}

}  // namespace mirlec::services::WebIncommingInteractions::markers
