#pragma once

// Page handler: editing a viewpoint image of the issue under edit in the external image editor,
// and the worker that waits for the editor.

#include <memory>
#include <optional>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "ImageEditor/ExternalImageEditor.hpp"
#include "Session/AppState.hpp"

namespace mirlec::services::WebIncommingInteractions {

// "editDialogModifyViewpointImage": opens the viewpoint's image (the one edited before, else the
// service's) in the configured editor on a worker thread and answers at once, always with
// nothing (the page gets ""). Nothing starts when the viewpoint is in the editor already, when
// the hub, project or issue under edit is missing, or when no thread can be started.
std::optional<GS::UniString> EditDialogModifyViewpointImage(Int32 viewpointId);

// The worker: runs the edit; when the file was saved (in the session it started in) keeps the
// new image in EditedImages, and posts the "updateImage(" script for the "Edit Issue" window to
// the main thread. The viewpoint leaves ImagesInEditor in every case but a logout or unload.
void EditImageThread(const imageeditor::EditJob& job, const std::shared_ptr<AppState>& state,
                     UInt64 session, HANDLE stop);

}  // namespace mirlec::services::WebIncommingInteractions
