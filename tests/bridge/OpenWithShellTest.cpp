// The system shell is handed web addresses only: whatever else an issue's text or a page links to
// (a program, a share, a protocol with a handler of its own) could start a program on Windows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/detail/HostLog.hpp"
#include "Shell/OpenWithShell.hpp"

namespace {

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

}  // namespace
