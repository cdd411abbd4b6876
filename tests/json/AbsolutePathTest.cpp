// Whether a path names one place whatever the current folder and drive. Builds for Windows too:
// under Wine the library is MinGW's, which alone does not count the network and device forms.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Shared/AbsolutePath.hpp"
#include "Shared/NativeText.hpp"

namespace {

TEST(AbsolutePathTest, AbsoluteAsWindowsDecides) {
    struct Row {
        const char* path;
        bool onWindows;
        bool onLinux;
    };
    const Row rows[] = {
        {"C:\\Tools\\edit.exe", true, false},
        {"c:/Tools/edit.exe", true, false},
        {"\\\\server\\share\\edit.exe", true, true},
        {"//server/share/edit.exe", true, true},
        {"\\\\server\\share\\J\xC3\xBCrgen\\edit.exe", true, true},
        {"\\\\?\\C:\\Tools\\edit.exe", true, true},
        {"\\\\.\\pipe\\edit", true, true},
        // Relative to the current drive or to its current folder, or to the current folder.
        {"\\Tools\\edit.exe", false, false},
        {"C:edit.exe", false, false},
        {"C:", false, false},
        {"edit.exe", false, false},
        {".\\edit.exe", false, false},
        {"..\\edit.exe", false, false},
        {"", false, false},
        // Three separators: no server is named, so no share (on Linux, "///" is the root).
        {"\\\\\\x\\edit.exe", false, false},
        {"///x/edit.exe", false, true},
        // A path from the root is the platform's own on Linux.
        {"/usr/bin/edit", false, true},
    };
#ifdef _WIN32
    constexpr bool windows = true;
#else
    constexpr bool windows = false;
#endif
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const auto path = mirlec::shared::PathFromUtf8(row.path);
        ASSERT_TRUE(path);
        EXPECT_EQ(mirlec::shared::IsAbsolutePath(*path), windows ? row.onWindows : row.onLinux);
    }
}

}  // namespace
