#include "Handlers/CreateIssueDialogs.hpp"

#include <optional>
#include <string>

#include "ACAPI/APIGuid.hpp"
#include "ACAPI/Automation.hpp"
#include "ACAPI/Navigator.hpp"
#include "ACAPI/Reporting.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Handlers/MainPalette.hpp"
#include "Handlers/MarkerTracking.hpp"
#include "Json/Base64.hpp"
#include "Navigator/NavigatorItemList.hpp"
#include "Navigator/NavigatorItemName.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Posting/MessageLoopExt.hpp"
#include "Session/AppState.hpp"
#include "Spheres/SphereLib.hpp"
#include "Spheres/SphereTracker.hpp"
#include "Windows/IWindowManager.hpp"
#include "Windows/PaletteIdentifiers.hpp"

namespace mirlec::services::WebIncommingInteractions {

namespace {

using CreateIssueRequest = mirlec::webmodels::requests::CreateIssue;
using ztWebEngine::PaletteIdentifiers;

constexpr const char* ShowFirstPage = "ApplyFilter({Page: 1});";

void PostStep(void (*step)()) {
    messageloop::MessageLoopExt::GetInstance()->Post(step, GS::Message::NormalPriority);
}

// A fresh page in the dialog, then the dialog itself (a dialog's Show returns once it closed).
void ReloadAndShow(PaletteIdentifiers id) {
    const auto manager = controllers::IWindowManager::Installed();
    if (!manager) return;
    manager->Reload(id, nullptr);
    manager->Show(id);
}

void Close(PaletteIdentifiers id) {
    if (const auto manager = controllers::IWindowManager::Installed()) manager->Close(id);
}

// The created issue's first viewpoint, when it has a pinpoint, gets the temporary sphere as its
// marker.
void MarkFirstViewpoint(const AppState::ActiveContext& active, Int32 issueId,
                        const API_Guid& sphere) {
    const auto issue =
        PellaroClient::GetInstance()->GetIssue(active.hubId, active.projectId, issueId);
    if (!issue || issue->Viewpoints.IsEmpty()) return;
    const pellaro::models::Viewpoint& first = issue->Viewpoints[0];
    if (!first.Id.HasValue() || !first.Pinpoint.HasValue()) return;
    const auto tracker = SphereTracker::GetInstance();
    tracker->TagSphere(issueId, first.Id.Get(), sphere);
    tracker->AddSphere(first.Id.Get(), sphere);
}

// The dialog closes and the list shows what the service holds.
void EndCreation() {
    Close(PaletteIdentifiers::CreateIssue);
    RefreshMainPalette(ShowFirstPage);
}

// No issue was created: the temporary sphere has nothing to mark and goes.
void EndFailedCreation() {
    DiscardTemporarySphere();
    EndCreation();
}

}  // namespace

bool CreateIssue() {
    PostStep(&OpenCreateIssueDialog);
    return true;
}

bool CreateIssueFromLocation() {
    SphereLib::GetInstance()->spherePlaced = false;
    PostStep(&OpenCreateIssueFromLocationDialog);
    return true;
}

bool CreateIssueFromViews() {
    PostStep(&OpenCreateIssueFromViewsDialog);
    return true;
}

void OpenCreateIssueDialog() {
    const auto state = AppState::GetInstance();
    if (!state->Active()) return;
    state->PickedLocation.reset();
    ReloadAndShow(PaletteIdentifiers::CreateIssue);
}

void OpenCreateIssueFromLocationDialog() {
    const auto state = AppState::GetInstance();
    if (!state->Active()) return;
    const auto spheres = SphereLib::GetInstance();
    const auto picked = spheres->PickPoint();
    RefreshMainPalette("closeLocalizeHelpScreen()");
    if (!picked) return;

    spheres->spherePlaced = true;
    const API_Guid sphere = spheres->CreateSphere(picked->pos);
    // A sphere that could not be made is no sphere to tag or remove later.
    if (IsNullAPIGuid(sphere))
        state->TemporarySphere.reset();
    else
        state->TemporarySphere = sphere;
    state->SetPickedLocation(picked->pos.x, picked->pos.y, picked->pos.z);
    ReloadAndShow(PaletteIdentifiers::CreateIssue);
}

void OpenCreateIssueFromViewsDialog() {
    const auto state = AppState::GetInstance();
    if (!state->Active()) return;
    state->PickedLocation.reset();
    if (const auto manager = controllers::IWindowManager::Installed())
        manager->Show(PaletteIdentifiers::CreateIssueFromViews);
}

bool ConfirmCreateIssueDialog(const CreateIssueRequest& request) {
    const auto state = AppState::GetInstance();
    const auto active = state->Active();
    if (!active) return false;
    std::optional<pellaro::models::Issue> created;
    try {
        created = PellaroClient::GetInstance()->CreateIssue(
            active->hubId, active->projectId, request.ToPutIssue(), state->CurrentViewpoint,
            state->SnapshotImage);
    } catch (...) {
        // The service could not be reached: the dialog ends as after a refusal, and the guard
        // reports why.
        EndFailedCreation();
        throw;
    }
    if (!created || !created->Id.HasValue()) {
        EndFailedCreation();
        return true;
    }

    if (state->TemporarySphere) {
        const API_Guid sphere = *state->TemporarySphere;
        // Forgotten first: the dialog's end must not remove the sphere that now belongs to the
        // issue, even when it cannot be tagged.
        state->TemporarySphere.reset();
        try {
            MarkFirstViewpoint(*active, created->Id.Get(), sphere);
        } catch (...) {
            // The issue exists all the same: the dialog ends (a second confirmation would make
            // it twice), its marker stays untagged, and the guard reports why.
            EndCreation();
            throw;
        }
    }
    EndCreation();
    return true;
}

bool CancelCreateIssueDialog() {
    DiscardTemporarySphere();
    Close(PaletteIdentifiers::CreateIssue);
    return true;
}

bool SetIssueImage(const GS::UniString& base64) {
    std::string bytes;
    try {
        bytes = Base64Decode(base64.ToUtf8());
    } catch (const GS::IllegalArgumentException&) {
        bytes.clear();
    }
    // Only what carries no picture at all would lose the captured one. Any bytes are taken as
    // they are: the image editor may hand back a JPEG, and decoding here would cost the main
    // thread whatever size the picture's header claims.
    if (bytes.empty()) {
        DBPrintf("setIssueImage refused: the text is not the Base64 of any bytes\n");
        return false;
    }
    const GSHandle image = BMAllocateHandle(static_cast<GSSize>(bytes.size()), 0, 0);
    if (image == nullptr) throw GS::OutOfMemoryException("no memory for the issue image");
    if (!bytes.empty()) BNCopyMemory(*image, bytes.data(), static_cast<GSSize>(bytes.size()));
    AppState::GetInstance()->SetSnapshotImage(image);
    return true;
}

GS::Array<mirlec::webmodels::response::IdName> GetAvailableViews() {
    GS::Array<mirlec::webmodels::response::IdName> views;
    for (const API_NavigatorItemTypeID type : {API_PerspectiveNavItem, API_AxonometryNavItem}) {
        for (const auto& [name, guid] : GetNavigatorItemList(API_PublicViewMap, type)) {
            mirlec::webmodels::response::IdName view;
            view.Id.Set(APIGuidToString(guid));
            view.Name.Set(name);
            views.Push(view);
        }
    }
    return views;
}

bool CreateIssuesFromViews(const CreateIssueRequest& request) {
    const auto state = AppState::GetInstance();
    const auto active = state->Active();
    if (!active) return false;
    const auto client = PellaroClient::GetInstance();
    for (const GS::UniString& view : request.Views) {
        const API_Guid guid = APIGuidFromString(view.ToUtf8().c_str());
        API_NavigatorItem item{};
        // The views offered come from the view map; an identifier it does not hold leaves the
        // item empty, and its issue untitled.
        item.mapId = API_PublicViewMap;
        ACAPI_Navigator_GetNavigatorItem(&guid, &item);
        ACAPI_AutomationRequest("GOVW", APIGuidToString(guid).ToUtf8().c_str(), nullptr);

        try {
            state->SnapshotCurrentView();
        } catch (const GS::GSException&) {
            continue;  // this view's picture could not be read back: no issue for it
        }
        if (!state->CurrentViewpoint) continue;

        pellaro::models::requests::put::Issue body = request.ToPutIssue();
        body.Title.Set(GetNavigatorItemName(item));
        client->CreateIssue(active->hubId, active->projectId, body, state->CurrentViewpoint,
                            state->SnapshotImage);
    }
    Close(PaletteIdentifiers::CreateIssueFromViews);
    RefreshMainPalette(ShowFirstPage);
    return true;
}

void DiscardTemporarySphere() {
    const auto state = AppState::PeekInstance();
    if (!state || !state->TemporarySphere) return;
    const API_Guid sphere = *state->TemporarySphere;
    state->TemporarySphere.reset();
    markers::DeleteTemporarySphere(sphere);
}

}  // namespace mirlec::services::WebIncommingInteractions
