#pragma once

#include <memory>
#include <optional>

#include "ACAPI/APIGuid.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/HashTable.hpp"
#include "GSRoot/UniString.hpp"
#include "Models/HubProjectUser.hpp"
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
    Int32 IssuesPerPage = 25;
    // A flag the pages keep; nothing else reads it.
    bool ClippingAreaOnly = false;
    // The edit window serves several issues at once.
    bool MultipleEdit = false;
    // Viewpoint ids whose image is open in the image editor.
    GS::Array<Int32> ImagesInEditor;
};

}  // namespace mirlec::services
