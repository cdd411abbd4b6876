#include "Shared/OwnerOnlyAccess.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace mirlec::shared {

namespace {

// Frees what the security calls hand out.
struct LocalMemory {
    void operator()(void* memory) const { LocalFree(memory); }
};
template <typename T>
using LocalPointer = std::unique_ptr<T, LocalMemory>;

// Whether an access list in SDDL ("D:<flags>(<type>;<flags>;<rights>;;;<sid>)...") has at
// least one entry and only entries that allow `user`. A null list ("D:NO_ACCESS_CONTROL") has
// no entry and lets everyone in.
bool OnlyAllows(const std::string& sddl, const std::string& user) {
    if (sddl.rfind("D:", 0) != 0) return false;
    std::size_t at = sddl.find('(');
    if (at == std::string::npos) return false;
    while (at < sddl.size()) {
        const std::size_t end = sddl.find(')', at);
        if (sddl[at] != '(' || end == std::string::npos) return false;
        const std::string ace = sddl.substr(at + 1, end - at - 1);
        const std::size_t sid = ace.rfind(';');
        if (ace.rfind("A;", 0) != 0 || sid == std::string::npos || ace.substr(sid + 1) != user)
            return false;
        at = end + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
    DWORD needed = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    // Aligned for the TOKEN_USER at its start.
    std::vector<std::max_align_t> buffer(needed / sizeof(std::max_align_t) + 1);
    const bool read =
        needed > 0 &&
        GetTokenInformation(token, TokenUser, buffer.data(),
                            static_cast<DWORD>(buffer.size() * sizeof buffer[0]), &needed);
    CloseHandle(token);
    if (!read) return std::nullopt;
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return std::nullopt;
    const LocalPointer<char> kept(text);
    return std::string(text);
}

OwnerOnlyAccess::OwnerOnlyAccess() {
    const auto user = CurrentUserSid();
    if (!user) return;
    // Protected, so nothing is inherited from the parent; the one entry, full access for the
    // user, is passed on to what is made inside.
    const std::string sddl = "D:P(A;OICI;FA;;;" + *user + ")";
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        descriptor = nullptr;
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor;
    attributes.bInheritHandle = 0;
}

OwnerOnlyAccess::~OwnerOnlyAccess() {
    if (descriptor != nullptr) LocalFree(descriptor);
}

LPSECURITY_ATTRIBUTES OwnerOnlyAccess::Attributes() {
    return descriptor != nullptr ? &attributes : nullptr;
}

bool OwnerOnlyAccess::Grants(const std::filesystem::path& path) {
    const auto user = CurrentUserSid();
    if (!user) return false;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR read = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &read) != ERROR_SUCCESS)
        return false;
    const LocalPointer<void> keptDescriptor(read);
    if (dacl == nullptr) return false;  // a null list lets everyone in
    LPSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
            read, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        return false;
    const LocalPointer<char> keptText(text);
    return OnlyAllows(text, *user);
}

}  // namespace mirlec::shared
