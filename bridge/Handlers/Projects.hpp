#pragma once

// Page handlers: hubs and projects, the active project, and the clipping flag the pages keep.

#include <optional>

#include "GSRoot/Array.hpp"
#include "GSRoot/UniString.hpp"
#include "Models/HubProjectUser.hpp"
#include "WebModels/PageRequests.hpp"

namespace mirlec::services::WebIncommingInteractions {

// "getHubs": the user's hubs; an empty array when the service refuses.
GS::Array<pellaro::models::Hub> GetHubs();

// "getProjects": the projects of the hub named by the plain text, passed on unchecked.
GS::Array<pellaro::models::ShortProject> GetProjects(const GS::UniString& hubId);

// "getProject": the project, when the request names a hub and a project and the service has it.
std::optional<pellaro::models::Project> GetProject(
    const mirlec::webRequestModels::GetProject& request);

// "getProjectModelFolders": the model folders of the hub and project the request names (not the
// active ones); empty unless it names both.
GS::Array<pellaro::models::ModelFolder> GetProjectModelFolders(
    const mirlec::webRequestModels::GetProject& request);

// "moveModelToFolder": moves the model when the request names hub, project, model and folder.
bool MoveModelToFolder(const mirlec::webmodels::requests::MoveFileRequest& request);

// "setActiveProject": makes the request's hub and project the active ones. Answers whether a
// project is now active. Choosing another project removes the markers of the one before and
// forgets the cached issue.
bool SetActiveProject(const mirlec::webRequestModels::GetProject& request);

// "getActiveProject": the active project, when one is chosen.
std::optional<pellaro::models::Project> GetActiveProject();

// "getClippingAreaOnlyState": the pages' clipping flag.
bool GetClippingAreaOnlyState();

// "toggleClippingAreaOnlyState": inverts the flag; its new value.
bool ToggleClippingAreaOnlyState();

}  // namespace mirlec::services::WebIncommingInteractions
