/*
 * Tests the file helpers under a temporary root whose UserData, AppTemp and Temp folders the
 * checks look into. The helpers make the folders above a file, pick unused temporary names, read a
 * file into a host handle and write a handle back, and pass requests and messages to the host. A
 * failure is forced by injecting a failing answer for one named host operation, which is cleared
 * before the next step. Folder failures must arrive as a host exception with a fixed message and
 * error code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GSRoot/GSException.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/HostLog.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Json/FileHelpers.hpp"
#include "Json/Report.hpp"
#include "Testing/detail/TempRoot.hpp"

namespace {

namespace fs = std::filesystem;

class FileHelpers : public vhost::testing::TempRootTest {
protected:
    // The folder that UserDataFolder resolves to under the test root, which the path checks
    // compare against.
    fs::path UserData() const { return Root() / "UserData"; }

    // Writes through the standard library rather than the helpers under test. The temporary stream
    // is flushed and closed at the end of the statement, so the file is complete before the next
    // line runs.
    static void WriteFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Reads the whole file as raw bytes, zero bytes included, so it can be compared with what a
    // helper wrote.
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Builds a host handle from the string's length rather than a terminator, so zero bytes inside
    // stay in. The caller kills the handle with BMKillHandle.
    static GSHandle HandleOf(const std::string& bytes) {
        GSHandle handle = nullptr;
        BMPtrToHandle(bytes.data(), &handle, static_cast<GSSize>(bytes.size()));
        return handle;
    }
    // Takes the length from the host's handle size, so zero bytes inside the data are kept.
    static std::string BytesOf(GSConstHandle handle) {
        return std::string(*handle, static_cast<std::size_t>(BMGetHandleSize(handle)));
    }

    // Runs `call`, which must throw the folder failure for `part`.
    template <typename Call>
    static void ExpectFolderFailure(Call call, const std::string& part) {
        // Both the message, which names only the path part that failed, and the error code must
        // match.
        try {
            call();
            ADD_FAILURE() << "no exception for " << part;
        } catch (const GS::GSException& e) {
            EXPECT_EQ(e.GetMessage().ToUtf8(), "Failed to ensure directory " + part);
            EXPECT_EQ(e.GetErrorCode(), -7003);
        }
    }
};

// The folders above the file are made, but the file itself is not created.
TEST_F(FileHelpers, EnsureSpecialFileLocationMakesTheFolders) {
    const auto location = EnsureSpecialFileLocation(IO::FileSystem::UserDataFolder, "a/b/c.json");
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->ToStdPath(), UserData() / "a" / "b" / "c.json");
    EXPECT_TRUE(fs::is_directory(UserData() / "a" / "b"));
    EXPECT_FALSE(fs::exists(UserData() / "a" / "b" / "c.json"));

    // Existing folders are used as they are; empty parts are skipped.
    const auto again = EnsureSpecialFileLocation(IO::FileSystem::UserDataFolder, "/a//b/d.json");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ToStdPath(), UserData() / "a" / "b" / "d.json");
}

// A bare file name needs no folder, so UserData stays empty.
TEST_F(FileHelpers, EnsureSpecialFileLocationOfAFileNameMakesNothing) {
    const auto location =
        EnsureSpecialFileLocation(IO::FileSystem::UserDataFolder, "settings.json");
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->ToStdPath(), UserData() / "settings.json");
    EXPECT_TRUE(fs::is_empty(UserData()));
}

// An empty path, a path of separators only, an unknown location id and a failing location lookup
// each give null rather than an exception.
TEST_F(FileHelpers, EnsureSpecialFileLocationWithoutLocation) {
    EXPECT_EQ(EnsureSpecialFileLocation(IO::FileSystem::UserDataFolder, ""), nullptr);
    EXPECT_EQ(EnsureSpecialFileLocation(IO::FileSystem::UserDataFolder, "//"), nullptr);
    EXPECT_EQ(EnsureSpecialFileLocation(static_cast<IO::FileSystem::SpecLocId>(99), "x"), nullptr);
    vhost::InjectFailure("IO::FileSystem::GetSpecialLocation", -1);
    EXPECT_EQ(EnsureSpecialFileLocation(IO::FileSystem::UserDataFolder, "a/x"), nullptr);
}

// A plain file where a folder is needed fails on that part. The injected CreateFolder failure
// leaves no folder behind, and a failing type check fails on the first part.
TEST_F(FileHelpers, FolderFailuresThrowByValue) {
    fs::create_directories(UserData() / "a");
    WriteFile(UserData() / "a" / "file", "x");
    ExpectFolderFailure(
        [] { EnsureSpecialFileLocation(IO::FileSystem::UserDataFolder, "a/file/c.json"); }, "file");

    vhost::InjectFailure("IO::FileSystem::CreateFolder", -1);
    ExpectFolderFailure(
        [] { EnsureSpecialFileLocation(IO::FileSystem::UserDataFolder, "a/new/more/c.json"); },
        "new");
    EXPECT_FALSE(fs::exists(UserData() / "a" / "new"));

    vhost::InjectFailure("IO::FileSystem::GetType", -1);
    ExpectFolderFailure([] { EnsureSpecialFileLocation(IO::FileSystem::UserDataFolder, "x/c"); },
                        "x");

    // Names that would leave the folder are refused; folders made before the failure stay.
    ExpectFolderFailure(
        [] { EnsureSpecialFileLocation(IO::FileSystem::UserDataFolder, "a/made/../c"); }, "..");
    EXPECT_TRUE(fs::is_directory(UserData() / "a" / "made"));
}

// A full path is handled like a special location: its parent folders are made and the file is not.
// An empty path fails with an empty part name.
TEST_F(FileHelpers, EnsureFileLocationFromFullPath) {
    const fs::path file = Root() / "full" / "path" / "f.txt";
    const auto location = EnsureFileLocation(GS::UniString(file.string(), CC_UTF8));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->ToStdPath(), file);
    EXPECT_TRUE(fs::is_directory(Root() / "full" / "path"));
    EXPECT_FALSE(fs::exists(file));

    WriteFile(Root() / "plain", "x");
    ExpectFolderFailure(
        [&] { EnsureFileLocation(GS::UniString((Root() / "plain" / "f").string(), CC_UTF8)); },
        "plain");
    ExpectFolderFailure([] { EnsureFileLocation(""); }, "");
}

// Names asked for with true land in AppTemp, and with false in Temp. Once a file exists at a
// returned name, the next call gives a different one.
TEST_F(FileHelpers, UnusedFileLocation) {
    const IO::Location temp = GetUnusedFileLocation("png", true);
    EXPECT_EQ(temp.ToStdPath().parent_path(), Root() / "AppTemp");
    EXPECT_EQ(temp.ToStdPath().extension(), ".png");
    EXPECT_FALSE(fs::exists(temp.ToStdPath()));
    WriteFile(temp.ToStdPath(), "x");
    EXPECT_NE(GetUnusedFileLocation("png", true).ToStdPath(), temp.ToStdPath());

    EXPECT_EQ(GetUnusedFileLocation("ifc", false).ToStdPath().parent_path(), Root() / "Temp");
}

// The 12 bytes hold a zero and a high byte, so only a binary read returns them intact. An empty
// file and a missing one both give null.
TEST_F(FileHelpers, ReadFileToHandle) {
    const std::string bytes("binary\0data\xff", 12);
    WriteFile(Root() / "in.bin", bytes);
    GSHandle handle = ReadFileToHandle(IO::Location(Root() / "in.bin"));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(BytesOf(handle), bytes);
    BMKillHandle(&handle);

    WriteFile(Root() / "empty", "");
    EXPECT_EQ(ReadFileToHandle(IO::Location(Root() / "empty")), nullptr);
    EXPECT_EQ(ReadFileToHandle(IO::Location(Root() / "missing")), nullptr);
}

TEST_F(FileHelpers, ReadFileToHandleFailsOnAnyFailedStep) {
    // The host reports an injected failure of the open or the length after doing the work, so
    // a helper that does not check the answer would go on and read the file.
    WriteFile(Root() / "in.bin", "content");
    const Int64 liveBefore = BMGetLiveHandleCount();
    for (const char* operation :
         {"IO::File::GetDataLength", "IO::File::Open", "BMAllocateHandle", "IO::File::ReadBin"}) {
        vhost::InjectFailure(operation, -1);
        EXPECT_EQ(ReadFileToHandle(IO::Location(Root() / "in.bin")), nullptr) << operation;
        // Cleared each round, so exactly one operation fails at a time.
        vhost::ClearInjectedFailures();
    }
    // An unchanged live handle count shows that a handle allocated before a later step failed was
    // killed again.
    EXPECT_EQ(BMGetLiveHandleCount(), liveBefore);
}

TEST_F(FileHelpers, WriteHandleToFileCreatesOrReplaces) {
    // Four bytes ending in a zero, so a writer that stopped at the first zero would shorten the
    // file.
    GSHandle handle = HandleOf(std::string("new\0", 4));
    const fs::path file = Root() / "out.bin";
    EXPECT_TRUE(WriteHandleToFile(IO::Location(file), handle));
    EXPECT_EQ(ReadFile(file), std::string("new\0", 4));

    // A longer old content is replaced whole, not overwritten in part.
    WriteFile(file, "a much longer old content");
    EXPECT_TRUE(WriteHandleToFile(IO::Location(file), handle));
    EXPECT_EQ(ReadFile(file), std::string("new\0", 4));
    BMKillHandle(&handle);
}

// A folder as the target, a missing parent folder and a null handle each give false, and the
// folder must stay empty.
TEST_F(FileHelpers, WriteHandleToFileFailsOnAnyFailedStep) {
    GSHandle handle = HandleOf("bytes");
    fs::create_directories(Root() / "folder");
    EXPECT_FALSE(WriteHandleToFile(IO::Location(Root() / "folder"), handle));
    EXPECT_TRUE(fs::is_empty(Root() / "folder"));
    EXPECT_FALSE(WriteHandleToFile(IO::Location(Root() / "nowhere" / "f"), handle));
    EXPECT_FALSE(WriteHandleToFile(IO::Location(Root() / "f"), nullptr));

    // The host reports an injected failure of the open, the length, the flush or the close after
    // doing the work, so only a helper that checks each answer returns false.
    WriteFile(Root() / "existing", "old");
    struct Case {
        const char* operation;
        bool appliesToExisting;
    };
    // CreateFile is tried only on the new file, because an existing target does not reach that
    // step. Every other step fails for both targets.
    for (const Case c : {Case{"IO::FileSystem::GetType", true},
                         Case{"IO::FileSystem::CreateFile", false}, Case{"IO::File::Open", true},
                         Case{"IO::File::SetDataLength", true}, Case{"IO::File::WriteBin", true},
                         Case{"IO::File::Flush", true}, Case{"IO::File::Close", true}}) {
        vhost::InjectFailure(c.operation, -1);
        EXPECT_FALSE(WriteHandleToFile(IO::Location(Root() / "new"), handle)) << c.operation;
        vhost::ClearInjectedFailures();
        // Removes whatever a failed write left, so the next case again starts with no file at that
        // name.
        fs::remove(Root() / "new");
        if (!c.appliesToExisting) continue;
        vhost::InjectFailure(c.operation, -1);
        EXPECT_FALSE(WriteHandleToFile(IO::Location(Root() / "existing"), handle)) << c.operation;
        vhost::ClearInjectedFailures();
    }
    BMKillHandle(&handle);
}

TEST_F(FileHelpers, OpenViewByGuidAsksTheHost) {
    const GS::Guid item = GS::Guid::Generate();
    OpenViewByGuid(item);
    // The request reaches the automation channel as GOVW followed by the guid's text.
    EXPECT_EQ(vhost::Recorded(vhost::channel::Automation),
              std::vector<std::string>{"GOVW " + item.ToUniString().ToUtf8()});
    vhost::InjectFailure("ACAPI_AutomationRequest", -1);
    OpenViewByGuid(item);  // the host's answer is not looked at
}

TEST_F(FileHelpers, ReportMessageFormatsForTheHost) {
    // The first argument is a format: %s takes the next argument, and the percent sign inside that
    // argument passes through unchanged, as do the double and trailing blanks.
    ReportMessage("failed to fetch issues  %s ", "100% sure");
    ReportMessage("failed to upload pdf");
    EXPECT_EQ(
        vhost::Recorded(vhost::channel::Report),
        (std::vector<std::string>{"failed to fetch issues  100% sure ", "failed to upload pdf"}));
}

}  // namespace
