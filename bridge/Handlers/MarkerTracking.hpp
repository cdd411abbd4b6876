#pragma once

// What the page handlers ask of the marker spheres, each call forwarding to the tracker operation
// it names; the tracker creates, tags and deletes the spheres in the model inside its undoable
// commands.

#include "ACAPI/APIGuid.hpp"
#include "GSRoot/Definitions.hpp"
#include "Models/IssueRecords.hpp"

namespace mirlec::services::WebIncommingInteractions::markers {

// HasSpheresForIssue: the tracker holds a sphere for one of the issue's viewpoints.
bool HasSpheresForIssue(const pellaro::models::Issue& issue);
// CreateSpheresForIssues with the one issue.
void CreateSpheresForIssue(const pellaro::models::Issue& issue);
// RemoveSpheresForIssue: forgets the issue's spheres and remembers that the user removed them.
void RemoveSpheresForIssue(const pellaro::models::Issue& issue);
// The global create-sphere state: whether listing issues places their markers.
bool GlobalCreateSphereState();
// SetGlobalCreateSphereState; turning it off removes every sphere.
void SetGlobalCreateSphereState(bool state);
// ResetOnPellaroProjectChange: every sphere removed and the tables emptied.
void ResetOnProjectChange();
// Removes the temporary sphere of an issue being created from a location, inside the undoable
// command "removing temp sphere"; a null guid is ignored.
void DeleteTemporarySphere(const API_Guid& sphere);
// The user removed the issue's spheres (the issue list gives it none).
bool IsRemovedIssue(Int32 issueId);

}  // namespace mirlec::services::WebIncommingInteractions::markers
