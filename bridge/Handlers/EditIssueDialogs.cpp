#include "Handlers/EditIssueDialogs.hpp"

#include <mutex>

#include "GSRoot/MemoryManager.hpp"
#include "Handlers/MainPalette.hpp"
#include "Models/Requests/PatchBodies.hpp"
#include "Models/Requests/ViewpointBodies.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Posting/MessageLoopExt.hpp"
#include "Session/AppState.hpp"
#include "Windows/IWindowManager.hpp"
#include "Windows/PaletteIdentifiers.hpp"

namespace mirlec::services::WebIncommingInteractions {

namespace {

using mirlec::webmodels::requests::UpdateIssue;
using ztWebEngine::PaletteIdentifiers;
namespace patch = pellaro::models::requests::patch;
namespace put = pellaro::models::requests::put;

// An edited image's bytes handed out by the session state; freed when the upload is done.
class ImageCopy {
public:
    explicit ImageCopy(GSHandle handle) : handle_(handle) {}
    ~ImageCopy() {
        if (handle_ != nullptr) BMKillHandle(&handle_);
    }
    ImageCopy(const ImageCopy&) = delete;
    ImageCopy& operator=(const ImageCopy&) = delete;

    GSConstHandle Get() const { return handle_; }

private:
    GSHandle handle_;
};

// The issue of the active project with its viewpoints; none without an active project or when
// the service has none.
std::optional<pellaro::models::Issue> FetchIssue(Int32 issueId) {
    const auto active = AppState::GetInstance()->Active();
    if (!active) return std::nullopt;
    return PellaroClient::GetInstance()->GetIssue(active->hubId, active->projectId, issueId);
}

// Shows the dialog with its page loaded again. A dialog's Show returns once it has closed.
void ShowWithFreshPage(PaletteIdentifiers id) {
    const auto manager = controllers::IWindowManager::Installed();
    if (!manager) return;
    manager->Show(id);
    manager->Reload(id, nullptr);
}

// Empties EditedImages, releasing every image; image-editor workers change the table too.
void DropEditedImages(AppState& state) {
    std::lock_guard lock(state.EditorTablesLock);
    for (auto& [viewpointId, edited] : state.EditedImages) {
        if (edited.image != nullptr) BMKillHandle(&edited.image);
    }
    state.EditedImages.Clear();
}

void OpenSingleEdit(Int32 issueId) {
    const auto issue = FetchIssue(issueId);
    const auto state = AppState::GetInstance();
    state->MultipleEdit = false;
    if (!issue) return;
    state->SetEditedIssue(*issue);
    ShowWithFreshPage(PaletteIdentifiers::EditIssue);
}

void OpenMultipleEdit(const GS::Array<Int32>& issueIds) {
    const auto issue = FetchIssue(issueIds[0]);
    const auto state = AppState::GetInstance();
    state->MultipleEdit = true;
    state->MultipleEditIssueIds = issueIds;
    DropEditedImages(*state);
    if (!issue) return;
    state->SetEditedIssue(*issue);
    ShowWithFreshPage(PaletteIdentifiers::EditMultipleIssues);
}

// Sends every edited viewpoint image of the issue with its viewpoint as the service has it, in
// the order the images were edited. A viewpoint that cannot be fetched is skipped; what the
// service answers to an upload changes nothing here.
void SendEditedImages(const AppState& state, const AppState::ActiveContext& active, Int32 issueId) {
    const auto client = PellaroClient::GetInstance();
    for (const Int32 viewpointId : state.GetEditedImageIds()) {
        const auto viewpoint =
            client->GetViewpoint(active.hubId, active.projectId, issueId, viewpointId);
        if (!viewpoint) continue;
        const put::Viewpoint body(*viewpoint);
        const ImageCopy image(state.GetEditedImage(viewpointId).image);
        client->UpdateViewpoint(active.hubId, active.projectId, issueId, viewpointId, body,
                                image.Get());
    }
}

bool PublishSingle(const AppState& state, const UpdateIssue& request) {
    const auto active = state.Active();
    // Without an issue under edit there is nothing to update: sending the page's fields to some
    // other issue, or to none, would be worse than refusing.
    if (!active || !state.EditedIssue || !state.EditedIssue->Id.HasValue()) return false;
    const pellaro::models::Issue& edited = *state.EditedIssue;
    put::Issue body = request.ToPutIssue();
    if (!body.DefaultViewpointId.HasValue() && edited.DefaultViewpointId.HasValue())
        body.DefaultViewpointId.Set(edited.DefaultViewpointId.Get());
    const Int32 issueId = edited.Id.Get();
    if (!PellaroClient::GetInstance()->UpdateIssue(active->hubId, active->projectId, issueId, body))
        return false;
    SendEditedImages(state, *active, issueId);
    return true;
}

// A custom attribute as the partial update carries it: a predefined value by the first of its
// value ids (the body holds one), else its text.
patch::CustomAttribute ToPatchAttribute(const put::CustomAttribute& attribute) {
    patch::CustomAttribute converted;
    converted.id.Set(attribute.ProjectAttributeId.Get());
    if (!attribute.ProjectAttributeValueIds.IsEmpty()) {
        converted.type.Set("Predefined");
        converted.IdValue.Set(attribute.ProjectAttributeValueIds[0]);
    } else {
        converted.type.Set("text");
        if (attribute.Value.HasValue()) converted.TextValue.Set(attribute.Value.Get());
    }
    return converted;
}

// The fields a multiple edit changes, under the paths the service's partial update names them;
// title, description, default viewpoint, notify list, viewpoints to delete and images stay out.
patch::PatchIssues ToPatchIssues(const GS::Array<Int32>& issueIds, const UpdateIssue& request) {
    patch::PatchIssues body;
    body.IssueIds.Set(issueIds);
    patch::PatchIssuesOperations& operations = body.operations;
    const auto copy = [](auto& target, const auto& source) {
        if (source.HasValue()) target.Set(source.Get());
    };
    copy(operations.AssignedToUserId, request.AssignedToUserId);
    copy(operations.DueDate, request.DueDate);
    copy(operations.Group, request.Group);
    copy(operations.PhaseId, request.ProjectPhaseId);
    copy(operations.PriorityId, request.PriorityId);
    copy(operations.StatusId, request.StatusId);
    copy(operations.TypeId, request.TypeId);
    copy(operations.ZoneId, request.ProjectZoneId);
    operations.LabelIds.Set(request.Disciplines.Items());
    operations.TeamIds.Set(request.Confidentiality.Items());
    for (const put::CustomAttribute& attribute : request.CustomAttributes) {
        // An attribute without its id names nothing to change (the issue body drops it too).
        if (attribute.ProjectAttributeId.HasValue())
            operations.CustomAttributes.Push(ToPatchAttribute(attribute));
    }
    return body;
}

bool PublishMultiple(const AppState& state, const UpdateIssue& request) {
    const auto active = state.Active();
    if (!active || state.MultipleEditIssueIds.IsEmpty()) return false;
    return PellaroClient::GetInstance()->PatchIssues(
        active->hubId, active->projectId, ToPatchIssues(state.MultipleEditIssueIds, request));
}

}  // namespace

bool EditIssue(Int32 issueId) {
    messageloop::MessageLoopExt::GetInstance()->Post([issueId] { OpenSingleEdit(issueId); },
                                                     GS::Message::NormalPriority);
    return true;
}

bool EditIssues(const GS::Array<Int32>& issueIds) {
    // A multiple edit of no issue has nothing to show or send.
    if (issueIds.IsEmpty()) return true;
    messageloop::MessageLoopExt::GetInstance()->Post([issueIds] { OpenMultipleEdit(issueIds); },
                                                     GS::Message::NormalPriority);
    return true;
}

std::optional<mirlec::webmodels::requests::EditIssue> EditDialogGetActiveIssue() {
    const auto state = AppState::GetInstance();
    if (!state->EditedIssue) return std::nullopt;
    return mirlec::webmodels::requests::EditIssue(*state->EditedIssue);
}

bool EditDialogPublish(const UpdateIssue& request) {
    const auto state = AppState::GetInstance();
    const bool multiple = state->MultipleEdit;
    const bool published =
        multiple ? PublishMultiple(*state, request) : PublishSingle(*state, request);
    if (const auto manager = controllers::IWindowManager::Installed())
        manager->Close(multiple ? PaletteIdentifiers::EditMultipleIssues
                                : PaletteIdentifiers::EditIssue);
    // The cached issue may show what was just changed.
    state->CachedIssue.reset();
    RefreshMainPalette("ApplyFilter();");
    state->ClearEditedImages();
    return published;
}

}  // namespace mirlec::services::WebIncommingInteractions
