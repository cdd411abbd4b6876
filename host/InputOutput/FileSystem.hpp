#pragma once

#include <filesystem>

#include "GSRoot/Definitions.hpp"
#include "InputOutput/Location.hpp"

namespace IO {

// Assumed: special folders and files.
// Answer of the file system for a location that names no entry.
constexpr GSErrCode LocationNotFound = static_cast<GSErrCode>(0x81010303);
// Answer of CreateFolder for a location where an entry exists already.
constexpr GSErrCode TargetExists = static_cast<GSErrCode>(0x81010304);

// Assumed: special folders and files.
// How an operation treats an entry the user may not access: 2 fails with an error code.
enum AccessDeniedTreatment : Int32 { AccessDeniedIsWarning = 1, AccessDeniedIsError = 2 };

class FileSystem {
public:
    // The host's special folders. Each maps to a folder under the per-process host root.
    enum SpecLocId : Int32 {
        // Assumed: special folders and files.
        UserDocuments = 1,
        ApplicationFolder = 2,
        UserDataFolder = 5,
        TemporaryFolder = 12,
        ApplicationTemporaryFolder = 13,
    };

    // Assumed: special folders and files.
    enum Type : Int32 { File = 0, Directory = 1, Link = 2 };

    // The folder under which special folders live; tests choose a fresh one per test.
    // Without a call, VESSIK_HOST_ROOT names it, else a folder in the system temporary folder.
    static void SetRoot(const std::filesystem::path& root);
    static std::filesystem::path GetRoot();

    static GSErrCode GetSpecialLocation(SpecLocId id, Location* location);
    static GSErrCode GetType(const Location& location, Type* type);
    static GSErrCode CreateFolder(const Location& location, AccessDeniedTreatment treatment);
    static GSErrCode CreateFile(const Location& location);

    // Assumed: special folders and files.
    static GSErrCode Delete(const Location& location);
    // Deletes every entry inside the folder (sub-folders with their contents); the folder stays.
    // dataSafety 0 deletes at once (the only mode here). Links inside are removed, never
    // followed. LocationNotFound when the folder does not exist; the first failure's code
    // otherwise (the other entries are still tried). Failure injection under
    // "IO::FileSystem::DeleteFolderContent".
    static GSErrCode DeleteFolderContent(const Location& folder, Int32 dataSafety,
                                         AccessDeniedTreatment treatment);
};

}  // namespace IO
