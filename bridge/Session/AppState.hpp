#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "ACAPI/APIGuid.hpp"
#include "Configuration/Configuration.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/HashTable.hpp"
#include "GSRoot/UniString.hpp"
#include "Models/HubProjectUser.hpp"
#include "Models/IssueRecords.hpp"
#include "Models/Requests/ViewpointBodies.hpp"

namespace mirlec::services {

// A viewpoint image changed in the external image editor, waiting to be sent with the edited
// issue.
struct EditedImage {
    GSHandle image = nullptr;  // the image bytes; owned by the session state
    GS::UniString fileName;
};

// A model point the user picked, in the service's coordinates.
struct PickedPoint {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
};

// The one record of what the user is working on through the web pages. Its members are read
// and written directly by the page handlers, on the main thread.
class AppState {
public:
    // Issues per page when the configuration gives no usable page size.
    static constexpr Int32 DefaultIssuesPerPage = 25;

    // The session state, created on first use with ConfiguredIssuesPerPage of the configuration
    // service's configuration.
    static std::shared_ptr<AppState> GetInstance();
    // The session state when one exists, without creating it.
    static std::shared_ptr<AppState> PeekInstance();
    // Drops the state (tests start from a process without one).
    static void ResetForTesting();

    // The configuration's PageSize when it is set and at least 1, else DefaultIssuesPerPage: a
    // page size of 0 or less would ask the service for pages that hold no issue.
    static Int32 ConfiguredIssuesPerPage(
        const std::optional<configuration::Configuration>& configuration);

    AppState() = default;
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Empties ImagesInEditor and EditedImages, releasing every image.
    void ClearEditedImages();

    // Takes a picture and a viewpoint of the current host view into SnapshotImage and
    // CurrentViewpoint; the viewpoint carries PickedLocation as its manual location when one is
    // held. Always true. A picture that was saved but cannot be read back throws
    // GS::GSException; the state is then unchanged.
    bool SnapshotCurrentView();
    // Keeps a picked model point, converted into the service's coordinates, as PickedLocation.
    void SetPickedLocation(double x, double y, double z);
    // Makes `image` (PNG bytes, or null) the SnapshotImage, releasing the one it replaces.
    void SetSnapshotImage(GSHandle image);

    // The project chosen in the main palette.
    std::optional<pellaro::models::Project> ActiveProject;
    // The last capture of the current host view: the body of every viewpoint the handlers
    // create or update.
    std::optional<pellaro::models::requests::put::Viewpoint> CurrentViewpoint;
    // The point the user last picked, in the service's coordinates.
    std::optional<PickedPoint> PickedLocation;
    // Viewpoint id -> its image as changed in the image editor.
    GS::HashTable<Int32, EditedImage> EditedImages;
    // PNG bytes of the last view snapshot or of the image the page set; owned by the session
    // state (replace it through SetSnapshotImage).
    GSHandle SnapshotImage = nullptr;
    // The marker sphere placed for an issue being created from a location.
    std::optional<API_Guid> TemporarySphere;
    // Issues per page of every issue-list request.
    Int32 IssuesPerPage = DefaultIssuesPerPage;
    // A flag the pages keep; nothing else reads it.
    bool ClippingAreaOnly = false;
    // The edit window serves several issues at once.
    bool MultipleEdit = false;
    // Viewpoint ids whose image is open in the image editor.
    GS::Array<Int32> ImagesInEditor;

    // ---- What the image-editor workers share with the main thread.

    // Guards ImagesInEditor, EditedImages and EditorSession: image-editor workers change them
    // from their own threads.
    mutable std::mutex EditorTablesLock;
    // Counts the sessions ended by a logout; a worker started in an earlier session drops its
    // result.
    UInt64 EditorSession = 0;
    // The viewpoint ids of EditedImages, in the table's order.
    GS::Array<Int32> GetEditedImageIds() const;
    // A copy of the viewpoint's edited image (a new handle the caller frees, or null when the
    // saved image was empty) with its file extension; no handle and an empty text when the
    // viewpoint has none.
    EditedImage GetEditedImage(Int32 viewpointId) const;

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
    // The issue ids of the current multiple edit.
    GS::Array<Int32> MultipleEditIssueIds;
    // The issue last fetched for the issue actions; dropped when the project changes, at logout
    // and after every change a page makes, so it never outlives what it shows.
    std::optional<pellaro::models::Issue> CachedIssue;
};

}  // namespace mirlec::services
