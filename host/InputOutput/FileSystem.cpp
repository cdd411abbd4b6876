/*
 * Carries the host's file and folder calls out with std::filesystem and C stdio, everything below
 * one host root folder. The root is a mutex-guarded global, chosen on the first GetRoot unless
 * SetRoot named it, and each special location is a sub-folder of it created when asked for. Many
 * calls first take an injected failure under their own name, while File's Open, Close,
 * GetDataLength, SetDataLength and Flush take it only after the work is done. EntryExists, GetType
 * and DeleteFolderContent look at entries through symlink_status, so a link counts as an entry and
 * is never followed.
 */
#include "InputOutput/FileSystem.hpp"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "GSRoot/Guid.hpp"
#include "Host/detail/HostLog.hpp"
#include "InputOutput/File.hpp"
#include "InputOutput/Folder.hpp"

namespace IO {

namespace {

// Guards hostRoot, which SetRoot and the lazy choice in GetRoot may touch from different threads;
// an empty path means no root is chosen yet.
std::mutex rootMutex;
std::filesystem::path hostRoot;

const char* SpecialFolderName(FileSystem::SpecLocId id) {
    switch (id) {
        case FileSystem::UserDocuments:
            return "Documents";
        case FileSystem::ApplicationFolder:
            return "Application";
        case FileSystem::UserDataFolder:
            return "UserData";
        case FileSystem::TemporaryFolder:
            return "Temp";
        case FileSystem::ApplicationTemporaryFolder:
            return "AppTemp";
    }
    // Reached for an id outside the enum, such as a value cast from an integer; GetSpecialLocation
    // then answers GS::Error.
    return nullptr;
}

// Whether the folder holds an entry of that name, a link included, whether it leads anywhere or
// not: a link is never followed, so a dangling one still takes its name.
bool EntryExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

void FileSystem::SetRoot(const std::filesystem::path& root) {
    std::lock_guard lock(rootMutex);
    hostRoot = root;
}

std::filesystem::path FileSystem::GetRoot() {
    std::lock_guard lock(rootMutex);
    // Resolved once and cached: with no SetRoot and VESSIK_HOST_ROOT unset, process 4242 gets
    // <temp>/vessik-host-4242, and a later change of the variable has no effect; SetRoot with an
    // empty path makes the next call choose again.
    if (hostRoot.empty()) {
        const char* configured = std::getenv("VESSIK_HOST_ROOT");
        hostRoot = configured != nullptr && *configured != '\0'
                       ? std::filesystem::path(configured)
                       : std::filesystem::temp_directory_path() /
                             ("vessik-host-" + std::to_string(getpid()));
    }
    return hostRoot;
}

GSErrCode FileSystem::GetSpecialLocation(SpecLocId id, Location* location) {
    if (const GSErrCode injected =
            vhost::TakeInjectedFailure("IO::FileSystem::GetSpecialLocation")) {
        return injected;
    }
    const char* name = SpecialFolderName(id);
    if (name == nullptr || location == nullptr) return GS::Error;
    const std::filesystem::path folder = GetRoot() / name;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return GS::Error;
    *location = Location(folder);
    return NoError;
}

GSErrCode FileSystem::GetType(const Location& location, Type* type) {
    if (const GSErrCode injected = vhost::TakeInjectedFailure("IO::FileSystem::GetType")) {
        return injected;
    }
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(location.ToStdPath(), ec);
    // Checked before ec, so a missing entry answers LocationNotFound whatever the error code
    // holds.
    if (status.type() == std::filesystem::file_type::not_found) return LocationNotFound;
    if (ec) return GS::Error;
    // A link is reported as Link without looking at its target; any other entry that is not a
    // folder counts as File.
    if (type != nullptr) {
        *type = status.type() == std::filesystem::file_type::directory ? Directory
                : status.type() == std::filesystem::file_type::symlink ? Link
                                                                       : File;
    }
    return NoError;
}

namespace {

GSErrCode MakeFolder(const std::filesystem::path& path) {
    // Any existing entry, a dangling link included, blocks the name; create_directory also fails
    // when the parent folder is missing.
    if (EntryExists(path)) return TargetExists;
    std::error_code ec;
    return std::filesystem::create_directory(path, ec) ? NoError : GS::Error;
}

}  // namespace

GSErrCode FileSystem::CreateFolder(const Location& location, AccessDeniedTreatment) {
    if (const GSErrCode injected = vhost::TakeInjectedFailure("IO::FileSystem::CreateFolder")) {
        return injected;
    }
    return MakeFolder(location.ToStdPath());
}

GSErrCode FileSystem::CreateFile(const Location& location) {
    if (const GSErrCode injected = vhost::TakeInjectedFailure("IO::FileSystem::CreateFile")) {
        return injected;
    }
    // An existing file is refused rather than emptied; otherwise the ofstream creates an empty
    // file.
    if (EntryExists(location.ToStdPath())) return GS::Error;
    std::ofstream out(location.ToStdPath(), std::ios::binary);
    return out ? NoError : GS::Error;
}

GSErrCode FileSystem::Delete(const Location& location) {
    std::error_code ec;
    // Removes a folder with its contents or a single entry, with no injected failure.
    std::filesystem::remove_all(location.ToStdPath(), ec);
    return ec ? GS::Error : NoError;
}

GSErrCode File::Open(OpenMode mode, AccessDeniedTreatment) {
    CloseStream();
#ifdef _WIN32
    // The path as Windows takes it whole: UTF-16.
    const wchar_t* fmode = mode == ReadMode ? L"rb" : mode == AppendMode ? L"ab" : L"r+b";
    stream_ = _wfopen(location_.ToStdPath().c_str(), fmode);
#else
    // WriteMode and ReadWriteMode both use r+b, which keeps the contents and fails for a file that
    // does not exist; only AppendMode creates one.
    const char* fmode = mode == ReadMode ? "rb" : mode == AppendMode ? "ab" : "r+b";
    stream_ = std::fopen(location_.ToStdPath().c_str(), fmode);
#endif
    const GSErrCode result = stream_ != nullptr ? NoError : GS::Error;
    const GSErrCode injected = vhost::TakeInjectedFailure("IO::File::Open");
    // An injected failure replaces the real answer, but the stream opened above stays open and
    // IsOpen stays true.
    return injected != NoError ? injected : result;
}

GSErrCode File::CloseStream() {
    if (stream_ == nullptr) return NoError;
    const int rc = std::fclose(stream_);
    // Cleared even when fclose fails, so the destructor never closes the same stream twice.
    stream_ = nullptr;
    return rc == 0 ? NoError : GS::Error;
}

GSErrCode File::Close() {
    const GSErrCode result = CloseStream();
    const GSErrCode injected = vhost::TakeInjectedFailure("IO::File::Close");
    return injected != NoError ? injected : result;
}

GSErrCode File::GetDataLength(UInt64* length) const {
    std::error_code ec;
    // Measured on disk by path, not from the stream, so bytes still buffered in an open stream
    // count only after Flush.
    const auto size = std::filesystem::file_size(location_.ToStdPath(), ec);
    // Any file system error reads as LocationNotFound; a null length with no error answers
    // GS::Error.
    GSErrCode result = ec ? LocationNotFound : GS::Error;
    if (!ec && length != nullptr) {
        *length = size;
        result = NoError;
    }
    const GSErrCode injected = vhost::TakeInjectedFailure("IO::File::GetDataLength");
    return injected != NoError ? injected : result;
}

GSErrCode File::SetDataLength(UInt64 length) {
    // Buffered writes reach the file before the resize, so they are not written out after the file
    // has been cut.
    if (stream_ != nullptr) std::fflush(stream_);
    std::error_code ec;
    std::filesystem::resize_file(location_.ToStdPath(), length, ec);
    const GSErrCode injected = vhost::TakeInjectedFailure("IO::File::SetDataLength");
    return injected != NoError ? injected : ec ? GS::Error : NoError;
}

GSErrCode File::ReadBin(char* destination, USize count, USize* read) {
    if (const GSErrCode injected = vhost::TakeInjectedFailure("IO::File::ReadBin")) return injected;
    if (stream_ == nullptr) return GS::Error;
    const std::size_t got = std::fread(destination, 1, count, stream_);
    if (read != nullptr) *read = static_cast<USize>(got);
    // A short read, such as 10 bytes asked with 4 left, answers GS::Error while *read still
    // reports the 4 bytes copied.
    return got == count ? NoError : GS::Error;
}

GSErrCode File::WriteBin(const char* source, USize count, USize* written) {
    if (const GSErrCode injected = vhost::TakeInjectedFailure("IO::File::WriteBin"))
        return injected;
    if (stream_ == nullptr) return GS::Error;
    const std::size_t put = std::fwrite(source, 1, count, stream_);
    if (written != nullptr) *written = static_cast<USize>(put);
    // As in ReadBin, *written holds the bytes actually put even when the count falls short.
    return put == count ? NoError : GS::Error;
}

GSErrCode File::Flush() {
    const GSErrCode result = stream_ != nullptr && std::fflush(stream_) == 0 ? NoError : GS::Error;
    const GSErrCode injected = vhost::TakeInjectedFailure("IO::File::Flush");
    return injected != NoError ? injected : result;
}

GSErrCode File::ClearWriteProtection() {
    std::error_code ec;
    // Adds only the owner's write permission and leaves the other bits as they are.
    std::filesystem::permissions(location_.ToStdPath(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
    return ec ? GS::Error : NoError;
}

GSErrCode Folder::GenerateUnusedName(const GS::UniString& base, const GS::UniString& extension,
                                     Name* name) const {
    if (name == nullptr) return GS::Error;
    const std::string suffix = extension.IsEmpty() ? "" : "." + extension.ToUtf8();
    std::string stem = base.ToUtf8();
    if (stem.empty()) {
        // A fresh random stem, so concurrent callers do not race for the same name.
        stem = GS::Guid::Generate().ToUniString().ToUtf8().substr(0, 8);
    }
    // Base Plan with extension pln tries Plan.pln, then Plan-1.pln, Plan-2.pln and so on until one
    // is free.
    for (int counter = 0;; ++counter) {
        const std::string candidate =
            stem + (counter == 0 ? "" : "-" + std::to_string(counter)) + suffix;
        // Any entry, a dangling link included, makes a name used; the name is only returned and no
        // entry is made for it.
        if (!EntryExists(location_.ToStdPath() / candidate)) {
            *name = Name(GS::UniString(candidate, CC_UTF8));
            return NoError;
        }
    }
}

}  // namespace IO

namespace IO {

const GS::UniString Folder::DefaultBase("Untitled");

GSErrCode Folder::CreateFolder(const Name& name, AccessDeniedTreatment) {
    if (const GSErrCode injected = vhost::TakeInjectedFailure("IO::Folder::CreateFolder")) {
        return injected;
    }
    // A folder that names no place has no sub-folders; a name, not a path, stays inside it.
    if (location_.IsEmpty()) return GS::Error;
    Location folder = location_;
    // AppendToLocal decides what a name may be; its failure answers GS::Error, and an existing
    // entry of that name answers TargetExists.
    if (folder.AppendToLocal(name) != NoError) return GS::Error;
    return MakeFolder(folder.ToStdPath());
}

GSErrCode FileSystem::DeleteFolderContent(const Location& folder, Int32, AccessDeniedTreatment) {
    if (const GSErrCode injected =
            vhost::TakeInjectedFailure("IO::FileSystem::DeleteFolderContent")) {
        return injected;
    }
    const std::filesystem::path& path = folder.ToStdPath();
    std::error_code ec;
    // symlink_status: a link named as the folder is not followed into another folder.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
        return LocationNotFound;
    }
    std::filesystem::directory_iterator entries(path, ec);
    if (ec) return GS::Error;
    // The entries are gathered before any removal, so deleting does not disturb the directory
    // iteration.
    std::vector<std::filesystem::path> names;
    for (const auto& entry : entries) names.push_back(entry.path());
    GSErrCode result = NoError;
    for (const std::filesystem::path& name : names) {
        // remove_all removes a link itself, never what it points to.
        std::filesystem::remove_all(name, ec);
        // remove_all clears ec on success, so each entry is judged on its own; only the first
        // failure sets the result, always to GS::Error.
        if (ec && result == NoError) result = GS::Error;
    }
    return result;
}

}  // namespace IO
