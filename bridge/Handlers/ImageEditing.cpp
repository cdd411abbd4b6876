/*
 * Lets the page edit a viewpoint image of the issue under edit in an external editor without
 * blocking the main thread. EditDialogModifyViewpointImage builds the job, marks the viewpoint in
 * ImagesInEditor and records the current EditorSession, all under EditorTablesLock, then starts
 * EditImageThread on a worker. The worker stores a changed image in EditedImages under that lock
 * only while the session is unchanged. It then posts UpdateImageInPage, which checks the session
 * again on the main thread before running the page script.
 */
#include "Handlers/ImageEditing.hpp"

#include "Configuration/DeploymentSettings.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "ImageEditor/EditorWorkers.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Json/Base64.hpp"
#include "Json/Serialization.hpp"
#include "Posting/MessageLoopExt.hpp"
#include "WebModels/PageAnswers.hpp"
#include "Windows/IWindowManager.hpp"
#include "Windows/PaletteIdentifiers.hpp"

namespace mirlec::services::WebIncommingInteractions {

namespace {

using imageeditor::EditOutcome;

// Runs "updateImage(" in the "Edit Issue" window, if it is still open and the session the edit
// started in still is. Main thread.
void UpdateImageInPage(const std::shared_ptr<AppState>& state, UInt64 session, Int32 viewpointId,
                       const std::string& image) {
    {
        std::lock_guard lock(state->EditorTablesLock);
        // The lock covers only the session check, so the window lookup and the script run without
        // holding up the workers that take it.
        if (state->EditorSession != session) return;
    }
    const auto manager = controllers::IWindowManager::Installed();
    if (!manager) return;
    // Only the Edit Issue window is looked up; with it closed the stored image stays in
    // EditedImages but no page is told.
    const auto window = manager->GetOpenWindow(ztWebEngine::PaletteIdentifiers::EditIssue);
    if (!window) return;
    mirlec::webmodels::response::ImageEdited edited;
    // The page shows it as a PNG data address whatever the image's own type.
    edited.base64.Set(GS::UniString("data:image/png;base64, " + Base64Encode(image)));
    edited.viewId.Set(viewpointId);
    window->ExecuteJS("updateImage(" + Mirlec::Json::Serialize(edited, true) + ")");
}

}  // namespace

std::optional<GS::UniString> EditDialogModifyViewpointImage(Int32 viewpointId) {
    const auto state = AppState::GetInstance();
    const auto active = state->Active();
    // Without a hub, a project and the id of the issue under edit the job has nothing to fetch
    // from, so nothing starts.
    if (!active || !state->EditedIssue || !state->EditedIssue->Id.HasValue()) return std::nullopt;

    imageeditor::EditJob job;
    job.hubId = active->hubId;
    job.projectId = active->projectId;
    job.issueId = state->EditedIssue->Id.Get();
    job.viewpointId = viewpointId;
    job.editorProgram = configuration::DeploymentSettings::Current().imageEditor.ToUtf8();
    IO::Location temporary;
    if (IO::FileSystem::GetSpecialLocation(IO::FileSystem::ApplicationTemporaryFolder,
                                           &temporary) != NoError)
        return std::nullopt;
    job.temporaryFolder = temporary.ToStdPath();

    UInt64 session = 0;
    {
        std::lock_guard lock(state->EditorTablesLock);
        // Checked here and marked below under one lock, so two calls for the same viewpoint cannot
        // both get past this point.
        if (state->ImagesInEditor.Contains(viewpointId)) return std::nullopt;
        // A viewpoint edited before in this session restarts from its kept bytes and file name
        // instead of the service's image; a kept null handle gives an engaged but empty start
        // image.
        if (const EditedImage* edited = state->EditedImages.GetPtr(viewpointId)) {
            job.startImage.emplace();
            if (edited->image != nullptr)
                job.startImage->assign(*edited->image,
                                       static_cast<std::size_t>(BMGetHandleSize(edited->image)));
            job.startExtension = edited->fileName;
        }
        session = state->EditorSession;
        state->ImagesInEditor.Push(viewpointId);
    }
    const bool started = imageeditor::EditorWorkers::Instance().Start(
        [job, state, session](HANDLE stop) { EditImageThread(job, state, session, stop); });
    // Without a worker nothing would ever clear the mark, so it is removed here and the viewpoint
    // can be tried again.
    if (!started) {
        std::lock_guard lock(state->EditorTablesLock);
        state->ImagesInEditor.DeleteFirst(viewpointId);
    }
    return std::nullopt;
}

void EditImageThread(const imageeditor::EditJob& job, const std::shared_ptr<AppState>& state,
                     UInt64 session, HANDLE stop) {
    EditOutcome outcome;
    try {
        outcome = imageeditor::ExternalImageEditor::Edit(job, stop);
    } catch (...) {
        // The viewpoint must not stay marked as in the editor.
        std::lock_guard lock(state->EditorTablesLock);
        if (state->EditorSession == session) state->ImagesInEditor.DeleteFirst(job.viewpointId);
        throw;
    }
    // A stopped edit returns before taking the lock and leaves the viewpoint marked.
    if (outcome.kind == EditOutcome::Kind::Stopped) return;
    {
        std::lock_guard lock(state->EditorTablesLock);
        // After a logout the tables belong to the next session.
        if (state->EditorSession != session) return;
        if (outcome.kind == EditOutcome::Kind::Changed) {
            // A changed but empty result is kept as a null handle with its extension.
            GSHandle image = nullptr;
            if (!outcome.image.empty()) {
                image = BMAllocateHandle(static_cast<GSSize>(outcome.image.size()), 0, 0);
                if (image != nullptr)
                    BNCopyMemory(*image, outcome.image.data(),
                                 static_cast<GSSize>(outcome.image.size()));
            }
            // The previous handle is freed before its entry goes, so replacing an earlier edit
            // does not leave it unreleased.
            if (EditedImage* previous = state->EditedImages.GetPtr(job.viewpointId)) {
                if (previous->image != nullptr) BMKillHandle(&previous->image);
                state->EditedImages.Delete(job.viewpointId);
            }
            state->EditedImages.Add(job.viewpointId, EditedImage{image, outcome.extension});
        }
        state->ImagesInEditor.DeleteFirst(job.viewpointId);
    }
    // An empty image is stored but never sent to the page.
    if (outcome.kind != EditOutcome::Kind::Changed || outcome.image.empty()) return;
    // The bytes move into the posted closure; the session travels with them so the main thread can
    // drop the update after a logout.
    messageloop::MessageLoopExt::GetInstance()->Post(
        [state, session, viewpointId = job.viewpointId, image = std::move(outcome.image)] {
            UpdateImageInPage(state, session, viewpointId, image);
        },
        GS::Message::NormalPriority);
}

}  // namespace mirlec::services::WebIncommingInteractions
