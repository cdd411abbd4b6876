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
#include "Windows/EnvironmentApi.hpp"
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
        savedPath = GetPath();
    }
    void TearDown() override {
        SetPath(savedPath);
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

    // Makes the program file (and its folder); its path as UTF-8.
    static std::string Plant(const std::filesystem::path& program) {
        std::filesystem::create_directories(program.parent_path());
        std::ofstream(program) << "program";
        const std::u8string text = program.u8string();
        return std::string(text.begin(), text.end());
    }

    static void SetPath(const std::optional<std::filesystem::path::string_type>& value) {
        const std::filesystem::path name("PATH");
        SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
    }

    static std::optional<std::filesystem::path::string_type> GetPath() {
        const std::filesystem::path name("PATH");
        std::filesystem::path::string_type value(32768, {});
        const DWORD length =
            GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0 || length >= value.size()) return std::nullopt;
        value.resize(length);
        return value;
    }

    static std::filesystem::path SystemFolder() {
        std::filesystem::path::string_type text(32768, {});
        text.resize(GetSystemDirectoryW(text.data(), static_cast<UINT>(text.size())));
        return text;
    }

    std::filesystem::path folder;
    std::optional<std::filesystem::path::string_type> savedPath;
};

TEST_F(EditorProgramTest, AnAbsolutePathIsTakenAsItIs) {
    const auto program = folder / "My Editor" / "paint.exe";
    const std::u8string text = program.u8string();
    EXPECT_EQ(FindEditorProgram(std::string(text.begin(), text.end())), program);
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Debug).empty());
}

// Windows counts a network share's path absolute, though MinGW's library does not.
TEST_F(EditorProgramTest, ANetworkPathIsTakenAsItIs) {
    for (const char* setting : {"\\\\server\\share\\edit.exe", "//server/share/edit.exe",
                                "\\\\?\\UNC\\server\\share\\edit.exe"}) {
        SCOPED_TRACE(setting);
        EXPECT_EQ(FindEditorProgram(setting), std::filesystem::path(setting));
    }
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Debug).empty());
}

TEST_F(EditorProgramTest, ABareNameIsFoundByItsRegistrationThenInTheSystemFolder) {
    const std::string machines = Plant(folder / "machine" / "editor.exe");
    const std::string users = Plant(folder / "user" / "editor.exe");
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

TEST_F(EditorProgramTest, ARegistrationWhoseFileIsGoneIsPassedOver) {
    // An uninstalled program's registration stays behind; the next place that has one counts.
    Register(HKEY_LOCAL_MACHINE, "vessik-test-editor.exe",
             (folder / "uninstalled" / "editor.exe").string());
    const std::string users = Plant(folder / "user" / "editor.exe");
    Register(HKEY_CURRENT_USER, "vessik-test-editor.exe", users);
    EXPECT_EQ(FindEditorProgram("vessik-test-editor"), std::filesystem::path(users));
    // A folder under the registered name is no program either.
    std::filesystem::create_directories(folder / "folder.exe");
    Register(HKEY_CURRENT_USER, "vessik-test-editor.exe", (folder / "folder.exe").string());
    EXPECT_EQ(FindEditorProgram("vessik-test-editor"), std::nullopt);
}

// Where Paint ships as a Store app, its alias is in a folder of the user's PATH: after the
// registrations and the system folder, the absolute folders of PATH are tried in order.
TEST_F(EditorProgramTest, TheAbsoluteFoldersOfPathAreTriedInOrderAfterTheSystemFolder) {
    std::filesystem::current_path(folder);
    Plant(folder / "relative" / "vessik-test-editor.exe");  // reached only from the current folder
    const std::string second = Plant(folder / "second" / "vessik-test-editor.exe");
    Plant(folder / "third" / "vessik-test-editor.exe");
    const auto native = [](const std::filesystem::path& path) { return path.native(); };
    using Text = std::filesystem::path::string_type;
    const auto separator = Text(1, ';');
    const auto quote = Text(1, '"');
    SetPath(Text() + native("relative") + separator + separator + native(folder / "first") +
            separator + quote + native(folder / "second") + quote + separator +
            native(folder / "third"));
    EXPECT_EQ(FindEditorProgram("vessik-test-editor"), std::filesystem::path(second));
    // The system folder comes first.
    Plant(folder / "third" / "notepad.exe");
    EXPECT_EQ(FindEditorProgram("notepad"), SystemFolder() / "notepad.exe");
    // Only relative folders hold it: not found.
    SetPath(native("relative") + separator + native("."));
    EXPECT_EQ(FindEditorProgram("vessik-test-editor"), std::nullopt);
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
                  "image editor: the program \"vessik-planted\" is not registered, not in the "
                  "system folder and not in a folder of PATH\n",
                  "image editor: the program \"mspaint-vessik-missing\" is not registered, not "
                  "in the system folder and not in a folder of PATH\n"}));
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
