// The files of one publication: a private folder of its own, and plain, unique file names.
// The folder's access is seen here as the stand-in models it (POSIX modes, and hooks that race
// for the folder); under Windows the names are checked, and the folder as Wine models access.

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Exporter/ExportFiles.hpp"
#include "Host/detail/HostLog.hpp"
#include "InputOutput/Folder.hpp"
#include "Testing/detail/TempRoot.hpp"
#include "Windows/detail/FileApiTesting.hpp"

namespace {

using mirlec::publishing::CreatePrivateExportFolder;
using mirlec::publishing::ExportFileNames;

class ExportFilesTest : public vhost::testing::TempRootTest {
protected:
#ifndef _WIN32
    void TearDown() override {
        vhost::windows::SetDirectoryCreatingHook({});
        vhost::windows::SetDirectoryCreatedHook({});
        vhost::testing::TempRootTest::TearDown();
    }

    static unsigned ModeOf(const std::filesystem::path& path) {
        struct stat info {};
        return lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 01000;
    }
#endif
};

#ifndef _WIN32
TEST_F(ExportFilesTest, EachPublicationGetsANewPrivateFolder) {
    const IO::Location parent(Root());
    const auto first = CreatePrivateExportFolder(parent);
    const auto second = CreatePrivateExportFolder(parent);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(first->ToStdPath(), second->ToStdPath());
    for (const auto& folder : {*first, *second}) {
        EXPECT_EQ(folder.ToStdPath().parent_path(), Root());
        // The host names it from its default base.
        EXPECT_TRUE(
            folder.ToStdPath().filename().string().starts_with(IO::Folder::DefaultBase.ToUtf8()))
            << folder.ToStdPath();
    }
    struct stat info {};
    ASSERT_EQ(stat(first->ToStdPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_empty(first->ToStdPath()));
    // Owner-only access was asked for: the stand-in gives 0700 only then.
    EXPECT_EQ(vhost::Recorded("files"),
              (std::vector<std::string>{"folder owner-only " + first->ToStdPath().string(),
                                        "folder owner-only " + second->ToStdPath().string()}));

    EXPECT_FALSE(CreatePrivateExportFolder(IO::Location()).has_value());
    EXPECT_FALSE(CreatePrivateExportFolder(IO::Location(Root() / "missing")).has_value());
}

TEST_F(ExportFilesTest, AnEntryAlreadyUnderTheDrawnNameIsNeverUsed) {
    // Another program takes the drawn name first: a private folder of its own, or a link to one.
    const auto elsewhere = Root() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link to a folder" : "a folder");
        std::filesystem::path planted;
        vhost::windows::SetDirectoryCreatingHook([&](const std::string& path) {
            if (!planted.empty()) return;
            planted = path;
            if (link) {
                std::filesystem::create_directory_symlink(elsewhere, planted);
            } else {
                std::filesystem::create_directory(planted);
                std::filesystem::permissions(planted, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace);
                std::ofstream(planted / "planted") << "planted";
            }
        });
        const auto folder = CreatePrivateExportFolder(IO::Location(Root()));
        vhost::windows::SetDirectoryCreatingHook({});
        ASSERT_FALSE(planted.empty());
        ASSERT_TRUE(folder.has_value());
        EXPECT_NE(folder->ToStdPath(), planted);
        EXPECT_EQ(ModeOf(folder->ToStdPath()), 0700u);
        EXPECT_TRUE(std::filesystem::is_empty(folder->ToStdPath()));
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    }
}

TEST_F(ExportFilesTest, ALinkLeftUnderTheHostsNameIsPassedOver) {
    // A link that leads nowhere still holds its name: the host draws the next one.
    std::filesystem::create_symlink(Root() / "gone", Root() / "Untitled");
    const auto folder = CreatePrivateExportFolder(IO::Location(Root()));
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->ToStdPath(), Root() / "Untitled-1");
    EXPECT_EQ(ModeOf(folder->ToStdPath()), 0700u);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Root() / "gone")));
}

TEST_F(ExportFilesTest, AFolderOpenedToOthersBeforeItIsUsedIsRefused) {
    // Access for the group or everyone added between the folder's making and its use.
    for (const unsigned mode : {0770u, 0705u, 0777u}) {
        SCOPED_TRACE(mode);
        vhost::windows::SetDirectoryCreatedHook([&](const std::string& path) {
            std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode),
                                         std::filesystem::perm_options::replace);
        });
        EXPECT_FALSE(CreatePrivateExportFolder(IO::Location(Root())).has_value());
    }
    vhost::windows::SetDirectoryCreatedHook({});
    EXPECT_TRUE(CreatePrivateExportFolder(IO::Location(Root())).has_value());
}

TEST_F(ExportFilesTest, AParentWhoseNameHoldsNonAsciiCharactersWorks) {
    const auto parent = Root() / std::filesystem::path(u8"Projekt Åkerö 日本");
    std::filesystem::create_directory(parent);
    const auto folder = CreatePrivateExportFolder(IO::Location(parent));
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->ToStdPath().parent_path(), parent);
    EXPECT_EQ(ModeOf(folder->ToStdPath()), 0700u);
}

#else
bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Wine builds a file's access list from its POSIX mode and adds an entry for SYSTEM, so a folder
// made for its owner alone never reads back as owner-only there: it is refused, as a folder
// opened to others is. On Windows it is made, new and empty, in the parent.
TEST_F(ExportFilesTest, APrivateFolderIsUsedOnlyWhenItsAccessListReadsBackOwnerOnly) {
    const auto folder = CreatePrivateExportFolder(IO::Location(Root()));
    if (RunningUnderWine()) {
        EXPECT_FALSE(folder.has_value());
    } else {
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(folder->ToStdPath().parent_path(), Root());
        EXPECT_TRUE(std::filesystem::is_empty(folder->ToStdPath()));
    }
    EXPECT_FALSE(CreatePrivateExportFolder(IO::Location(Root() / "missing")).has_value());
}
#endif

TEST_F(ExportFilesTest, DisplayNamesBecomePlainUniqueFileNames) {
    ExportFileNames names;
    const struct {
        const char* display;
        const char* extension;
        const char* file;
    } cases[] = {
        {"A-01 Ground Floor", ".pdf", "A-01 Ground Floor.pdf"},
        {"A-01 Ground Floor", ".pdf", "A-01 Ground Floor (2).pdf"},
        {"a-01 ground floor", ".pdf", "a-01 ground floor (3).pdf"},
        {"A-01 Ground Floor", ".ifc", "A-01 Ground Floor.ifc"},
        {"../../etc/passwd", ".pdf", "_.__._etc_passwd.pdf"},
        {"C:\\Windows\\x", ".ifc", "C__Windows_x.ifc"},
        {"..", ".pdf", "_.pdf"},
        {"", ".pdf", "_ (2).pdf"},
        {"tab\there\nand\x7f", ".pdf", "tab_here_and_.pdf"},
        {"what? <yes> | \"no\" *", ".pdf", "what_ _yes_ _ _no_ _.pdf"},
        {"Section 1.2", ".pdf", "Section 1.2.pdf"},
        {"Ends with dots...", ".pdf", "Ends with dots__.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(names.Take(c.display, c.extension).ToUtf8(), c.file);
    }
}

}  // namespace
