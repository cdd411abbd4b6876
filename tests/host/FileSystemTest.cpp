#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ACAPI/Automation.hpp"
#include "ACAPI/Reporting.hpp"
#include "Host/detail/HostLog.hpp"
#include "InputOutput/File.hpp"
#include "InputOutput/FileSystem.hpp"
#include "InputOutput/Folder.hpp"
#include "Testing/detail/TempRoot.hpp"
#include "Windows/FileApi.hpp"
#include "Windows/Handles.hpp"

namespace {

class FileSystemTest : public vhost::testing::TempRootTest {};

TEST_F(FileSystemTest, SpecialFoldersLiveUnderTheRoot) {
    IO::Location loc;
    ASSERT_EQ(IO::FileSystem::GetSpecialLocation(IO::FileSystem::UserDataFolder, &loc), NoError);
    EXPECT_EQ(loc.ToStdPath().parent_path(), Root());
    EXPECT_NE(IO::FileSystem::GetSpecialLocation(static_cast<IO::FileSystem::SpecLocId>(99), &loc),
              NoError);
}

TEST_F(FileSystemTest, TypesAndCreation) {
    IO::Location folder(Root());
    ASSERT_EQ(folder.AppendToLocal(IO::Name("sub")), NoError);
    IO::FileSystem::Type type{};
    EXPECT_EQ(IO::FileSystem::GetType(folder, &type), IO::LocationNotFound);
    ASSERT_EQ(IO::FileSystem::CreateFolder(folder), NoError);
    ASSERT_EQ(IO::FileSystem::GetType(folder, &type), NoError);
    EXPECT_EQ(type, IO::FileSystem::Directory);

    IO::Location file = folder;
    file.AppendToLocal(IO::Name("a.txt"));
    ASSERT_EQ(IO::FileSystem::CreateFile(file), NoError);
    ASSERT_EQ(IO::FileSystem::GetType(file, &type), NoError);
    EXPECT_EQ(type, IO::FileSystem::File);
    EXPECT_NE(folder.AppendToLocal(IO::Name("..")), NoError);
}

TEST_F(FileSystemTest, FileReadWriteAndTruncate) {
    IO::Location loc(Root() / "data.bin");
    ASSERT_EQ(IO::FileSystem::CreateFile(loc), NoError);
    {
        IO::File f(loc);
        ASSERT_EQ(f.Open(IO::File::WriteMode), NoError);
        ASSERT_EQ(f.WriteBin("abcdef", 6), NoError);
    }
    {
        IO::File f(loc);
        ASSERT_EQ(f.Open(IO::File::WriteMode), NoError);
        ASSERT_EQ(f.SetDataLength(0), NoError);
        ASSERT_EQ(f.WriteBin("xy", 2), NoError);
    }
    IO::File f(loc);
    UInt64 len = 0;
    ASSERT_EQ(f.GetDataLength(&len), NoError);
    EXPECT_EQ(len, 2u);
    char buf[2];
    ASSERT_EQ(f.Open(IO::File::ReadMode), NoError);
    ASSERT_EQ(f.ReadBin(buf, 2), NoError);
    EXPECT_EQ(std::string(buf, 2), "xy");
}

TEST_F(FileSystemTest, UnusedNamesAreUnused) {
    IO::Location loc(Root());
    IO::Folder folder(loc);
    IO::Name first;
    ASSERT_EQ(folder.GenerateUnusedName("snap", "png", &first), NoError);
    EXPECT_EQ(first.ToString(), GS::UniString("snap.png"));
    std::ofstream(Root() / "snap.png") << "x";
    IO::Name second;
    ASSERT_EQ(folder.GenerateUnusedName("snap", "png", &second), NoError);
    EXPECT_EQ(second.ToString(), GS::UniString("snap-1.png"));
    IO::Name random;
    ASSERT_EQ(folder.GenerateUnusedName("", "png", &random), NoError);
    EXPECT_TRUE(random.ToString().EndsWith(".png"));
}

TEST_F(FileSystemTest, InjectedFailuresAreAnsweredThenCleared) {
    IO::Location loc(Root() / "x");
    vhost::InjectFailure("IO::FileSystem::CreateFolder", -42, 1);
    EXPECT_EQ(IO::FileSystem::CreateFolder(loc), -42);
    EXPECT_EQ(IO::FileSystem::CreateFolder(loc), NoError);
}

TEST_F(FileSystemTest, ReportsDebugOutputAndAutomationAreRecorded) {
    ACAPI_WriteReport("failed\n %s", true, "why");
    DBPrintf("value %d", 7);
    ACAPI_AutomationRequest("GOVW", "ABC", nullptr);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Report), std::vector<std::string>{"failed\n why"});
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug), std::vector<std::string>{"value 7"});
    EXPECT_EQ(vhost::Recorded(vhost::channel::Automation), std::vector<std::string>{"GOVW ABC"});
}

}  // namespace

TEST_F(FileSystemTest, WindowsFileOpensReadOnlyRegularFilesAndCreateNewNothingThatExists) {
    const auto file = Root() / "file.txt";
    std::ofstream(file) << "bytes";
    const auto folder = Root() / "folder";
    std::filesystem::create_directories(folder);
    const auto pipe = Root() / "pipe";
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
        const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool opened = handle != INVALID_HANDLE_VALUE;
        if (opened) CloseHandle(handle);
        return opened;
    };
    EXPECT_TRUE(openForReading(file));
    EXPECT_TRUE(openForReading(fileLink));
    for (const auto& path : {folder, pipe, folderLink, pipeLink, Root() / "missing"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(openForReading(path));
    }

    // A new file is made only where nothing is, a link included; what was there stays.
    for (const auto& path : {file, fileLink, folder, pipe}) {
        SCOPED_TRACE(path);
        const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY, nullptr);
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bytes");
}
