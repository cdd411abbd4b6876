/*
 * Runs one edit of a viewpoint image in an external program. Edit takes the start image from the
 * job or downloads it, writes it to a new owner-only folder and file, and runs the editor on that
 * file through RunEditor. It then compares the file's state and bytes before and after to choose
 * the outcome. The stop event is checked before anything is written and is waited on alongside the
 * editor process. The file and its folder are deleted at the end, whether or not the write
 * succeeded.
 */
#include "ExternalImageEditor.hpp"

#include <cstring>
#include <vector>

#include "ACAPI/Reporting.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "ImageEditor/CommandLine.hpp"
#include "ImageEditor/EditorProgram.hpp"
#include "ImageEditor/EditorWorkers.hpp"
#include "ImageEditor/ImageFileType.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Shared/NativeText.hpp"
#include "Shared/OwnerOnlyAccess.hpp"
#include "Windows/FileApi.hpp"
#include "Windows/ProcessApi.hpp"

namespace mirlec::services::imageeditor {

namespace {

// An image larger than this is not read back.
constexpr Int64 ImageSizeLimit = 256LL * 1024 * 1024;

// Snapshot taken before and after the editor runs; a missing file is all zeros, so two missing
// snapshots compare equal.
struct FileState {
    bool present = false;
    FILETIME written{};
    UInt64 size = 0;

    bool operator==(const FileState& other) const {
        return present == other.present && written.dwLowDateTime == other.written.dwLowDateTime &&
               written.dwHighDateTime == other.written.dwHighDateTime && size == other.size;
    }
};

FileState StateOf(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return {};
    // Joins the two 32-bit halves: a high part of 1 and a low part of 16 give 4294967312 bytes.
    return {true, data.ftLastWriteTime,
            (static_cast<UInt64>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

bool WriteNewFile(const std::filesystem::path& path, const std::string& bytes,
                  LPSECURITY_ATTRIBUTES security) {
    // CREATE_NEW fails if the file already exists, and share mode 0 keeps anyone else from opening
    // it while it is written.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        // Writes at most 1 MiB per call so the count fits a DWORD; a call that writes nothing ends
        // the loop as a failure.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    CloseHandle(file);
    return ok;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> bytes;
    LARGE_INTEGER size{};
    // A file over the limit yields nullopt rather than a prefix; Edit then counts it as not saved.
    if (GetFileSizeEx(file, &size) && size.QuadPart <= ImageSizeLimit) {
        bytes.emplace();
        char buffer[65536];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0 &&
               static_cast<Int64>(bytes->size()) <= ImageSizeLimit)
            bytes->append(buffer, read);
    }
    CloseHandle(file);
    return bytes;
}

// The viewpoint's image from the service and the extension its media type gives.
bool Download(const EditJob& job, std::string& bytes, GS::UniString& extension) {
    const auto client = PellaroClient::GetInstance();
    const auto viewpoint =
        client->GetViewpoint(job.hubId, job.projectId, job.issueId, job.viewpointId);
    if (!viewpoint || !viewpoint->Image.HasValue()) return false;
    DownloadedFile file = client->DownloadFile(viewpoint->Image.Get());
    if (file.data == nullptr) return false;
    // The bytes are copied out before the handle is freed, so they outlive the download.
    bytes.assign(*file.data, static_cast<std::size_t>(BMGetHandleSize(file.data)));
    BMKillHandle(&file.data);
    // The extension always comes from the fixed list, never from the service's text.
    extension = ImageExtension(file.contentType);
    return true;
}

// Runs the editor on the file and waits for it; true when it was stopped.
bool RunEditor(const std::string& setting, const std::filesystem::path& file, HANDLE stop) {
    const auto programPath = FindEditorProgram(setting);
    if (!programPath) return false;
    const std::u8string programText = programPath->u8string();
    const std::string program(programText.begin(), programText.end());
    // The program's name is the command line's first argument, which cannot carry a quote.
    if (program.find('"') != std::string::npos) {
        DBPrintf("image editor: the program's path holds a double quote\n");
        return false;
    }
    const std::u8string fileText = file.u8string();
    auto commandLine = mirlec::shared::NativeText(
        BuildCommandLine({program, std::string(fileText.begin(), fileText.end())}));
    if (!commandLine) return false;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(programPath->c_str(), commandLine->data(), nullptr, nullptr, 0, 0, nullptr,
                        nullptr, &startup, &process)) {
        DBPrintf("image editor: the program could not be started (%u)\n",
                 static_cast<unsigned>(GetLastError()));
        return false;
    }
    const HANDLE waited[] = {process.hProcess, stop};
    // With a null stop only the process is waited on; WAIT_OBJECT_0 + 1 means the stop event was
    // set first.
    const DWORD woken = WaitForMultipleObjects(stop != nullptr ? 2 : 1, waited, 0, INFINITE);
    const bool stopped = woken == WAIT_OBJECT_0 + 1;
    // After a stop or a failed wait, the editor gets EditorGrace (2000 ms) to exit and is
    // otherwise terminated and waited for, so its handles are closed only after it has ended.
    if (stopped || woken == WAIT_FAILED) {
        const auto grace = static_cast<DWORD>(EditorWorkers::EditorGrace.count());
        if (WaitForSingleObject(process.hProcess, grace) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);  // read and ignored, as the editor's own
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return stopped;
}

}  // namespace

EditOutcome ExternalImageEditor::Edit(const EditJob& job, HANDLE stop) {
    EditOutcome outcome;
    std::string original;
    if (job.startImage) {
        original = *job.startImage;
        // Kept from an earlier edit, so one of the fixed list already; anything else is png.
        outcome.extension = job.startExtension;
        // An extension that maps to a type and back to itself is kept: "jpg" gives image/jpeg,
        // which gives "jpg". "jpeg" gives "", whose extension is "png", so "png" is used.
        if (ImageExtension(MediaTypeOf(job.startExtension)) != job.startExtension)
            outcome.extension = "png";
    } else if (!Download(job, original, outcome.extension)) {
        return outcome;
    }
    // A stop that is already set skips writing the file and starting the editor.
    if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) {
        outcome.kind = EditOutcome::Kind::Stopped;
        return outcome;
    }

    // A folder nobody else can enter, made new (never one that exists), and a file made new in it,
    // both asked for the user alone.
    // Without that access nothing is written: default rights could let others read the image.
    mirlec::shared::OwnerOnlyAccess ownerOnly;
    // Without owner-only attributes the outcome stays NoImage and nothing is created.
    if (ownerOnly.Attributes() == nullptr) {
        DBPrintf(
            "image editor: no access for the user alone can be had (the user's identity cannot "
            "be read); the image is not written and the editor is not started\n");
        return outcome;
    }
    // Names from UTF-8 text: a narrow string would be read in the system code page on Windows.
    const auto folderName =
        mirlec::shared::PathFromUtf8("image-edit-" + GS::Guid::Generate().ToUniString().ToUtf8());
    const auto fileName = mirlec::shared::PathFromUtf8("image." + outcome.extension.ToUtf8());
    if (!folderName || !fileName) return outcome;
    const std::filesystem::path folder = job.temporaryFolder / *folderName;
    // CreateDirectoryW fails on a folder that already exists, so only a folder made here is used.
    if (!CreateDirectoryW(folder.c_str(), ownerOnly.Attributes())) return outcome;
    const std::filesystem::path file = folder / *fileName;
    if (WriteNewFile(file, original, ownerOnly.Attributes())) {
        const FileState before = StateOf(file);
        const bool stopped = RunEditor(job.editorProgram, file, stop);
        const FileState after = StateOf(file);
        const auto saved = after.present ? ReadWholeFile(file) : std::nullopt;
        if (stopped) {
            outcome.kind = EditOutcome::Kind::Stopped;
        } else if (saved && (!(before == after) || *saved != original)) {
            outcome.kind = EditOutcome::Kind::Changed;
            outcome.image = *saved;
        } else {
            outcome.kind = EditOutcome::Kind::Unchanged;
        }
    }
    // Also runs when WriteNewFile failed, in which case the outcome keeps NoImage.
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
    return outcome;
}

}  // namespace mirlec::services::imageeditor
