/*
 * Checks file handling under a temporary root: special folders, type queries and creation,
 * reading, writing and truncating through IO::File, unused-name generation including names held by
 * links, by-name subfolder creation, injected failures, and recording of reports, debug output and
 * automation requests. A second group calls the Windows file and security functions on POSIX paths
 * and checks the results with lstat, mkfifo and the umask. It covers which kinds of path open for
 * reading, that CREATE_NEW replaces nothing, how a security descriptor maps to file modes and to
 * entries on the files channel, and how the mode bits read back as an access list.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ACAPI/Automation.hpp"
#include "ACAPI/Reporting.hpp"
#include "Host/detail/HostLog.hpp"
#include "InputOutput/File.hpp"
#include "InputOutput/FileSystem.hpp"
#include "InputOutput/Folder.hpp"
#include "Testing/detail/TempRoot.hpp"
#include "Windows/FileApi.hpp"
#include "Windows/Handles.hpp"
#include "Windows/SecurityApi.hpp"

namespace {

class FileSystemTest : public vhost::testing::TempRootTest {};

TEST_F(FileSystemTest, SpecialFoldersLiveUnderTheRoot) {
    IO::Location loc;
    ASSERT_EQ(IO::FileSystem::GetSpecialLocation(IO::FileSystem::UserDataFolder, &loc), NoError);
    // The user data folder sits directly in the test's root, so the parent of its path is the
    // root.
    EXPECT_EQ(loc.ToStdPath().parent_path(), Root());
    // A cast id that the enum does not name is refused.
    EXPECT_NE(IO::FileSystem::GetSpecialLocation(static_cast<IO::FileSystem::SpecLocId>(99), &loc),
              NoError);
}

TEST_F(FileSystemTest, TypesAndCreation) {
    IO::Location folder(Root());
    ASSERT_EQ(folder.AppendToLocal(IO::Name("sub")), NoError);
    IO::FileSystem::Type type{};
    // Before creation the folder does not exist, so GetType answers LocationNotFound.
    EXPECT_EQ(IO::FileSystem::GetType(folder, &type), IO::LocationNotFound);
    ASSERT_EQ(IO::FileSystem::CreateFolder(folder, IO::AccessDeniedIsError), NoError);
    ASSERT_EQ(IO::FileSystem::GetType(folder, &type), NoError);
    EXPECT_EQ(type, IO::FileSystem::Directory);

    IO::Location file = folder;
    file.AppendToLocal(IO::Name("a.txt"));
    ASSERT_EQ(IO::FileSystem::CreateFile(file), NoError);
    ASSERT_EQ(IO::FileSystem::GetType(file, &type), NoError);
    EXPECT_EQ(type, IO::FileSystem::File);
    // AppendToLocal refuses the name "..".
    EXPECT_NE(folder.AppendToLocal(IO::Name("..")), NoError);
}

TEST_F(FileSystemTest, FileReadWriteAndTruncate) {
    IO::Location loc(Root() / "data.bin");
    ASSERT_EQ(IO::FileSystem::CreateFile(loc), NoError);
    {
        IO::File f(loc);
        ASSERT_EQ(f.Open(IO::File::WriteMode, IO::AccessDeniedIsError), NoError);
        // After this scope the file holds the six bytes abcdef.
        ASSERT_EQ(f.WriteBin("abcdef", 6), NoError);
    }
    {
        IO::File f(loc);
        ASSERT_EQ(f.Open(IO::File::WriteMode, IO::AccessDeniedIsError), NoError);
        // Truncating to 0 first leaves only xy, so the length read back is 2 rather than 6.
        ASSERT_EQ(f.SetDataLength(0), NoError);
        ASSERT_EQ(f.WriteBin("xy", 2), NoError);
    }
    IO::File f(loc);
    UInt64 len = 0;
    // GetDataLength is asked before Open and still answers the length.
    ASSERT_EQ(f.GetDataLength(&len), NoError);
    EXPECT_EQ(len, 2u);
    char buf[2];
    ASSERT_EQ(f.Open(IO::File::ReadMode, IO::AccessDeniedIsError), NoError);
    ASSERT_EQ(f.ReadBin(buf, 2), NoError);
    EXPECT_EQ(std::string(buf, 2), "xy");
}

TEST_F(FileSystemTest, UnusedNamesAreUnused) {
    IO::Location loc(Root());
    IO::Folder folder(loc);
    IO::Name first;
    // While no such file exists, the bare base plus extension is offered first.
    ASSERT_EQ(folder.GenerateUnusedName("snap", "png", &first), NoError);
    EXPECT_EQ(first.ToString(), GS::UniString("snap.png"));
    std::ofstream(Root() / "snap.png") << "x";
    IO::Name second;
    ASSERT_EQ(folder.GenerateUnusedName("snap", "png", &second), NoError);
    // Once snap.png exists, the next try puts -1 before the extension.
    EXPECT_EQ(second.ToString(), GS::UniString("snap-1.png"));
    IO::Name random;
    ASSERT_EQ(folder.GenerateUnusedName("", "png", &random), NoError);
    // An empty base still gives a name, and only its extension is checked.
    EXPECT_TRUE(random.ToString().EndsWith(".png"));
}

TEST_F(FileSystemTest, ALinkTakesItsNameWhetherItLeadsAnywhereOrNot) {
    const auto elsewhere = Root() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // Untitled is a link to nothing, and Untitled-1 is a link to a real folder.
    std::filesystem::create_symlink(Root() / "missing", Root() / "Untitled");
    std::filesystem::create_directory_symlink(elsewhere, Root() / "Untitled-1");
    IO::Folder folder{IO::Location(Root())};
    IO::Name name;
    ASSERT_EQ(folder.GenerateUnusedName(IO::Folder::DefaultBase, "", &name), NoError);
    // Both links hold their names whether or not their target exists, so the first free name is
    // Untitled-2.
    EXPECT_EQ(name.ToString().ToUtf8(), "Untitled-2");
    // Nothing is made under a link's name, nor through it where it leads.
    for (const char* link : {"Untitled", "Untitled-1"}) {
        SCOPED_TRACE(link);
        EXPECT_EQ(folder.CreateFolder(IO::Name(link), IO::AccessDeniedIsError), IO::TargetExists);
        // CreateFile answers GS::Error for a link's path.
        EXPECT_EQ(IO::FileSystem::CreateFile(IO::Location(Root() / link)), GS::Error);
    }
    // The dangling link's target was not created, and the folder behind the other link stays
    // empty.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Root() / "missing")));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(FileSystemTest, AFolderMakesASubFolderByName) {
    IO::Folder folder{IO::Location(Root())};
    IO::Name name;
    ASSERT_EQ(folder.GenerateUnusedName(IO::Folder::DefaultBase, "", &name), NoError);
    // In an empty root the default base is offered unchanged, and it names the folder Untitled.
    EXPECT_EQ(name.ToString(), IO::Folder::DefaultBase);
    ASSERT_EQ(folder.CreateFolder(name, IO::AccessDeniedIsError), NoError);
    EXPECT_TRUE(std::filesystem::is_directory(Root() / "Untitled"));
    // Creating the same name a second time answers TargetExists.
    EXPECT_EQ(folder.CreateFolder(name, IO::AccessDeniedIsError), IO::TargetExists);
    ASSERT_EQ(folder.GenerateUnusedName(IO::Folder::DefaultBase, "", &name), NoError);
    EXPECT_EQ(folder.CreateFolder(name, IO::AccessDeniedIsError), NoError);
    EXPECT_TRUE(std::filesystem::is_directory(Root() / name.ToString().ToUtf8()));
    // A name, never a path; a folder that names no place makes nothing (not in the working one).
    for (const char* refused : {"..", "a/b", ""})
        EXPECT_EQ(folder.CreateFolder(IO::Name(refused), IO::AccessDeniedIsError), GS::Error)
            << refused;
    // a/b was refused as a whole, so not even a was made.
    EXPECT_FALSE(std::filesystem::exists(Root() / "a"));
    // A Folder on an empty Location refuses to create; the check below confirms that nothing
    // appeared in the working directory.
    EXPECT_EQ(IO::Folder(IO::Location()).CreateFolder(IO::Name("made"), IO::AccessDeniedIsError),
              GS::Error);
    EXPECT_FALSE(std::filesystem::exists("made"));
    vhost::InjectFailure("IO::Folder::CreateFolder", -42);
    // The injected code is answered as the result, and the folder is not made.
    EXPECT_EQ(folder.CreateFolder(IO::Name("injected"), IO::AccessDeniedIsError), -42);
    EXPECT_FALSE(std::filesystem::exists(Root() / "injected"));
}

TEST_F(FileSystemTest, InjectedFailuresAreAnsweredThenCleared) {
    IO::Location loc(Root() / "x");
    // With the count argument 1, only the first call gets -42 and the second one creates the
    // folder.
    vhost::InjectFailure("IO::FileSystem::CreateFolder", -42, 1);
    EXPECT_EQ(IO::FileSystem::CreateFolder(loc, IO::AccessDeniedIsError), -42);
    EXPECT_EQ(IO::FileSystem::CreateFolder(loc, IO::AccessDeniedIsError), NoError);
}

TEST_F(FileSystemTest, ReportsDebugOutputAndAutomationAreRecorded) {
    // The report text is filled like printf, giving failed, a newline, a space and why.
    ACAPI_WriteReport("failed\n %s", true, "why");
    DBPrintf("value %d", 7);
    ACAPI_AutomationRequest("GOVW", "ABC", nullptr);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Report), std::vector<std::string>{"failed\n why"});
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug), std::vector<std::string>{"value 7"});
    // An automation request is recorded as its code and its parameter joined by a space.
    EXPECT_EQ(vhost::Recorded(vhost::channel::Automation), std::vector<std::string>{"GOVW ABC"});
}

}  // namespace

TEST_F(FileSystemTest, WindowsFileOpensReadOnlyRegularFilesAndCreateNewNothingThatExists) {
    const auto file = Root() / "file.txt";
    std::ofstream(file) << "bytes";
    const auto folder = Root() / "folder";
    std::filesystem::create_directories(folder);
    const auto pipe = Root() / "pipe";
    // A named pipe is a non-regular file, and reading must not open it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto linkTo = [this](const char* name, const std::filesystem::path& target) {
        const auto link = Root() / name;
        std::filesystem::create_symlink(target, link);
        return link;
    };
    const auto fileLink = linkTo("file-link", file);
    const auto folderLink = linkTo("folder-link", folder);
    const auto pipeLink = linkTo("pipe-link", pipe);

    const auto openForReading = [](const std::filesystem::path& path) {
        // openForReading answers whether CreateFileW gave a handle, and closes the handle at once.
        const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool opened = handle != INVALID_HANDLE_VALUE;
        if (opened) CloseHandle(handle);
        return opened;
    };
    EXPECT_TRUE(openForReading(file));
    EXPECT_TRUE(openForReading(fileLink));
    // Only a regular file or a link to one opens; folders, pipes, links to either, and missing
    // names all fail.
    for (const auto& path : {folder, pipe, folderLink, pipeLink, Root() / "missing"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(openForReading(path));
    }

    // A new file is made only where nothing is, a link included; what was there stays.
    for (const auto& path : {file, fileLink, folder, pipe}) {
        SCOPED_TRACE(path);
        // CREATE_NEW must fail wherever anything exists under the name, whether a file, a folder,
        // a pipe or a link.
        const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY, nullptr);
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    std::ifstream in(file);
    // The existing file's contents are unchanged after the failed creates.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bytes");
}

namespace {

// A descriptor made from SDDL text; null when the stand-in refuses the text.
PSECURITY_DESCRIPTOR Descriptor(const std::string& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // On success the caller owns the descriptor and frees it with LocalFree.
    return ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr)
               ? descriptor
               : nullptr;
}

// UserSid reads the process token's user SID as text. The first GetTokenInformation call is
// expected to fail with ERROR_INSUFFICIENT_BUFFER and report the size, and the second call fills a
// buffer of that size.
std::string UserSid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD needed = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The buffer is made of max_align_t so that the TOKEN_USER cast is aligned, and the extra
    // element covers the rounding-down of the division.
    std::vector<std::max_align_t> buffer(needed / sizeof(std::max_align_t) + 1);
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(),
                                    static_cast<DWORD>(buffer.size() * sizeof buffer[0]), &needed));
    CloseHandle(token);
    LPSTR text = nullptr;
    EXPECT_TRUE(
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text));
    const std::string sid = text;
    // LocalFree answers null when it succeeds.
    EXPECT_EQ(LocalFree(text), nullptr);
    return sid;
}

// The name's access list as SDDL text.
std::string AccessList(const std::filesystem::path& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR read = nullptr;
    // A name whose security cannot be read answers (unreadable) in place of SDDL text.
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &read) != ERROR_SUCCESS)
        return "(unreadable)";
    LPSTR text = nullptr;
    EXPECT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(
        read, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
    const std::string sddl = text;
    LocalFree(text);
    // The text and the descriptor are both freed with LocalFree; the DACL pointer points into the
    // descriptor and is not freed on its own.
    LocalFree(read);
    return sddl;
}

unsigned ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    // lstat reads the path itself, not a link's target; 01000 lies outside 0777 and marks a path
    // that lstat could not find.
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 01000;
}

TEST_F(FileSystemTest, WindowsCreationGivesOwnerOnlyAccessOnlyWhenAskedAndRecordsIt) {
    const std::string user = UserSid();
    // The user SID is expected to end in the effective uid after a fixed prefix.
    EXPECT_EQ(user, "S-1-5-21-0-0-0-" + std::to_string(geteuid()));
    // umask can only be read by setting it, so the old mask is put back at once.
    const mode_t mask = umask(022);
    umask(mask);
    // ownerOnly grants full access to the user alone, while everyone grants it to the world (WD).
    const PSECURITY_DESCRIPTOR ownerOnly = Descriptor("D:P(A;OICI;FA;;;" + user + ")");
    const PSECURITY_DESCRIPTOR everyone = Descriptor("D:P(A;OICI;FA;;;WD)");
    ASSERT_NE(ownerOnly, nullptr);
    ASSERT_NE(everyone, nullptr);
    // Text that the converter does not accept gives null.
    EXPECT_EQ(Descriptor("D:NO_ACCESS_CONTROL"), nullptr);
    SECURITY_ATTRIBUTES asked{sizeof(SECURITY_ATTRIBUTES), ownerOnly, 0};
    SECURITY_ATTRIBUTES others{sizeof(SECURITY_ATTRIBUTES), everyone, 0};

    // asked gives 0700 folders and 0600 files; default takes the umask, so with a mask of 022
    // folders get 0755 and files 0644; others is refused, nothing is made, and ModeOf finds 01000.
    const struct {
        const char* name;
        SECURITY_ATTRIBUTES* security;
        bool made;
        unsigned folderMode;
        unsigned fileMode;
    } cases[] = {
        {"asked", &asked, true, 0700u, 0600u},
        {"default", nullptr, true, 0777u & ~mask, 0666u & ~mask},
        {"others", &others, false, 01000u, 01000u},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The non-ASCII names check that wide paths reach the file system intact.
        const auto folder = Root() / (std::string(c.name) + "-åäö");
        const auto file = Root() / (std::string(c.name) + "-日本.txt");
        EXPECT_EQ(CreateDirectoryW(folder.c_str(), c.security) != 0, c.made);
        const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, c.security, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(handle != INVALID_HANDLE_VALUE, c.made);
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        EXPECT_EQ(ModeOf(folder), c.folderMode);
        EXPECT_EQ(ModeOf(file), c.fileMode);
        if (!c.made) {
            // A refused descriptor sets ERROR_INVALID_PARAMETER.
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
            continue;
        }
        // Each creation is recorded on the files channel with its kind (owner-only or default) and
        // its path; refused ones are not recorded.
        const std::string kind = c.security != nullptr ? "owner-only " : "default ";
        expected.push_back("folder " + kind + folder.string());
        expected.push_back("file " + kind + file.string());
    }
    EXPECT_EQ(vhost::Recorded("files"), expected);

    // The access list read back says what the mode allows, whoever made it.
    const auto folder = Root() / "read-back";
    // This folder is made by std::filesystem with no descriptor, so its access list comes from the
    // mode alone.
    std::filesystem::create_directory(folder);
    // 0700 gives the user full access; 0640 gives the user read and write and the group read, with
    // the group SID ending in the effective gid; 0705 gives the user full access and everyone read
    // and execute.
    const struct {
        std::filesystem::perms mode;
        std::string sddl;
    } lists[] = {
        {std::filesystem::perms(0700), "D:P(A;;FA;;;" + user + ")"},
        {std::filesystem::perms(0640),
         "D:P(A;;FRFW;;;" + user + ")(A;;FR;;;S-1-5-21-0-0-1-" + std::to_string(getegid()) + ")"},
        {std::filesystem::perms(0705), "D:P(A;;FA;;;" + user + ")(A;;FRFX;;;WD)"},
    };
    for (const auto& l : lists) {
        std::filesystem::permissions(folder, l.mode, std::filesystem::perm_options::replace);
        EXPECT_EQ(AccessList(folder), l.sddl);
    }
    // A missing name answers (unreadable).
    EXPECT_EQ(AccessList(Root() / "missing"), "(unreadable)");
    EXPECT_EQ(LocalFree(ownerOnly), nullptr);
    EXPECT_EQ(LocalFree(everyone), nullptr);
}

}  // namespace
