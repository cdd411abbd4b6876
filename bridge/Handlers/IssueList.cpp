/*
 * Answers the list page's requests for the active project's issues, the user and the offered
 * actions, reading the active hub and project from the shared application state on each call.
 * Listing issues also places pinpoint markers when the global marker switch is on, and the offered
 * actions follow that same switch and the front window's type.
 */
#include "Handlers/IssueList.hpp"

#include <algorithm>

#include "ACAPI/Element.hpp"
#include "Handlers/MarkerTracking.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Session/AppState.hpp"

namespace mirlec::services::WebIncommingInteractions {

namespace {

// The one user the page asks about.
constexpr Int32 InfoUserId = 1892;

}  // namespace

std::optional<mirlec::webRequestModels::ResponseIssues> GetIssues(
    const mirlec::webRequestModels::GetIssues& query) {
    const auto state = AppState::GetInstance();
    const auto active = state->Active();
    if (!active) return std::nullopt;

    const Int32 pageSize = state->IssuesPerPage;
    // A page of 0 or -3 becomes 1, as does an absent one; this number, not anything the service
    // answers, is what CurrentPage reports back.
    const Int32 page = std::max<Int32>(query.Page.ValueOr(1), 1);
    const auto issues = PellaroClient::GetInstance()->GetIssues(active->hubId, active->projectId,
                                                                pageSize, page, query);
    if (!issues) return std::nullopt;

    mirlec::webRequestModels::ResponseIssues answer;
    for (const pellaro::models::Issue& issue : issues->issues) answer.Issues.Push(issue);
    answer.CurrentPage.Set(page);
    // An absent total from the service reads as 0, so the page always gets numbers.
    answer.TotalPageCount.Set(issues->pagination.TotalPages.ValueOr(0));
    answer.RequestedPageSize.Set(pageSize);
    // ReturnedIssues is the service's total count, not the size of this page: with 25 issues per
    // page out of 140, it reports 140.
    answer.ReturnedIssues.Set(issues->pagination.TotalCount.ValueOr(0));

    if (markers::GlobalCreateSphereState()) {
        for (const pellaro::models::Issue& issue : issues->issues) {
            // Markers are placed after the answer is built; issues without an id, or whose markers
            // the user removed, get none.
            if (issue.Id.HasValue() && !markers::IsRemovedIssue(issue.Id.Get()))
                markers::CreateSpheresForIssue(issue);
        }
    }
    return answer;
}

std::optional<pellaro::models::HubUser> GetUserInfo() {
    const auto state = AppState::GetInstance();
    if (!state->ActiveHub || !state->ActiveHub->Id.HasValue()) return std::nullopt;
    return PellaroClient::GetInstance()->GetHubUser(state->ActiveHub->Id.Get(), InfoUserId);
}

mirlec::webmodels::response::UiActions GetUiActions() {
    const bool modelWindow = InModelWindow();
    const bool markersOn = markers::GlobalCreateSphereState();
    mirlec::webmodels::response::UiActions actions;
    actions.CanCreateIssue.Set(modelWindow);
    actions.CanCreateIssueFromLocation.Set(modelWindow);
    actions.CanCreateIssueFromViews.Set(true);
    actions.CanShowAllClashPinpoints.Set(!markersOn);
    actions.CanHideAllClashPinpoints.Set(markersOn);
    return actions;
}

bool InModelWindow() {
    // A failed window query counts as not a model window, so GetUiActions then withholds the two
    // issue-creation actions that depend on the view.
    API_WindowInfo window{};
    if (ACAPI_Window_GetCurrentWindow(&window) != NoError) return false;
    return window.typeID == APIWind_FloorPlanID || window.typeID == APIWind_3DModelID;
}

}  // namespace mirlec::services::WebIncommingInteractions
