/*
 * Host file-system helpers that build file locations from "/"-separated paths, creating the
 * folders on the way, pick an unused temporary file location, read a whole file into a host memory
 * handle, write a handle back as a file's whole content, and ask the host to open a view. Paths
 * are split with SkipEmptyParts, so repeated or leading slashes add no empty parts. Both location
 * builders share AppendPath, which reports a folder it cannot make through ThrowCannotEnsure.
 * Reading and writing move data in pieces of at most MaxChunk bytes.
 */
#include "Json/FileHelpers.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "ACAPI/Automation.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "InputOutput/File.hpp"
#include "InputOutput/Folder.hpp"
#include "InputOutput/Name.hpp"

namespace {

// Raises the exception with EnsureDirectoryErrorCode, naming only the part that failed, not the
// whole path.
[[noreturn]] void ThrowCannotEnsure(const GS::UniString& part) {
    throw GS::GSException(GS::UniString("Failed to ensure directory ") + part,
                          EnsureDirectoryErrorCode);
}

// Appends the folders of the path (all parts but the last) to the location, making each that is
// missing, then the file name.
void AppendPath(IO::Location& location, const GS::Array<GS::UniString>& parts) {
    // The test i + 1 < size leaves the last part, the file name, out of this loop.
    for (UIndex i = 0; i + 1 < parts.GetSize(); ++i) {
        const GS::UniString& part = parts[i];
        if (location.AppendToLocal(IO::Name(part)) != NoError) ThrowCannotEnsure(part);
        IO::FileSystem::Type type = IO::FileSystem::File;
        const GSErrCode err = IO::FileSystem::GetType(location, &type);
        // Only a missing entry is created; an existing file with the folder's name, or any other
        // GetType error, stops the walk and leaves the folders made so far in place.
        if (err == IO::LocationNotFound) {
            if (IO::FileSystem::CreateFolder(location, IO::AccessDeniedIsError) != NoError) {
                ThrowCannotEnsure(part);
            }
        } else if (err != NoError || type != IO::FileSystem::Directory) {
            ThrowCannotEnsure(part);
        }
    }
    const GS::UniString& fileName = parts.GetLast();
    // The host refuses names that would climb out of the folder or hold a separator.
    if (location.AppendToLocal(IO::Name(fileName)) != NoError) ThrowCannotEnsure(fileName);
}

GS::Array<GS::UniString> SplitPath(const GS::UniString& path) {
    GS::Array<GS::UniString> parts;
    path.Split("/", GS::SkipEmptyParts, &parts);
    return parts;
}

// Largest piece handed to one host read or write call (their counts are 32 bits wide).
constexpr GSSize MaxChunk = std::numeric_limits<USize>::max();

}  // namespace

std::unique_ptr<IO::Location> EnsureSpecialFileLocation(IO::FileSystem::SpecLocId folder,
                                                        const GS::UniString& relativePath) {
    auto location = std::make_unique<IO::Location>();
    if (IO::FileSystem::GetSpecialLocation(folder, location.get()) != NoError) return nullptr;
    const GS::Array<GS::UniString> parts = SplitPath(relativePath);
    // Null rather than an exception when the path has no parts, for example "" or "///".
    if (parts.IsEmpty()) return nullptr;
    AppendPath(*location, parts);
    return location;
}

std::unique_ptr<IO::Location> EnsureFileLocation(const GS::UniString& path) {
    const GS::Array<GS::UniString> parts = SplitPath(path);
    if (parts.IsEmpty()) ThrowCannotEnsure(path);
    // A leading "/" starts at the file-system root; otherwise the parts are appended to an empty
    // IO::Location.
    auto location = path.BeginsWith("/")
                        ? std::make_unique<IO::Location>(std::filesystem::path("/"))
                        : std::make_unique<IO::Location>();
    AppendPath(*location, parts);
    return location;
}

IO::Location GetUnusedFileLocation(const GS::UniString& extension, bool applicationTemporary) {
    IO::Location location;
    IO::FileSystem::GetSpecialLocation(applicationTemporary
                                           ? IO::FileSystem::ApplicationTemporaryFolder
                                           : IO::FileSystem::TemporaryFolder,
                                       &location);
    IO::Name name;
    IO::Folder(location).GenerateUnusedName(GS::UniString(), extension, &name);
    location.AppendToLocal(name);
    return location;
}

GSHandle ReadFileToHandle(const IO::Location& location) {
    IO::File file(location);
    UInt64 length = 0;
    if (file.GetDataLength(&length) != NoError || length == 0) return nullptr;
    // The handle size is a GSSize, so a longer file is refused rather than cut short by the cast.
    if (length > static_cast<UInt64>(std::numeric_limits<GSSize>::max())) return nullptr;
    if (file.Open(IO::File::ReadMode, IO::AccessDeniedIsError) != NoError) return nullptr;
    GSHandle handle = BMAllocateHandle(static_cast<GSSize>(length), ALLOCATE_CLEAR, 0);
    if (handle == nullptr) return nullptr;
    // A file of MaxChunk + 10 bytes is read as one call of MaxChunk bytes, then one of 10.
    for (GSSize done = 0; done < static_cast<GSSize>(length);) {
        const USize count =
            static_cast<USize>(std::min(static_cast<GSSize>(length) - done, MaxChunk));
        if (file.ReadBin(*handle + done, count) != NoError) {
            // The partly filled handle is freed, so the caller never receives partial content.
            BMKillHandle(&handle);
            return nullptr;
        }
        done += count;
    }
    return handle;
}

bool WriteHandleToFile(const IO::Location& location, GSConstHandle handle) {
    if (handle == nullptr) return false;
    IO::FileSystem::Type type = IO::FileSystem::File;
    const GSErrCode err = IO::FileSystem::GetType(location, &type);
    if (err == IO::LocationNotFound) {
        if (IO::FileSystem::CreateFile(location) != NoError) return false;
        if (IO::File(location).ClearWriteProtection() != NoError) return false;
    } else if (err != NoError || type != IO::FileSystem::File) {
        return false;
    }
    IO::File file(location);
    if (file.Open(IO::File::WriteMode, IO::AccessDeniedIsError) != NoError) return false;
    // Opening for writing keeps the old bytes; a shorter new content must not leave their tail.
    if (file.SetDataLength(0) != NoError) return false;
    const GSSize size = BMGetHandleSize(handle);
    for (GSSize done = 0; done < size;) {
        const USize count = static_cast<USize>(std::min(size - done, MaxChunk));
        if (file.WriteBin(*handle + done, count) != NoError) return false;
        done += count;
    }
    // Flush and Close are both checked, so a write that fails when the host completes it still
    // gives false.
    if (file.Flush() != NoError) return false;
    return file.Close() == NoError;
}

void OpenViewByGuid(const GS::Guid& navigatorItem) {
    const GS::UniString text = navigatorItem.ToUniString();
    // The identifier goes to the host's "GOVW" automation request as text in the default character
    // set; the request's result is not used.
    ACAPI_AutomationRequest("GOVW", text.ToCStr(0, text.GetLength(), CC_Default, 0).Get(), nullptr);
}
