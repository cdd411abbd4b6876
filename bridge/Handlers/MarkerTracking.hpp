#pragma once

// What the page handlers ask of the marker spheres. The tracker's sphere operations (creating,
// tagging, deleting spheres in the model) arrive with the marker sphere library part; until then
// these calls act on the tracker's tables alone, and creating spheres does nothing. Each call
// names the tracker operation it stands for.

#include "ACAPI/APIGuid.hpp"
#include "GSRoot/Definitions.hpp"
#include "Models/IssueRecords.hpp"

namespace mirlec::services::WebIncommingInteractions::markers {

// HasSpheresForIssue: the tracker holds a sphere for one of the issue's viewpoints.
bool HasSpheresForIssue(const pellaro::models::Issue& issue);
// CreateSpheresForIssues with the one issue. Not yet: creates nothing.
void CreateSpheresForIssue(const pellaro::models::Issue& issue);
// RemoveSpheresForIssue: forgets the issue's spheres and remembers that the user removed them.
void RemoveSpheresForIssue(const pellaro::models::Issue& issue);
// The global create-sphere state: whether listing issues places their markers.
bool GlobalCreateSphereState();
// SetGlobalCreateSphereState; turning it off removes every sphere.
void SetGlobalCreateSphereState(bool state);
// ResetOnPellaroProjectChange: every sphere removed and the tables emptied.
void ResetOnProjectChange();
// Removes the temporary sphere of an issue being created from a location, when one is placed.
// Not yet: there is no sphere to delete before spheres can be created.
void DeleteTemporarySphere(const API_Guid& sphere);
// The user removed the issue's spheres (the issue list gives it none).
bool IsRemovedIssue(Int32 issueId);

}  // namespace mirlec::services::WebIncommingInteractions::markers
