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

// The process's TOKEN_USER (the current user's identifier) in a buffer aligned for it; empty
// when it cannot be read.
std::vector<std::max_align_t> TokenUserOfProcess() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD needed = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    std::vector<std::max_align_t> buffer(needed / sizeof(std::max_align_t) + 1);
    const bool read =
        needed > 0 &&
        GetTokenInformation(token, TokenUser, buffer.data(),
                            static_cast<DWORD>(buffer.size() * sizeof buffer[0]), &needed);
    CloseHandle(token);
    if (!read) buffer.clear();
    return buffer;
}

// Whether the access list has at least one entry and only entries that allow `user`. Entries are
// compared by their binary identifiers: SDDL text may name an account by an alias ("LA").
bool OnlyAllows(PACL list, PSID user) {
    ACL_SIZE_INFORMATION size{};
    if (!GetAclInformation(list, &size, sizeof size, AclSizeInformation) || size.AceCount == 0)
        return false;
    for (DWORD index = 0; index < size.AceCount; ++index) {
        LPVOID entry = nullptr;
        if (!GetAce(list, index, &entry) || entry == nullptr) return false;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
        PSID sid = &allowed->SidStart;
        if (!IsValidSid(sid) || !EqualSid(sid, user)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> CurrentUserSid() {
    auto user = TokenUserOfProcess();
    if (user.empty()) return std::nullopt;
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text))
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
    auto user = TokenUserOfProcess();
    if (user.empty()) return false;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR read = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &read) != ERROR_SUCCESS)
        return false;
    const LocalPointer<void> keptDescriptor(read);
    if (dacl == nullptr) return false;  // a null list lets everyone in
    return OnlyAllows(dacl, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
}

}  // namespace mirlec::shared
