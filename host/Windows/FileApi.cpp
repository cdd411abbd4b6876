#include "Windows/FileApi.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "Host/detail/HostLog.hpp"
#include "Windows/detail/FileApiTesting.hpp"
#include "Windows/detail/KernelObject.hpp"
#include "Windows/detail/SecurityDescriptors.hpp"

namespace {

using vhost::kernel::Fail;
using vhost::kernel::Object;
using vhost::security::Asked;

// Only these errno values get their own Windows code; anything else, EISDIR or ENOSPC for
// instance, becomes ERROR_GEN_FAILURE.
DWORD FromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        default:
            return ERROR_GEN_FAILURE;
    }
}

std::mutex hookMutex;
std::function<void(const std::string&)> directoryCreatingHook;
std::function<void(const std::string&)> directoryCreatedHook;

// The hook is copied under the lock and called outside it, so a hook may replace either hook
// without deadlock and is not destroyed while it runs.
void RunHook(const std::function<void(const std::string&)>& kept, const char* path) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = kept;
    }
    if (hook) hook(path);
}

void RecordCreated(const char* kind, Asked asked, const char* path) {
    vhost::Record(vhost::security::FilesChannel,
                  std::string(kind) + " " + vhost::security::AskedName(asked) + " " + path);
}

bool Injected(const char* name) {
    return vhost::TakeInjectedFailure(name) != NoError;
}

// 100 ns steps since 1601, as Windows counts file times.
FILETIME ToFileTime(const timespec& time) {
    // The Unix epoch, 0 seconds, becomes 116444736000000000 steps; nanoseconds below 100 are
    // dropped.
    constexpr Int64 SecondsFrom1601To1970 = 11644473600LL;
    const UInt64 steps = static_cast<UInt64>(time.tv_sec + SecondsFrom1601To1970) * 10000000ULL +
                         static_cast<UInt64>(time.tv_nsec / 100);
    return {static_cast<DWORD>(steps & 0xFFFFFFFFULL), static_cast<DWORD>(steps >> 32)};
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD,
                   LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition, DWORD,
                   HANDLE) {
    const Asked asked = vhost::security::AccessAsked(securityAttributes);
    if (fileName == nullptr || *fileName == '\0' || asked == Asked::Unknown) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // open narrows this mode by the umask, and it only matters when a file is created.
    const mode_t mode = asked == Asked::OwnerOnly ? 0600 : 0666;
    if (Injected("CreateFileW")) {
        Fail(ERROR_GEN_FAILURE);
        return INVALID_HANDLE_VALUE;
    }
    int fd = -1;
    if (creationDisposition == OPEN_EXISTING && desiredAccess == GENERIC_READ) {
        // Non-blocking, so that a pipe in the file's place cannot hold the caller.
        fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        // A folder, device or pipe is refused with ERROR_ACCESS_DENIED rather than the errno a
        // read would give.
        if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            close(fd);
            Fail(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // Blocking mode is restored so ReadFile behaves as on a descriptor opened normally.
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    } else if (creationDisposition == CREATE_NEW && desiredAccess == GENERIC_WRITE) {
        // O_EXCL with O_NOFOLLOW fails with EEXIST even for a dangling symbolic link, giving
        // ERROR_FILE_EXISTS; only this branch records a creation.
        fd = open(fileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) RecordCreated("file", asked, fileName);
    } else if ((creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS) &&
               desiredAccess == GENERIC_WRITE) {
        // As on Windows, an existing file, or what a link there points to, is opened.
        fd = open(
            fileName,
            O_WRONLY | O_CREAT | (creationDisposition == CREATE_ALWAYS ? O_TRUNC : 0) | O_CLOEXEC,
            mode);
    } else {
        // Any other pairing, GENERIC_READ with CREATE_NEW for instance, is refused.
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (fd < 0) {
        Fail(FromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    return vhost::kernel::Make(Object::Kind::File, fd);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID) {
    Object* object = vhost::kernel::Of(file, Object::Kind::File);
    if (object == nullptr) return 0;
    if (Injected("ReadFile")) return Fail(ERROR_GEN_FAILURE);
    // One read call: fewer bytes than asked may come back, and 0 with success means end of file.
    const ssize_t got = ::read(object->fd, buffer, toRead);
    if (got < 0) return Fail(FromErrno(errno));
    if (read != nullptr) *read = static_cast<DWORD>(got);
    return 1;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID) {
    Object* object = vhost::kernel::Of(file, Object::Kind::File);
    if (object == nullptr) return 0;
    if (Injected("WriteFile")) return Fail(ERROR_GEN_FAILURE);
    // One write call, which may write fewer bytes than asked; the caller compares *written.
    const ssize_t put = ::write(object->fd, buffer, toWrite);
    if (put < 0) return Fail(FromErrno(errno));
    if (written != nullptr) *written = static_cast<DWORD>(put);
    return 1;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    Object* object = vhost::kernel::Of(file, Object::Kind::File);
    if (object == nullptr || size == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    struct stat info {};
    if (fstat(object->fd, &info) != 0) return Fail(FromErrno(errno));
    size->QuadPart = static_cast<Int64>(info.st_size);
    return 1;
}

BOOL DeleteFileW(LPCWSTR fileName) {
    if (fileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    if (Injected("DeleteFileW")) return Fail(ERROR_GEN_FAILURE);
    // unlink refuses a folder with EISDIR, which comes back as ERROR_GEN_FAILURE.
    return unlink(fileName) == 0 ? 1 : Fail(FromErrno(errno));
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes) {
    const Asked asked = vhost::security::AccessAsked(securityAttributes);
    if (pathName == nullptr || *pathName == '\0' || asked == Asked::Unknown)
        return Fail(ERROR_INVALID_PARAMETER);
    if (Injected("CreateDirectoryW")) return Fail(ERROR_GEN_FAILURE);
    // Runs after the checks and the injected failure but before mkdir, so a hook can change the
    // file system first, such as creating the folder to force ERROR_ALREADY_EXISTS.
    RunHook(directoryCreatingHook, pathName);
    if (mkdir(pathName, asked == Asked::OwnerOnly ? 0700 : 0777) != 0) {
        // Folders report ERROR_ALREADY_EXISTS where CREATE_NEW files report ERROR_FILE_EXISTS.
        return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : FromErrno(errno));
    }
    RecordCreated("folder", asked, pathName);
    RunHook(directoryCreatedHook, pathName);
    return 1;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
    if (pathName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    // rmdir only removes an empty folder; no injected failure is checked here.
    return rmdir(pathName) == 0 ? 1 : Fail(FromErrno(errno));
}

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
    if (fileName == nullptr || information == nullptr || level != GetFileExInfoStandard)
        return Fail(ERROR_INVALID_PARAMETER);
    if (Injected("GetFileAttributesExW")) return Fail(ERROR_GEN_FAILURE);
    struct stat info {};
    // stat follows a symbolic link, so the attributes are those of its target.
    if (stat(fileName, &info) != 0) return Fail(FromErrno(errno));
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
    data->dwFileAttributes =
        S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // On Linux st_ctim is the last status change, which stands in for the creation time.
    data->ftCreationTime = ToFileTime(info.st_ctim);
    data->ftLastAccessTime = ToFileTime(info.st_atim);
    data->ftLastWriteTime = ToFileTime(info.st_mtim);
    const auto size = static_cast<UInt64>(info.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFULL);
    return 1;
}

namespace vhost::windows {

// An empty function removes the hook.
void SetDirectoryCreatingHook(std::function<void(const std::string& path)> hook) {
    std::lock_guard lock(hookMutex);
    directoryCreatingHook = std::move(hook);
}

void SetDirectoryCreatedHook(std::function<void(const std::string& path)> hook) {
    std::lock_guard lock(hookMutex);
    directoryCreatedHook = std::move(hook);
}

}  // namespace vhost::windows
