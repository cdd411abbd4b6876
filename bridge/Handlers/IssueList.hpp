#pragma once

// Page handlers: the active project's issue list, the user and what the list page may offer.

#include <optional>

#include "Models/HubProjectUser.hpp"
#include "WebModels/PageAnswers.hpp"
#include "WebModels/PageRequests.hpp"

namespace mirlec::services::WebIncommingInteractions {

// "getIssues": one page of the active project's issues (the query's own hub and project are not
// used; a page number below 1, or none, means page 1). Nothing without an active project or when
// the service gives no page. With markers on, issues whose markers the user did not remove get
// them.
std::optional<mirlec::webRequestModels::ResponseIssues> GetIssues(
    const mirlec::webRequestModels::GetIssues& query);

// "getUserInfo": hub user 1892 of the active hub; nothing without one or when it is not found.
std::optional<pellaro::models::HubUser> GetUserInfo();

// "getUiActions": creating issues is offered in a floor plan or the 3D window, showing or hiding
// every marker by the marker switch.
mirlec::webmodels::response::UiActions GetUiActions();

// The front window is a floor plan or the 3D window, where issues are made from the view.
bool InModelWindow();

}  // namespace mirlec::services::WebIncommingInteractions
