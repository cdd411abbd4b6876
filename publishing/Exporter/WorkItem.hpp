#pragma once

#include <optional>

#include "ACAPI/Navigator.hpp"
#include "GSRoot/UniString.hpp"
#include "InputOutput/Location.hpp"

namespace mirlec::services::RawExporterns {

// The statuses a work item passes through, as the "Export Overview" page shows them.
namespace WorkStatus {
inline const char* const VerificationDrawings = "verification drawings";
inline const char* const ReadyForUpload = "ReadyForUpload";
inline const char* const Failed = "Failed";
inline const char* const Uploading = "Uploading";
inline const char* const Synchronised = "Synchronised";
inline const char* const UploadFailed = "Upload failed";
}  // namespace WorkStatus

// One exported file of a publication: the IFC model or the PDF of one layout.
struct WorkItem {
    // The view's or layout's display name; what the service is told.
    std::optional<GS::UniString> name;
    // ".ifc" or ".pdf".
    std::optional<GS::UniString> extension;
    std::optional<API_NavigatorItem> navigatorItem;
    std::optional<GS::UniString> status;
    // The written file inside the publication's folder.
    std::optional<IO::Location> file;
};

}  // namespace mirlec::services::RawExporterns
