// The files of one publication: a private folder of its own, and plain, unique file names.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Exporter/ExportFiles.hpp"
#include "Testing/detail/TempRoot.hpp"

namespace {

using mirlec::publishing::CreatePrivateExportFolder;
using mirlec::publishing::ExportFileNames;

class ExportFilesTest : public vhost::testing::TempRootTest {};

TEST_F(ExportFilesTest, EachPublicationGetsANewPrivateFolder) {
    const IO::Location parent(Root());
    const auto first = CreatePrivateExportFolder(parent);
    const auto second = CreatePrivateExportFolder(parent);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(first->ToStdPath(), second->ToStdPath());
    EXPECT_EQ(first->ToStdPath().parent_path(), Root());
    struct stat info {};
    ASSERT_EQ(stat(first->ToStdPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_empty(first->ToStdPath()));

    EXPECT_FALSE(CreatePrivateExportFolder(IO::Location()).has_value());
    EXPECT_FALSE(CreatePrivateExportFolder(IO::Location(Root() / "missing")).has_value());
}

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
