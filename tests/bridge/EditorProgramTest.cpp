// The image editor's program, found as Windows finds registered applications. On Linux the
// stand-in's registry and system folder are planted; under Wine the test plants registrations in
// Wine's own registry and uses its system folder (which holds notepad.exe). Portable: GoogleTest,
// the product and, on Linux, the stand-in's planting hooks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Host/detail/HostLog.hpp"
#include "ImageEditor/EditorProgram.hpp"
#include "Windows/RegistryApi.hpp"
#include "Windows/SystemInfoApi.hpp"
#ifndef _WIN32
#include "Windows/detail/MachineTesting.hpp"
#endif

namespace {

using mirlec::services::imageeditor::FindEditorProgram;

const std::string AppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

#ifdef _WIN32
std::wstring WideText(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end())).wstring();
}
#endif

// Registers `program` (or with nothing removes the registration) under the name.
void Register(HKEY root, const std::string& exeName, const std::optional<std::string>& program) {
#ifdef _WIN32
    const std::wstring key = WideText(AppPaths + exeName);
    if (!program) {
        RegDeleteKeyW(root, key.c_str());
        return;
    }
    const std::wstring value = WideText(*program);
    ASSERT_EQ(RegSetKeyValueW(root, key.c_str(), nullptr, REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
#else
    vhost::windows::SetRegistryDefaultValue(root, AppPaths + exeName, program);
#endif
}

class EditorProgramTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() /
                 ("vessik-editor-program-" + std::to_string(random()) + std::to_string(random()));
        ASSERT_TRUE(std::filesystem::create_directory(folder));
#ifndef _WIN32
        // The machine's own folder, holding notepad.exe as Windows' does.
        std::filesystem::create_directory(folder / "System32");
        std::ofstream(folder / "System32" / "notepad.exe") << "program";
        vhost::windows::SetSystemDirectory((folder / "System32").string());
#endif
        vhost::ClearRecorded(vhost::channel::Debug);
    }
    void TearDown() override {
        for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            for (const char* name : {"vessik-test-editor.exe", "vessik-test-relative.exe"})
                Register(root, name, std::nullopt);
#ifndef _WIN32
        vhost::windows::SetSystemDirectory(std::nullopt);
#endif
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(folder, ignored);
    }

    static std::filesystem::path SystemFolder() {
        std::filesystem::path::string_type text(32768, {});
        text.resize(GetSystemDirectoryW(text.data(), static_cast<UINT>(text.size())));
        return text;
    }

    std::filesystem::path folder;
};

TEST_F(EditorProgramTest, AnAbsolutePathIsTakenAsItIs) {
    const auto program = folder / "My Editor" / "paint.exe";
    const std::u8string text = program.u8string();
    EXPECT_EQ(FindEditorProgram(std::string(text.begin(), text.end())), program);
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Debug).empty());
}

TEST_F(EditorProgramTest, ABareNameIsFoundByItsRegistrationThenInTheSystemFolder) {
    const std::string machines = (folder / "machine" / "editor.exe").string();
    const std::string users = (folder / "user" / "editor.exe").string();
    // The user's registration counts where the machine has none.
    Register(HKEY_CURRENT_USER, "vessik-test-editor.exe", users);
    EXPECT_EQ(FindEditorProgram("vessik-test-editor"), std::filesystem::path(users));
    // The machine's comes first; the name may carry its ".exe", in any case; quotes are dropped.
    Register(HKEY_LOCAL_MACHINE, "vessik-test-editor.exe", "\"" + machines + "\"");
    EXPECT_EQ(FindEditorProgram("vessik-test-editor"), std::filesystem::path(machines));
    EXPECT_EQ(FindEditorProgram("vessik-test-editor.EXE"), std::filesystem::path(machines));

    // Without a registration: the system folder's program.
    EXPECT_EQ(FindEditorProgram("notepad"), SystemFolder() / "notepad.exe");
    // A registration that is no absolute path is not taken.
    Register(HKEY_LOCAL_MACHINE, "vessik-test-relative.exe", "relative\\editor.exe");
    EXPECT_EQ(FindEditorProgram("vessik-test-relative"), std::nullopt);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug).size(), 1u);
}

TEST_F(EditorProgramTest, TheCurrentFolderIsNeverSearchedAndWhatIsNotFoundIsNamed) {
    // A program planted in the current folder (the project's, or wherever the host was started).
    std::ofstream(folder / "vessik-planted.exe") << "planted";
    std::ofstream(folder / "vessik-planted") << "planted";
    std::filesystem::current_path(folder);
    EXPECT_EQ(FindEditorProgram("vessik-planted"), std::nullopt);
    EXPECT_EQ(FindEditorProgram("mspaint-vessik-missing"), std::nullopt);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              (std::vector<std::string>{
                  "image editor: the program \"vessik-planted\" is not registered and not in the "
                  "system folder\n",
                  "image editor: the program \"mspaint-vessik-missing\" is not registered and not "
                  "in the system folder\n"}));
}

TEST_F(EditorProgramTest, ATextThatIsNeitherAnAbsolutePathNorAProgramNameIsRefused) {
    for (const char* setting :
         {"", ".", "..", ".\\vessik-planted.exe", "./vessik-planted", "bin\\paint.exe", "bin/paint",
          "C:paint.exe", "paint.exe:stream", "\"paint\"", "paint|more", "tab\tname"}) {
        SCOPED_TRACE(setting);
        vhost::ClearRecorded(vhost::channel::Debug);
        EXPECT_EQ(FindEditorProgram(setting), std::nullopt);
        EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
                  std::vector<std::string>{std::string("image editor: the program \"") + setting +
                                           "\" is neither an absolute path nor a program name\n"});
    }
}

}  // namespace
