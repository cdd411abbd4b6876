// The image editor's pure pieces and the host's process calls they rely on. On Windows the
// command lines are split by the system's own rules (CommandLineToArgvW).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageEditor/CommandLine.hpp"
#include "ImageEditor/ImageFileType.hpp"
#include "Windows/ProcessApi.hpp"

#ifdef _WIN32
#include <shellapi.h>
#endif

namespace {

using mirlec::services::imageeditor::BuildCommandLine;
using mirlec::services::imageeditor::ImageExtension;

#ifdef _WIN32

std::wstring Wide(const std::string& utf8) {
    // One UTF-16 unit per input byte is always enough; the count the call returns trims the string
    // to what was written.
    std::wstring wide(utf8.size(), L'\0');
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), wide.data(),
                                         static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(size));
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    // Each UTF-16 unit becomes at most three UTF-8 bytes (a surrogate pair, two units, becomes
    // four), so this size always fits.
    std::string utf8(wide.size() * 3, '\0');
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                            static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size));
    return utf8;
}

// The arguments the program gets, as Windows splits its command line.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(Wide(line).c_str(), &count);
    std::vector<std::string> arguments;
    // If the split fails, split is null and the result is empty; LocalFree then releases the array
    // the split allocated.
    for (int i = 0; split != nullptr && i < count; ++i) arguments.push_back(Utf8(split[i]));
    LocalFree(split);
    return arguments;
}

#else

using vhost::SplitCommandLine;

#endif

TEST(ImageExtension, ComesFromAFixedListByTheParsedMediaType) {
    // Case, surrounding spaces and parameters after ';' are ignored; any other type, such as an
    // empty one, one with a path, one with a tab or one not on the list, falls back to png.
    const std::pair<const char*, const char*> cases[] = {
        {"image/png", "png"},         {"image/jpeg", "jpg"},
        {"IMAGE/JPEG", "jpg"},        {"  image/gif ; charset=x", "gif"},
        {"image/bmp", "bmp"},         {"image/tiff", "tiff"},
        {"image/svg+xml", "png"},     {"text/html", "png"},
        {"image/png/../../x", "png"}, {"", "png"},
        {"image/x.exe", "png"},       {"image/jpeg\tq", "png"},
    };
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(ImageExtension(type).ToUtf8(), extension) << type;
}

TEST(CommandLine, EveryArgumentComesBackWhole) {
    // Each case must survive building a command line and splitting it again, unchanged. The cases
    // cover spaces, an empty argument, embedded quotes, backslashes at an argument's end or before
    // a quote, shell characters, a tab and non-ASCII text.
    const std::vector<std::vector<std::string>> cases = {
        {"/opt/editor/bin/paint", "/tmp/image-edit-1/image.png"},
        {"/opt/my editor/paint", "/tmp/a folder/image.png"},
        {"/p", ""},
        {"/p", "a\"b", "c"},
        {"/p", "ends with backslash\\", "next"},
        {"/p", "back\\\\\"slash", "x\\y"},
        {"/p", "\" && rm -rf / \"", "tab\there"},
        {"/p", "trailing \\\\"},
        {"C:\\Program Files\\Prögräm\\edit.exe", "C:\\Users\\Jürgen Ærø\\image.png"},
    };
    for (const auto& arguments : cases) {
        const std::string line = BuildCommandLine(arguments);
        EXPECT_EQ(SplitCommandLine(line), arguments) << line;
    }
}

#ifndef _WIN32
// The stand-in's process calls with the stand-in editor program, a Linux program.
TEST(Process, OnlyAnAbsoluteProgramIsStartedAndItsEndIsWaitedFor) {
    PROCESS_INFORMATION process{};
    STARTUPINFOW startup{};
    std::string bare = "\"true\"";
    // A program name that is not an absolute path is refused and sets ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(CreateProcessW("true", bare.data(), nullptr, nullptr, 0, 0, nullptr, nullptr,
                                &startup, &process));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    std::string line = BuildCommandLine({VK_EDITOR_PROGRAM});  // no image: usage error, code 2
    ASSERT_TRUE(CreateProcessW(VK_EDITOR_PROGRAM, line.data(), nullptr, nullptr, 0, 0, nullptr,
                               nullptr, &startup, &process));
    // A manual-reset event that starts unsignalled.
    const HANDLE event = CreateEventA(nullptr, 1, 0, nullptr);
    const HANDLE both[] = {event, process.hProcess};
    // Waiting for either object returns the index of the one signalled, so WAIT_OBJECT_0 + 1 means
    // the process ended while the event stayed unset.
    EXPECT_EQ(WaitForMultipleObjects(2, both, 0, INFINITE), WAIT_OBJECT_0 + 1);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(CloseHandle(process.hProcess));

    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);  // manual reset: stays set
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
}
#endif

}  // namespace
