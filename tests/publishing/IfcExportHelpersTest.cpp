// The IFC export helpers KX09 and publishing share: the translator list and the temporary
// export folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "Ifc/IfcTranslatorList.hpp"
#include "Ifc/TemporaryExportFolder.hpp"
#include "InputOutput/FileSystem.hpp"
#include "InputOutput/Folder.hpp"
#include "Testing/detail/HostTest.hpp"

using mirlec::publishing::IfcTranslatorList;

namespace {

// Runs each test on the host's model, where a test sets the translators the IFC helpers then read.
class IfcExportHelpersTest : public vhost::testing::HostTest {
protected:
    vhost::Model& Project() { return TheHost().GetModel(); }

    // Asks the host for a special location. A failed lookup fails the test but the location is
    // still returned.
    static std::filesystem::path Special(IO::FileSystem::SpecLocId which) {
        IO::Location location;
        EXPECT_EQ(IO::FileSystem::GetSpecialLocation(which, &location), NoError);
        return location.ToStdPath();
    }
};

}  // namespace

TEST_F(IfcExportHelpersTest, TheGeneralExportIsTheFirstEntryNamedExactlySo) {
    const struct {
        std::vector<GS::UniString> names;
        // Duplicates yield the first match (index 1 of 1 and 2). A change of case or a trailing
        // blank means no match, and an empty list gives null.
        int expected;  // index of the entry found, -1 for none
    } cases[] = {
        {{"Coordination View 2.0", "General Export", "General Export"}, 1},
        {{"General Export"}, 0},
        {{"General export", "General Export "}, -1},
        {{}, -1},
    };
    for (const auto& c : cases) {
        Project().SetIfcTranslators(c.names);
        // A new list each time, built after SetIfcTranslators, so it reads this case's names.
        const IfcTranslatorList list;
        ASSERT_EQ(list.Entries().GetSize(), c.names.size());
        const API_IFCTranslatorIdentifier* found = list.FindGeneralExport();
        if (c.expected < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            // The pointer must point into the list's own entries, at the expected index.
            EXPECT_EQ(found, &list.Entries()[static_cast<UIndex>(c.expected)]);
            EXPECT_TRUE(IsGeneralExportTranslator(*found));
        }
    }
}

TEST_F(IfcExportHelpersTest, TheListReleasesTheHandlesOfItsEntries) {
    Project().SetIfcTranslators({"Coordination View 2.0", "General Export"});
    // Each of the two entries holds one live handle while the list exists. The count rises by 2
    // and falls back to before once the list goes out of scope.
    const Int64 before = BMGetLiveHandleCount();
    {
        const IfcTranslatorList list;
        EXPECT_EQ(BMGetLiveHandleCount(), before + 2);
    }
    EXPECT_EQ(BMGetLiveHandleCount(), before);
}

TEST_F(IfcExportHelpersTest, AListTheHostRefusesIsEmpty) {
    Project().SetIfcTranslators({"General Export"});
    // When the host's translator call returns APIERR_GENERAL, the list is empty, even though the
    // model holds a General Export.
    vhost::InjectFailure("ACAPI_IFC_GetIFCExportTranslatorsList", APIERR_GENERAL);
    const IfcTranslatorList list;
    EXPECT_EQ(list.Entries().GetSize(), 0u);
    EXPECT_EQ(list.FindGeneralExport(), nullptr);
}

TEST_F(IfcExportHelpersTest, EachCallMakesANewEmptyFolderInTheChosenTemporaryLocation) {
    // false uses TemporaryFolder, true uses ApplicationTemporaryFolder.
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "application temporary folder" : "temporary folder");
        const std::filesystem::path parent = Special(
            second ? IO::FileSystem::ApplicationTemporaryFolder : IO::FileSystem::TemporaryFolder);
        const std::filesystem::path first = GetTemporaryExportFolder(second).ToStdPath();
        const std::filesystem::path next = GetTemporaryExportFolder(second).ToStdPath();
        EXPECT_NE(first, next);
        for (const auto& folder : {first, next}) {
            EXPECT_EQ(folder.parent_path(), parent);
            // The host names it from its default base.
            EXPECT_TRUE(folder.filename().string().starts_with(IO::Folder::DefaultBase.ToUtf8()))
                << folder;
            EXPECT_TRUE(std::filesystem::is_directory(folder));
            EXPECT_TRUE(std::filesystem::is_empty(folder));
        }
    }
    // The folder is the host folder's own sub-folder; a creation it refuses is not looked at.
    vhost::InjectFailure("IO::Folder::CreateFolder", APIERR_GENERAL);
    // With folder creation refused, a path under the temporary folder is still returned, yet
    // nothing exists there.
    const std::filesystem::path refused = GetTemporaryExportFolder(false).ToStdPath();
    EXPECT_EQ(refused.parent_path(), Special(IO::FileSystem::TemporaryFolder));
    EXPECT_FALSE(std::filesystem::exists(refused));
}

TEST_F(IfcExportHelpersTest, ALinkUnderTheHostsNameIsPassedOver) {
    // Links left in the temporary folder, one leading nowhere and one to another folder, keep
    // their names: the export folder is a new folder of its own.
    const std::filesystem::path parent = Special(IO::FileSystem::TemporaryFolder);
    const std::filesystem::path elsewhere = parent / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // "Untitled" is a dangling link and "Untitled-1" links to another folder, so the next name
    // free is "Untitled-2".
    std::filesystem::create_symlink(parent / "gone", parent / "Untitled");
    std::filesystem::create_directory_symlink(elsewhere, parent / "Untitled-1");
    const std::filesystem::path folder = GetTemporaryExportFolder(false).ToStdPath();
    EXPECT_EQ(folder, parent / "Untitled-2");
    // symlink_status checks the folder itself, so a link to a directory would not pass.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(folder)));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(parent / "gone")));
    // Nothing was written through the link.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}
