// Builds for Windows too. On Linux the stand-in reads a name's access list from its mode and can
// give the current user an SDDL alias. Wine builds a file's or folder's access list from its
// POSIX mode and adds an entry for SYSTEM, so under Wine Grants refuses every folder; a named
// pipe keeps the descriptor it was created with exactly, so under Wine the checks run on pipes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Shared/OwnerOnlyAccess.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "Testing/detail/TempRoot.hpp"
#include "Windows/detail/SecurityTesting.hpp"
#endif

namespace {

using mirlec::shared::OwnerOnlyAccess;

#ifndef _WIN32

class OwnerOnlyAccessTest : public vhost::testing::TempRootTest {
protected:
    void TearDown() override {
        vhost::windows::SetCurrentUserAlias("");
        TempRootTest::TearDown();
    }
};

// The name's access list as SDDL text.
std::string Sddl(const std::filesystem::path& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR read = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &read) != ERROR_SUCCESS)
        return "(unreadable)";
    LPSTR text = nullptr;
    std::string sddl = "(no text)";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
            read, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        sddl = text;
    LocalFree(text);
    LocalFree(read);
    return sddl;
}

TEST_F(OwnerOnlyAccessTest, GrantsAListAllowingTheUserAloneHoweverItsTextNamesThem) {
    const std::string user = mirlec::shared::CurrentUserSid().value_or("");
    ASSERT_EQ(user, "S-1-5-21-0-0-0-" + std::to_string(geteuid()));
    const std::string group = "S-1-5-21-0-0-1-" + std::to_string(getegid());
    const struct {
        unsigned mode;
        const char* alias;  // the SDDL alias of the current user's identifier, if any
        std::string sddl;
        bool granted;
    } cases[] = {
        {0700, "", "D:P(A;;FA;;;" + user + ")", true},
        // The built-in Administrator: Windows writes its identifier as "LA".
        {0700, "LA", "D:P(A;;FA;;;LA)", true},
        {0600, "LA", "D:P(A;;FRFW;;;LA)", true},
        {0750, "LA", "D:P(A;;FA;;;LA)(A;;FRFX;;;" + group + ")", false},
        {0705, "", "D:P(A;;FA;;;" + user + ")(A;;FRFX;;;WD)", false},
        {0070, "", "D:P(A;;FA;;;" + group + ")", false},
        {0000, "", "D:P", false},  // an empty list: nobody, the user included
    };
    const auto folder = Root() / "private";
    std::filesystem::create_directory(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sddl);
        vhost::windows::SetCurrentUserAlias(c.alias);
        std::filesystem::permissions(folder, std::filesystem::perms(c.mode),
                                     std::filesystem::perm_options::replace);
        EXPECT_EQ(Sddl(folder), c.sddl);
        EXPECT_EQ(OwnerOnlyAccess::Grants(folder), c.granted);
    }
    std::filesystem::permissions(folder, std::filesystem::perms(0700),
                                 std::filesystem::perm_options::replace);
    EXPECT_FALSE(OwnerOnlyAccess::Grants(Root() / "missing"));
}

TEST_F(OwnerOnlyAccessTest, AliasesNameTheSameIdentifiersBothWays) {
    vhost::windows::SetCurrentUserAlias("LA");
    const std::string user = mirlec::shared::CurrentUserSid().value_or("");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
        ("D:P(A;OICI;FA;;;" + user + ")(D;;FW;;;WD)").c_str(), SDDL_REVISION_1, &descriptor,
        nullptr));
    LPSTR text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
    EXPECT_STREQ(text, "D:P(A;OICI;FA;;;LA)(D;;FW;;;WD)");
    LocalFree(text);
    LocalFree(descriptor);
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
        "D:P(A;;FA;;;XX)", SDDL_REVISION_1, &descriptor, nullptr));
}

#else

// A named pipe created with `descriptor` (SDDL) or the owner-only access; Grants reads it back.
class PipeWithAccess {
public:
    explicit PipeWithAccess(const std::string& name, const std::string& sddl = {}) {
        path = std::filesystem::path(L"\\\\.\\pipe\\vessik-test-" +
                                     std::to_wstring(GetCurrentProcessId()) + L"-" +
                                     std::filesystem::path(name).wstring());
        SECURITY_ATTRIBUTES* attributes = owner.Attributes();
        SECURITY_ATTRIBUTES other{static_cast<DWORD>(sizeof other), nullptr, FALSE};
        if (!sddl.empty()) {
            EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
                sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
            other.lpSecurityDescriptor = descriptor;
            attributes = &other;
        }
        EXPECT_NE(attributes, nullptr);
        pipe = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                PIPE_UNLIMITED_INSTANCES, 0, 0, 0, attributes);
        EXPECT_NE(pipe, INVALID_HANDLE_VALUE);
    }
    ~PipeWithAccess() {
        if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
        if (descriptor != nullptr) LocalFree(descriptor);
    }
    PipeWithAccess(const PipeWithAccess&) = delete;
    PipeWithAccess& operator=(const PipeWithAccess&) = delete;

    std::filesystem::path path;

private:
    OwnerOnlyAccess owner;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    HANDLE pipe = INVALID_HANDLE_VALUE;
};

TEST(OwnerOnlyAccessPipeTest, GrantsAListAllowingTheUserAlone) {
    const std::string user = mirlec::shared::CurrentUserSid().value_or("");
    ASSERT_EQ(user.rfind("S-1-", 0), 0u) << user;
    const struct {
        const char* name;
        std::string sddl;  // empty: the owner-only access the add-on creates with
        bool granted;
    } cases[] = {
        {"owner-only", "", true},
        {"user-alone", "D:P(A;;FA;;;" + user + ")", true},
        {"another-identifier", "D:P(A;;FA;;;SY)", false},
        {"user-and-everyone", "D:P(A;;FA;;;" + user + ")(A;;FR;;;WD)", false},
        {"deny-entry", "D:P(D;;FW;;;WD)(A;;FA;;;" + user + ")", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PipeWithAccess pipe(c.name, c.sddl);
        EXPECT_EQ(OwnerOnlyAccess::Grants(pipe.path), c.granted);
    }
}

#endif

}  // namespace
