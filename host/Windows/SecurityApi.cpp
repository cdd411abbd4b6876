/*
 * Imitates the Windows security calls with POSIX users and modes. Identifiers are text in fixed
 * 64-byte Sid records; descriptors are parsed from or written to the "D:" part of SDDL and kept,
 * with every string handed out, in maps keyed by the pointer the caller gets, so LocalFree can
 * find and free them. Callers hold a descriptor's ACL header, and GetAclInformation and GetAce
 * find its entries by searching for the descriptor that owns it, so a descriptor must not be freed
 * while its list or entries are used. allocationsMutex guards both maps, aliasMutex the current
 * user's alias.
 */
#include "Windows/SecurityApi.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Host/detail/HostLog.hpp"
#include "Windows/detail/KernelObject.hpp"
#include "Windows/detail/SecurityDescriptors.hpp"
#include "Windows/detail/SecurityTesting.hpp"

namespace {

using vhost::kernel::Fail;
using vhost::kernel::Object;

// Identifiers are kept as their text; TOKEN_USER points at one of these.
struct Sid {
    // 63 characters at most plus the closing 0; Write cuts longer identifiers.
    char text[64];
};

struct Ace {
    std::string type;  // "A" or "D"
    // Inheritance flags as SDDL two-letter codes, such as "OICI"; turned into bits only for the
    // records.
    std::string flags;
    // Rights kept as SDDL text, such as "FRFW", so Text writes them back unchanged.
    std::string rights;
    std::string sid;  // "S-1-..."; aliases are taken apart when read and put back when written
};

// An entry as GetAce hands it out: the shape of ACCESS_ALLOWED_ACE, the identifier from SidStart.
struct AceRecord {
    ACE_HEADER Header;
    ACCESS_MASK Mask;
    Sid sid;
};
// Callers take the identifier's address from SidStart, so the Sid text must begin exactly there.
static_assert(offsetof(AceRecord, sid) == offsetof(ACCESS_ALLOWED_ACE, SidStart));

struct Descriptor {
    std::string controlFlags;  // "P", "AI", "AR" in any mix
    std::vector<Ace> aces;
    // Only a header: the entries do not follow it in memory but live in `records`, reached through
    // OwnerOf.
    ACL acl{};
    // Filled once by KeepDescriptor and never resized, so pointers from GetAce stay valid until
    // LocalFree.
    std::vector<AceRecord> records;  // the entries of `acl`
};

// Everything LocalFree can be given, with how to free it.
std::mutex allocationsMutex;
// Each map owns its objects, keyed by the address handed to the caller; unique_ptr keeps that
// address fixed while the map changes.
std::map<void*, std::unique_ptr<Descriptor>> descriptors;
std::map<void*, std::unique_ptr<char[]>> texts;

// Copies the text into a buffer the caller keeps until LocalFree, which looks it up by this
// pointer.
LPSTR KeepText(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    LPSTR raw = copy.get();
    std::lock_guard lock(allocationsMutex);
    texts.emplace(raw, std::move(copy));
    return raw;
}

void Write(Sid& sid, const std::string& text) {
    std::memset(sid.text, 0, sizeof sid.text);
    // Zero-filled first, so the text is always terminated.
    std::memcpy(sid.text, text.c_str(), std::min(text.size(), sizeof sid.text - 1));
}

BYTE AceFlags(const std::string& flags) {
    BYTE bits = 0;
    // Two letters at a time: "OICI" gives 0x1 | 0x2 = 0x3; unknown pairs add nothing and an odd
    // last letter is ignored.
    for (std::size_t at = 0; at + 1 < flags.size(); at += 2) {
        const std::string flag = flags.substr(at, 2);
        if (flag == "OI") bits |= OBJECT_INHERIT_ACE;
        if (flag == "CI") bits |= CONTAINER_INHERIT_ACE;
        if (flag == "IO") bits |= INHERIT_ONLY_ACE;
        if (flag == "ID") bits |= INHERITED_ACE;
    }
    return bits;
}

ACCESS_MASK AccessMask(const std::string& rights) {
    ACCESS_MASK mask = 0;
    // "FRFW" gives 0x120089 | 0x120116 = 0x12019F; pairs not listed add nothing, so such rights
    // alone give mask 0.
    for (std::size_t at = 0; at + 1 < rights.size(); at += 2) {
        const std::string right = rights.substr(at, 2);
        if (right == "FA") mask |= 0x1F01FF;
        if (right == "FR") mask |= 0x120089;
        if (right == "FW") mask |= 0x120116;
        if (right == "FX") mask |= 0x1200A0;
    }
    return mask;
}

// The descriptor's address becomes the handle; moving the unique_ptr into the map leaves the
// object where it is.
PSECURITY_DESCRIPTOR KeepDescriptor(std::unique_ptr<Descriptor> descriptor) {
    descriptor->acl.AclRevision = 2;
    descriptor->acl.AceCount = static_cast<WORD>(descriptor->aces.size());
    for (const Ace& ace : descriptor->aces) {
        AceRecord& record = descriptor->records.emplace_back();
        record.Header.AceType = ace.type == "A" ? ACCESS_ALLOWED_ACE_TYPE : ACCESS_DENIED_ACE_TYPE;
        record.Header.AceFlags = AceFlags(ace.flags);
        record.Header.AceSize = sizeof(AceRecord);
        record.Mask = AccessMask(ace.rights);
        Write(record.sid, ace.sid);
    }
    // Every entry has the same size, so with two entries AclSize is 8 + 2 * 72 = 152 bytes.
    descriptor->acl.AclSize =
        static_cast<WORD>(sizeof(ACL) + descriptor->records.size() * sizeof(AceRecord));
    void* raw = descriptor.get();
    // Locked only for the insertion; the caller must not already hold allocationsMutex.
    std::lock_guard lock(allocationsMutex);
    descriptors.emplace(raw, std::move(descriptor));
    return raw;
}

std::string UserSid(uid_t uid) {
    // uid 1000 gives S-1-5-21-0-0-0-1000; GroupSid puts 1 where this has the last 0, so a group
    // never equals a user.
    return "S-1-5-21-0-0-0-" + std::to_string(uid);
}

std::string GroupSid(gid_t gid) {
    return "S-1-5-21-0-0-1-" + std::to_string(gid);
}

constexpr const char* everyoneSid = "S-1-1-0";

std::mutex aliasMutex;
std::string currentUserAlias;

// The well-known identifiers SDDL writes as two letters.
struct Alias {
    const char* alias;
    const char* sid;
};
constexpr Alias aliases[] = {{"WD", everyoneSid},
                             {"SY", "S-1-5-18"},
                             {"BA", "S-1-5-32-544"},
                             {"LA", "S-1-5-21-0-0-0-500"},
                             {"LG", "S-1-5-21-0-0-0-501"}};

std::string UserAlias() {
    std::lock_guard lock(aliasMutex);
    return currentUserAlias;
}

// The identifier SDDL text names, or empty for none.
std::string SidOf(const std::string& text) {
    if (text.rfind("S-1-", 0) == 0) return text;
    // The current user's alias is tried before the fixed ones, so an alias such as "LA" then names
    // the current user.
    if (const std::string alias = UserAlias(); !alias.empty() && text == alias)
        return UserSid(geteuid());
    for (const Alias& known : aliases)
        if (text == known.alias) return known.sid;
    return {};
}

// The identifier as SDDL writes it: its alias when it has one.
std::string SddlOf(const std::string& sid) {
    // The same order as SidOf, so text read with an alias is written back with it.
    if (const std::string alias = UserAlias(); !alias.empty() && sid == UserSid(geteuid()))
        return alias;
    for (const Alias& known : aliases)
        if (sid == known.sid) return known.alias;
    return sid;
}

// The descriptor whose access list `acl` is; the caller holds allocationsMutex.
Descriptor* OwnerOf(PACL acl) {
    // A linear search over every kept descriptor; an ACL pointer not made here gives null.
    for (auto& [raw, descriptor] : descriptors)
        if (&descriptor->acl == acl) return descriptor.get();
    return nullptr;
}

// The "D:" part of SDDL text: control flags, then entries "(type;flags;rights;;;sid)".
std::unique_ptr<Descriptor> Parse(const std::string& text) {
    // Only a DACL part is read; text starting with anything else, such as an owner part, fails.
    if (text.rfind("D:", 0) != 0) return nullptr;
    auto descriptor = std::make_unique<Descriptor>();
    std::size_t at = 2;
    while (at < text.size() && text[at] != '(') descriptor->controlFlags += text[at++];
    for (std::size_t flag = 0; flag < descriptor->controlFlags.size();) {
        const std::string rest = descriptor->controlFlags.substr(flag);
        if (rest.rfind("AI", 0) == 0 || rest.rfind("AR", 0) == 0)
            flag += 2;
        else if (rest[0] == 'P')
            flag += 1;
        else
            return nullptr;
    }
    // Each entry must follow the previous one directly; any other character, including text after
    // the final ')', fails.
    while (at < text.size()) {
        if (text[at] != '(') return nullptr;
        const std::size_t end = text.find(')', at);
        if (end == std::string::npos) return nullptr;
        // Six fields split on ';': type, flags, rights, two that must be empty, identifier;
        // "(A;OICI;FA;;;WD)" passes with identifier S-1-1-0.
        std::vector<std::string> fields(1);
        for (std::size_t i = at + 1; i < end; ++i) {
            if (text[i] == ';')
                fields.emplace_back();
            else
                fields.back() += text[i];
        }
        if (fields.size() != 6 || (fields[0] != "A" && fields[0] != "D") || fields[2].empty() ||
            !fields[3].empty() || !fields[4].empty() || fields[5].empty())
            return nullptr;
        const std::string sid = SidOf(fields[5]);
        // An alias neither in the table nor the current user's makes the whole text fail.
        if (sid.empty()) return nullptr;
        descriptor->aces.push_back({fields[0], fields[1], fields[2], sid});
        at = end + 1;
    }
    // "D:" alone gives a descriptor with no entries.
    return descriptor;
}

std::string Text(const Descriptor& descriptor) {
    std::string text = "D:" + descriptor.controlFlags;
    // "D:P(A;;FA;;;S-1-1-0)" is written back as "D:P(A;;FA;;;WD)".
    for (const Ace& ace : descriptor.aces)
        text += "(" + ace.type + ";" + ace.flags + ";" + ace.rights + ";;;" + SddlOf(ace.sid) + ")";
    return text;
}

std::string Rights(mode_t bits, mode_t read, mode_t write, mode_t execute) {
    // All three bits give "FA" alone; mode 0640 gives "FRFW" for the owner and "FR" for the group.
    if ((bits & (read | write | execute)) == (read | write | execute)) return "FA";
    std::string rights;
    if (bits & read) rights += "FR";
    if (bits & write) rights += "FW";
    if (bits & execute) rights += "FX";
    return rights;
}

}  // namespace

namespace vhost::windows {

// An empty alias turns the alias off, since SidOf and SddlOf skip an empty one.
void SetCurrentUserAlias(const std::string& alias) {
    std::lock_guard lock(aliasMutex);
    currentUserAlias = alias;
}

}  // namespace vhost::windows

namespace vhost::security {

Asked AccessAsked(const SECURITY_ATTRIBUTES* attributes) {
    if (attributes == nullptr || attributes->lpSecurityDescriptor == nullptr) return Asked::Default;
    std::lock_guard lock(allocationsMutex);
    const auto found = descriptors.find(attributes->lpSecurityDescriptor);
    // Unknown covers pointers not made here, empty lists, and any deny entry or entry naming
    // someone else; rights and flags are not looked at.
    if (found == descriptors.end() || found->second->aces.empty()) return Asked::Unknown;
    const std::string user = UserSid(geteuid());
    for (const Ace& ace : found->second->aces)
        if (ace.type != "A" || ace.sid != user) return Asked::Unknown;
    return Asked::OwnerOnly;
}

const char* AskedName(Asked asked) {
    // Unknown is also named "default".
    return asked == Asked::OwnerOnly ? "owner-only" : "default";
}

}  // namespace vhost::security

HANDLE GetCurrentProcess() {
    // The same value every call; OpenProcessToken accepts only it.
    return reinterpret_cast<HANDLE>(-1);
}

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
    if (process != GetCurrentProcess() || desiredAccess != TOKEN_QUERY || token == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (vhost::TakeInjectedFailure("OpenProcessToken") != NoError) return Fail(ERROR_GEN_FAILURE);
    *token = vhost::kernel::Make(Object::Kind::Token, -1);
    return 1;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information,
                         DWORD length, PDWORD returnLength) {
    if (vhost::kernel::Of(token, Object::Kind::Token) == nullptr) return 0;
    if (informationClass != TokenUser || returnLength == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // A TOKEN_USER with the Sid right after it: on a 64-bit build 16 + 64 = 80 bytes.
    constexpr DWORD needed = sizeof(TOKEN_USER) + sizeof(Sid);
    *returnLength = needed;
    // The size is reported first, so a call with a null buffer learns it.
    if (information == nullptr || length < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    auto* user = static_cast<TOKEN_USER*>(information);
    // The identifier is written into the caller's buffer and User.Sid points there, so it lives as
    // long as that buffer.
    auto* sid = reinterpret_cast<Sid*>(user + 1);
    Write(*sid, UserSid(geteuid()));
    user->User.Sid = sid;
    user->User.Attributes = 0;
    return 1;
}

BOOL ConvertSidToStringSidA(PSID sid, LPSTR* text) {
    if (sid == nullptr || text == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    // Read up to its first 0 or 64 bytes, without checking it is valid.
    const auto* kept = static_cast<const Sid*>(sid);
    *text = KeepText(std::string(kept->text, strnlen(kept->text, sizeof kept->text)));
    return 1;
}

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR text, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor,
                                                          PULONG size) {
    if (text == nullptr || revision != SDDL_REVISION_1 || descriptor == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    auto parsed = Parse(text);
    if (!parsed) return Fail(ERROR_INVALID_PARAMETER);
    // The size is not known; 0 is written.
    if (size != nullptr) *size = 0;
    *descriptor = KeepDescriptor(std::move(parsed));
    return 1;
}

BOOL ConvertSecurityDescriptorToStringSecurityDescriptorA(PSECURITY_DESCRIPTOR descriptor,
                                                          DWORD revision,
                                                          SECURITY_INFORMATION information,
                                                          LPSTR* text, PULONG length) {
    if (revision != SDDL_REVISION_1 || information != DACL_SECURITY_INFORMATION || text == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // Built under the lock, but KeepText runs after release, as it takes the same non-recursive
    // mutex.
    std::string written;
    {
        std::lock_guard lock(allocationsMutex);
        const auto found = descriptors.find(descriptor);
        if (found == descriptors.end()) return Fail(ERROR_INVALID_PARAMETER);
        written = Text(*found->second);
    }
    // Counts the closing 0.
    if (length != nullptr) *length = static_cast<ULONG>(written.size() + 1);
    *text = KeepText(written);
    return 1;
}

DWORD GetNamedSecurityInfoW(LPCWSTR name, SE_OBJECT_TYPE objectType,
                            SECURITY_INFORMATION information, PSID* owner, PSID* group, PACL* dacl,
                            PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
    if (name == nullptr || objectType != SE_FILE_OBJECT ||
        information != DACL_SECURITY_INFORMATION || owner != nullptr || group != nullptr ||
        sacl != nullptr || descriptor == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (vhost::TakeInjectedFailure("GetNamedSecurityInfoW") != NoError) return ERROR_GEN_FAILURE;
    struct stat info {};
    // lstat reads a symbolic link itself; a missing name or a file used as a folder gives
    // ERROR_FILE_NOT_FOUND, any other failure ERROR_ACCESS_DENIED.
    if (lstat(name, &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    auto read = std::make_unique<Descriptor>();
    // Always marked protected; the entries carry no flags.
    read->controlFlags = "P";
    const mode_t mode = info.st_mode;
    if (const auto rights = Rights(mode, S_IRUSR, S_IWUSR, S_IXUSR); !rights.empty())
        read->aces.push_back({"A", "", rights, UserSid(info.st_uid)});
    if (const auto rights = Rights(mode, S_IRGRP, S_IWGRP, S_IXGRP); !rights.empty())
        read->aces.push_back({"A", "", rights, GroupSid(info.st_gid)});
    if (const auto rights = Rights(mode, S_IROTH, S_IWOTH, S_IXOTH); !rights.empty())
        read->aces.push_back({"A", "", rights, everyoneSid});
    // The reference stays valid after the move, because the map keeps the same heap object.
    Descriptor& kept = *read;
    *descriptor = KeepDescriptor(std::move(read));
    // The ACL belongs to the descriptor and goes away when *descriptor is given to LocalFree.
    if (dacl != nullptr) *dacl = &kept.acl;
    return ERROR_SUCCESS;
}

BOOL GetAclInformation(PACL acl, LPVOID information, DWORD length,
                       ACL_INFORMATION_CLASS informationClass) {
    if (acl == nullptr || information == nullptr || informationClass != AclSizeInformation ||
        length < sizeof(ACL_SIZE_INFORMATION))
        return Fail(ERROR_INVALID_PARAMETER);
    // Held while reading so LocalFree cannot free the descriptor meanwhile.
    std::lock_guard lock(allocationsMutex);
    const Descriptor* descriptor = OwnerOf(acl);
    if (descriptor == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    auto* size = static_cast<ACL_SIZE_INFORMATION*>(information);
    size->AceCount = static_cast<DWORD>(descriptor->records.size());
    size->AclBytesInUse = descriptor->acl.AclSize;
    // AclSize counts exactly the entries, so no bytes are free.
    size->AclBytesFree = 0;
    return 1;
}

BOOL GetAce(PACL acl, DWORD index, LPVOID* ace) {
    if (acl == nullptr || ace == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(allocationsMutex);
    Descriptor* descriptor = OwnerOf(acl);
    // index counts from 0; the entry stays valid until its descriptor is freed.
    if (descriptor == nullptr || index >= descriptor->records.size())
        return Fail(ERROR_INVALID_PARAMETER);
    *ace = &descriptor->records[index];
    return 1;
}

BOOL IsValidSid(PSID sid) {
    if (sid == nullptr) return 0;
    const auto* kept = static_cast<const Sid*>(sid);
    const std::size_t length = strnlen(kept->text, sizeof kept->text);
    // 64 bytes with no 0 are refused, as is text not starting with S-1-.
    return length < sizeof kept->text && std::string(kept->text, length).rfind("S-1-", 0) == 0;
}

BOOL EqualSid(PSID sid1, PSID sid2) {
    if (!IsValidSid(sid1) || !IsValidSid(sid2)) return Fail(ERROR_INVALID_PARAMETER);
    // Cleared so that 0 for different identifiers can be told from 0 for an invalid one.
    SetLastError(0);
    return std::strcmp(static_cast<const Sid*>(sid1)->text, static_cast<const Sid*>(sid2)->text) ==
                   0
               ? 1
               : 0;
}

HLOCAL LocalFree(HLOCAL memory) {
    if (memory == nullptr) return nullptr;
    std::lock_guard lock(allocationsMutex);
    // Descriptors are tried first, then texts; a pointer in neither comes back unchanged with
    // ERROR_INVALID_HANDLE.
    if (descriptors.erase(memory) == 0 && texts.erase(memory) == 0) {
        vhost::kernel::Fail(ERROR_INVALID_HANDLE);
        return memory;
    }
    return nullptr;
}
