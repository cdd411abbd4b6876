#pragma once

#include <memory>
#include <optional>

#include "ACAPI/APIGuid.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/HashTable.hpp"
#include "GSRoot/UniString.hpp"
#include "Models/HubProjectUser.hpp"
#include "Models/IssueRecords.hpp"

namespace mirlec::services {

// A viewpoint image changed in the external image editor, waiting to be sent with the edited
// issue.
struct EditedImage {
    GSHandle image = nullptr;  // the image bytes; owned by the session state
    GS::UniString fileName;
};

// The one record of what the user is working on through the web pages. Its members are read
// and written directly by the page handlers, on the main thread.
//
// NOT YET COMPLETE: the hub, the current view capture, the picked location, the edited issue,
// the multiple-edit identifiers and the cached issue arrive with the handlers that use them;
// for now it holds what start-up, the menu, the windows and the page object need.
class AppState {
public:
    // The session state, created on first use. A new state takes the configured page size when
    // the configuration service holds one, else 25.
    static std::shared_ptr<AppState> GetInstance();
    // The session state when one exists, without creating it.
    static std::shared_ptr<AppState> PeekInstance();
    // Drops the state (tests start from a process without one).
    static void ResetForTesting();

    AppState() = default;
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Empties ImagesInEditor and EditedImages, releasing every image.
    void ClearEditedImages();

    // The project chosen in the main palette.
    std::optional<pellaro::models::Project> ActiveProject;
    // Viewpoint id -> its image as changed in the image editor.
    GS::HashTable<Int32, EditedImage> EditedImages;
    // The marker sphere placed for an issue being created from a location.
    std::optional<API_Guid> TemporarySphere;
    // Issues per page of every issue-list request.
    Int32 IssuesPerPage = 25;
    // The edit window serves several issues at once.
    bool MultipleEdit = false;
    // Viewpoint ids whose image is open in the image editor.
    GS::Array<Int32> ImagesInEditor;

    // ---- The chosen hub and project, the issues under edit and the cached issue.

    // The hub and project every service call of the page handlers goes to.
    struct ActiveContext {
        GS::UniString hubId;
        Int32 projectId = 0;
    };
    // Both ids when a hub and a project with ids are chosen; nothing otherwise, so no handler
    // ever reads an absent member.
    std::optional<ActiveContext> Active() const;

    // Makes the hub whose id equals `hubId` (ignoring case) the active one. A hub id that matches
    // nothing (also when the hub list could not be read) clears the hub and the project. Answers
    // whether a hub is now active.
    bool SetActiveHub(const GS::UniString& hubId);
    // Makes the project the active one when the hub lists it, as the service gives it; clears the
    // project otherwise. Answers whether the hub lists it.
    bool LoadProjectContext(const GS::UniString& hubId, Int32 projectId);
    // Copies the issue into EditedIssue and drops the edited images.
    bool SetEditedIssue(const pellaro::models::Issue& issue);
    // Logout: every member back to its initial value except IssuesPerPage and ClippingAreaOnly.
    // The temporary sphere is forgotten here; deleting it from the model is the caller's.
    void ClearSession();

    // The hub chosen in the main palette.
    std::optional<pellaro::models::Hub> ActiveHub;
    // The issue the issue-edit and viewpoints windows show.
    std::optional<pellaro::models::Issue> EditedIssue;
    // A flag the pages keep; nothing else reads it.
    bool ClippingAreaOnly = false;
    // The issue ids of the current multiple edit.
    GS::Array<Int32> MultipleEditIssueIds;
    // The issue last fetched for the issue actions; dropped when the project changes, at logout
    // and after every change a page makes, so it never outlives what it shows.
    std::optional<pellaro::models::Issue> CachedIssue;
};

}  // namespace mirlec::services
