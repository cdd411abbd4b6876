// The system shell is handed web addresses only: whatever else an issue's text or a page links to
// (a program, a share, a protocol with a handler of its own) could start a program on Windows.
// Builds for Windows too: under Wine the shell is Wine's, and what it starts for an https address
// is a recorder the test registers (Wine takes the machine's class registration only, not the
// user's, so the test changes the machine's for its run and puts it back).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/detail/HostLog.hpp"
#include "Shell/OpenWithShell.hpp"

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <thread>

#include "Testing/detail/TimeScale.hpp"
#else
#include "Windows/ShellApi.hpp"
#endif

namespace {

// An address beyond ASCII: the 8-bit shell call would read its UTF-8 in the system code page and
// open "ZÃ¼rich?q=Ã¤".
const std::string nonAscii = "https://example.com/Z\xC3\xBCrich?q=\xC3\xA4";

#ifndef _WIN32

TEST(OpenWithShell, OnlyHttpAndHttpsAddressesTheUrlReaderAcceptsAreOpened) {
    struct Row {
        std::string address;
        const char* debug;  // nullptr: opened
    };
    const std::string noScheme = "shell: an address without a scheme is not opened\n";
    const auto refused = [](const char* scheme) {
        return std::string("shell: an address with the scheme \"") + scheme +
               "\" is not opened (only well-formed http and https addresses are)\n";
    };
    const Row rows[] = {
        {"https://addin.pellaro.com/Projects/101/Issues/7", nullptr},
        {"http://127.0.0.1:6465/login?code=x", nullptr},
        {"HTTPS://Example.test/Help", nullptr},
        {nonAscii, nullptr},
        {"file:///C:/Users/x/x.exe", "file"},
        {"FiLe://host/share/x.exe", "FiLe"},
        {"C:\\Users\\x\\x.exe", "C"},
        {"\\\\host\\share\\x.exe", ""},
        {"search-ms:query=x&crumb=location:\\\\host\\share", "search-ms"},
        {"ms-msdt:/id PCWDiagnostic /skip force", "ms-msdt"},
        {"javascript:alert(1)", "javascript"},
        {"JavaScript:alert(1)", "JavaScript"},
        {"ms-settings:", "ms-settings"},
        {"mailto:someone@example.test", "mailto"},
        {"shell:startup", "shell"},
        {"x.exe", ""},
        {"", ""},
        {" https://example.test/", ""},
        // The right scheme, but not an address the URL reader takes.
        {"https://user@evil.test/", "https"},
        {"https:///C:/x.exe", "https"},
        {"https://evil.test\\..\\x.exe", "https"},
        {"http:example.test", "http"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        vhost::ClearRecorded(vhost::channel::ShellOpen);
        vhost::ClearRecorded(vhost::channel::Debug);
        OpenWithShell("open", row.address);
        if (row.debug == nullptr) {
            EXPECT_EQ(vhost::Recorded(vhost::channel::ShellOpen),
                      std::vector<std::string>{"open " + row.address});
            EXPECT_TRUE(vhost::Recorded(vhost::channel::Debug).empty());
        } else {
            EXPECT_TRUE(vhost::Recorded(vhost::channel::ShellOpen).empty());
            EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
                      std::vector<std::string>{*row.debug == '\0' ? noScheme : refused(row.debug)});
        }
    }
}

// The stand-in's shell reads 8-bit text in the system code page, as Windows does.
TEST(OpenWithShell, TheStandInsEightBitShellReadsTheSystemCodePage) {
    vhost::ClearRecorded(vhost::channel::ShellOpen);
    ShellExecuteA(nullptr, "open", nonAscii.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(vhost::Recorded(vhost::channel::ShellOpen),
              std::vector<std::string>{
                  "open https://example.com/Z\xC3\x83\xC2\xBCrich?q=\xC3\x83\xC2\xA4"});
}

#else

// The https handler of the machine's class registration, replaced for a test and put back.
class HttpsHandler {
public:
    explicit HttpsHandler(const std::wstring& command) {
        wchar_t value[4096];
        DWORD size = sizeof value;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, key, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) ==
            ERROR_SUCCESS)
            saved = value;
        Set(command);
    }
    ~HttpsHandler() {
        if (saved)
            Set(*saved);
        else
            RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key, nullptr);
    }

private:
    static void Set(const std::wstring& command) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, nullptr, REG_SZ, command.c_str(),
                                  static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    static constexpr const wchar_t* key = L"Software\\Classes\\https\\shell\\open\\command";
    std::optional<std::wstring> saved;
};

TEST(OpenWithShell, TheAddressReachesTheBrowserIntact) {
    std::random_device random;
    const auto record = std::filesystem::temp_directory_path() /
                        ("vessik-shell-" + std::to_string(random()) + ".txt");
    // The recorder was built at a Linux path, which Wine shows on drive Z:.
    const std::filesystem::path recorder =
        L"Z:" + std::filesystem::path(VK_SHELL_RECORDER).make_preferred().native();
    const std::wstring command =
        L"\"" + recorder.native() + L"\" \"" + record.native() + L"\" \"%1\"";
    {
        HttpsHandler handler(command);
        OpenWithShell("open", nonAscii);
        const auto limit =
            std::chrono::steady_clock::now() + vhost::testing::Scaled(std::chrono::seconds(20));
        while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(record, std::ios::binary);
    const std::string recorded((std::istreambuf_iterator<char>(in)), {});
    in.close();
    std::filesystem::remove(record);
    const std::u8string recorderText = recorder.u8string();
    const std::u8string recordText = record.u8string();
    EXPECT_EQ(recorded, "\"" + std::string(recorderText.begin(), recorderText.end()) + "\" \"" +
                            std::string(recordText.begin(), recordText.end()) + "\" \"" + nonAscii +
                            "\"");
}

#endif

TEST(OpenWithShell, TextThatIsNotUtf8OpensNothing) {
#ifdef _WIN32
    // Should the shell be reached all the same, it starts the recorder, not Wine's browser.
    std::random_device random;
    const auto record = std::filesystem::temp_directory_path() /
                        ("vessik-shell-" + std::to_string(random()) + ".txt");
    const std::filesystem::path recorder =
        L"Z:" + std::filesystem::path(VK_SHELL_RECORDER).make_preferred().native();
    HttpsHandler handler(L"\"" + recorder.native() + L"\" \"" + record.native() + L"\" \"%1\"");
#endif
    // A byte no UTF-8 holds, and a surrogate encoded on its own (MinGW's conversion would make a
    // lone UTF-16 surrogate of it).
    for (const std::string address :
         {"https://example.com/\xff", "https://example.com/\xED\xA0\x80"}) {
        SCOPED_TRACE(testing::PrintToString(address));
        vhost::ClearRecorded(vhost::channel::ShellOpen);
        vhost::ClearRecorded(vhost::channel::Debug);
        OpenWithShell("open", address);
        EXPECT_EQ(
            vhost::Recorded(vhost::channel::Debug),
            std::vector<std::string>{"shell: an address that is not UTF-8 text is not opened\n"});
        EXPECT_TRUE(vhost::Recorded(vhost::channel::ShellOpen).empty());
    }
#ifdef _WIN32
    std::error_code ignored;
    std::filesystem::remove(record, ignored);
#endif
}

}  // namespace
