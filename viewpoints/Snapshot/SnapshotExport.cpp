/*
 * Saves the front window through the host as a uniquely named TIFF file, reads the whole file into
 * a memory handle, deletes the file and converts the bytes to PNG. HandleGuard owns every host
 * memory handle until it is released to the caller, so each throw frees what was allocated so far.
 * The temporary image folder is looked up once and kept in an optional guarded by a mutex until it
 * is released. Failures after the save are thrown as GSException with a single error code.
 */
#include "Snapshot/SnapshotExport.hpp"

#include <mutex>
#include <optional>

#include "ACAPI/HostFolders.hpp"
#include "ACAPI/ProjectOperation.hpp"
#include "ACAPI/Reporting.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "InputOutput/File.hpp"
#include "InputOutput/FileSystem.hpp"

namespace SnapshotExport {

namespace {

constexpr GSErrCode kSnapshotErrorCode = -7003;

// Owns a host memory handle until it is handed on.
class HandleGuard {
public:
    explicit HandleGuard(GSHandle handle = nullptr) : handle(handle) {}
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;
    // Only a non-null handle is freed, so a released guard does nothing here.
    ~HandleGuard() {
        if (handle != nullptr) BMKillHandle(&handle);
    }
    GSHandle Get() const { return handle; }
    // Lets a result be written straight into the guard, so it is freed if a later step throws.
    GSHandle* Out() { return &handle; }
    GSHandle Release() {
        GSHandle released = handle;
        handle = nullptr;
        return released;
    }

private:
    GSHandle handle;
};

[[noreturn]] void Fail(const char* message) {
    throw GS::GSException(message, kSnapshotErrorCode);
}

// The whole file in a new handle; the file is closed before this returns or throws.
GSHandle ReadTiff(const IO::Location& location) {
    IO::File file(location);
    if (file.Open(IO::File::ReadMode, IO::AccessDeniedIsError) != NoError) {
        ACAPI_WriteReport("Failed to open source file", true);
        Fail("Failed to open temp tiff file");
    }
    UInt64 length = 0;
    if (file.GetDataLength(&length) != NoError) Fail("Failed to retrieve temp tiff length");
    // If the allocation or the read fails, the guard frees the handle while Fail throws.
    HandleGuard tiff(BMAllocateHandle(static_cast<GSSize>(length), ALLOCATE_CLEAR, 0));
    if (tiff.Get() == nullptr || file.ReadBin(*tiff.Get(), static_cast<USize>(length)) != NoError)
        Fail("failed to read temp tiff file");
    // A failed close also throws, and the bytes already read are freed.
    if (file.Close() != NoError) Fail("Failed to close temp tiff file");
    return tiff.Release();
}

// The folder GetTempImageFolder found, until ReleaseTempImageFolder.
std::mutex keptFolderMutex;
std::optional<IO::Location> keptFolder;

}  // namespace

const IO::Location& GetTempImageFolder() {
    std::lock_guard lock(keptFolderMutex);
    // Looked up only while nothing is kept; an empty location from the lookup is kept and returned
    // too.
    if (!keptFolder) keptFolder.emplace(MakeTempImageFolder());
    return *keptFolder;
}

void ReleaseTempImageFolder() {
    std::lock_guard lock(keptFolderMutex);
    keptFolder.reset();
}

IO::Location MakeTempImageFolder() {
    IO::Location folder;
    const API_SpecFolderID id = API_TemporaryImagesFolderID;
    if (ACAPI_ProjectSettings_GetSpecFolder(&id, &folder) != NoError) return IO::Location();
    return folder;
}

GSHandle SaveCurrentViewAsPng(const IO::Location& folder, const API_SavePars_Picture& pars) {
    IO::Location fileLocation(folder);
    // A new GUID per call gives every snapshot its own file name in the shared folder.
    fileLocation.AppendToLocal(IO::Name(GS::Guid::Generate().ToString() + ".tiff"));

    API_FileSavePars fileSavePars{};
    fileSavePars.fileTypeID = APIFType_TIFFFile;
    fileSavePars.file = &fileLocation;
    if (ACAPI_ProjectOperation_Save(&fileSavePars, &pars, nullptr) != NoError) return nullptr;

    HandleGuard tiff(ReadTiff(fileLocation));
    // Reached only after a successful read, because ReadTiff throws first otherwise.
    IO::FileSystem::Delete(fileLocation);

    API_PictureConversion conversion{};
    conversion.sourceMimeType = "image/tiff";
    conversion.sourceHandle = tiff.Get();
    conversion.destinationMimeType = "image/png";
    conversion.storeAlpha = false;
    conversion.dpi = -1;
    HandleGuard png;
    // The destination handle goes into the guard before the result is checked, so whatever the
    // conversion left is freed when Fail throws.
    const GSErrCode converted = ACAPI_Conversion_ConvertPicture(&conversion);
    *png.Out() = conversion.destinationHandle;
    if (converted != NoError) Fail("failed to create png conversion");
    return png.Release();
}

}  // namespace SnapshotExport
