/*
 * Maps each known special-folder number to a fixed subfolder name under the IO::FileSystem root,
 * creates that folder when needed and answers its location.
 */
#include "ACAPI/HostFolders.hpp"

#include <filesystem>

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "InputOutput/FileSystem.hpp"

namespace {

const char* FolderName(API_SpecFolderID id) {
    switch (id) {
        case API_ApplicationFolderID:
            return "Application";
        case API_UserDocumentsFolderID:
            return "Documents";
        case API_TemporaryImagesFolderID:
            return "HostImages";
    }
    // Any number the switch does not list, including a value that is no enumerator, ends here and
    // becomes APIERR_BADPARS.
    return nullptr;
}

}  // namespace

GSErrCode ACAPI_ProjectSettings_GetSpecFolder(const API_SpecFolderID* specID,
                                              IO::Location* location) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ProjectSettings_GetSpecFolder")) {
        return err;
    }
    if (specID == nullptr || location == nullptr) return APIERR_BADPARS;
    const char* name = FolderName(*specID);
    if (name == nullptr) return APIERR_BADPARS;
    const std::filesystem::path folder = IO::FileSystem::GetRoot() / name;
    std::error_code ec;
    // create_directories reports no error for a folder that already exists, so only a failed
    // creation yields APIERR_GENERAL, with *location unchanged.
    std::filesystem::create_directories(folder, ec);
    if (ec) return APIERR_GENERAL;
    *location = IO::Location(folder);
    return NoError;
}
