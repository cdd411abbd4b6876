#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "Windows/Handles.hpp"

namespace mirlec::services::imageeditor {

// Everything one edit needs, copied on the main thread before its worker starts.
struct EditJob {
    GS::UniString hubId;
    Int32 projectId = 0;
    Int32 issueId = 0;
    Int32 viewpointId = 0;
    // The image edited before (and its extension), else the service's image is fetched.
    std::optional<std::string> startImage;
    GS::UniString startExtension;
    // The editor program setting: an absolute path or a registered program's name.
    std::string editorProgram;
    // The folder the edit's private folder is made in.
    std::filesystem::path temporaryFolder;
};

struct EditOutcome {
    enum class Kind {
        NoImage,    // no image to start from, or its file could not be written
        Unchanged,  // the editor did not run, or ended without saving
        Changed,    // the file was saved: `image` holds its bytes (empty for an empty file)
        Stopped,    // the add-on is going away: the editor was left or ended, nothing kept
    };
    Kind kind = Kind::NoImage;
    std::string image;
    GS::UniString extension;
};

// One edit of a viewpoint image in the external editor, run on a worker thread: the image is
// written to a new file that only the user can read, in a new private folder; the configured
// program (an absolute path, or a name found as FindEditorProgram finds it; never run through a
// shell) gets that file as its one argument; the worker waits until it ends or `stop` is set. The
// file counts as saved when its time, size or content differ afterwards. The file and its folder
// are deleted at the end.
class ExternalImageEditor {
public:
    static EditOutcome Edit(const EditJob& job, HANDLE stop);
};

}  // namespace mirlec::services::imageeditor
