#pragma once

#include "Windows/Handles.hpp"

// The security calls of Windows the add-on makes to create a file or folder for the current user
// alone and to check that one grants nobody else: the user's security identifier from the
// process's access token, security descriptors written and read as SDDL text, and a file's or
// folder's access list by name. On Windows they are the system's own.
//
// On Linux the stand-in models what POSIX modes can say. The user's identifier is
// "S-1-5-21-0-0-0-<uid>" (a group's "S-1-5-21-0-0-1-<gid>", everyone "WD"). A descriptor made
// from text keeps the access list "D:" with the flags "P", "AI", "AR" and allow ("A") or deny
// ("D") entries; CreateFileW and CreateDirectoryW honour one that only allows the current user
// (mode 0600/0700) and refuse any other. A name's access list reads its mode: an allow entry for
// the owner, the group and everyone whose bits are set, under the "P" flag. Identifiers are read
// from SDDL aliases ("WD" everyone, "SY", "BA", "LA", "LG") and written as them, as Windows does;
// a test can give the current user's identifier an alias (Windows/detail/SecurityTesting.hpp),
// as Windows writes the built-in Administrator "LA". An access list's entries are read with
// GetAclInformation and GetAce; the identifier an entry points to is compared with EqualSid.

#ifdef _WIN32

#include <aclapi.h>
#include <sddl.h>

#else

using PSID = void*;
using PSECURITY_DESCRIPTOR = void*;
using HLOCAL = void*;
using SECURITY_INFORMATION = DWORD;

struct ACL {
    BYTE AclRevision;
    BYTE Sbz1;
    WORD AclSize;
    WORD AceCount;
    WORD Sbz2;
};
using PACL = ACL*;

struct SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
};

struct TOKEN_USER {
    SID_AND_ATTRIBUTES User;
};

using ACCESS_MASK = DWORD;

struct ACE_HEADER {
    BYTE AceType;
    BYTE AceFlags;
    WORD AceSize;
};

// An allow entry; its identifier starts at SidStart. A deny entry has the same shape.
struct ACCESS_ALLOWED_ACE {
    ACE_HEADER Header;
    ACCESS_MASK Mask;
    DWORD SidStart;
};

struct ACL_SIZE_INFORMATION {
    DWORD AceCount;
    DWORD AclBytesInUse;
    DWORD AclBytesFree;
};

inline constexpr BYTE ACCESS_ALLOWED_ACE_TYPE = 0x0;
inline constexpr BYTE ACCESS_DENIED_ACE_TYPE = 0x1;
inline constexpr BYTE OBJECT_INHERIT_ACE = 0x1;
inline constexpr BYTE CONTAINER_INHERIT_ACE = 0x2;
inline constexpr BYTE INHERIT_ONLY_ACE = 0x8;
inline constexpr BYTE INHERITED_ACE = 0x10;

enum ACL_INFORMATION_CLASS : Int32 { AclRevisionInformation = 1, AclSizeInformation = 2 };
enum TOKEN_INFORMATION_CLASS : Int32 { TokenUser = 1 };
enum SE_OBJECT_TYPE : Int32 { SE_UNKNOWN_OBJECT_TYPE = 0, SE_FILE_OBJECT = 1 };

inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD SDDL_REVISION_1 = 1;
inline constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x4;

// A pseudo handle for the calling process; closing it does nothing.
HANDLE GetCurrentProcess();
// The process's access token (only the current process's, only for TOKEN_QUERY).
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);
// TokenUser only: a TOKEN_USER followed by the identifier it points to. A buffer too small fails
// with ERROR_INSUFFICIENT_BUFFER and the size needed in *returnLength.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information,
                         DWORD length, PDWORD returnLength);

// Text the caller frees with LocalFree.
BOOL ConvertSidToStringSidA(PSID sid, LPSTR* text);
// A descriptor the caller frees with LocalFree; the size is not reported (size may be null).
BOOL ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR text, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor,
                                                          PULONG size);
// DACL_SECURITY_INFORMATION only; text the caller frees with LocalFree.
BOOL ConvertSecurityDescriptorToStringSecurityDescriptorA(PSECURITY_DESCRIPTOR descriptor,
                                                          DWORD revision,
                                                          SECURITY_INFORMATION information,
                                                          LPSTR* text, PULONG length);

// SE_FILE_OBJECT and DACL_SECURITY_INFORMATION only; the name itself is read (a symbolic link
// is not followed). ERROR_SUCCESS, or the error; the descriptor is freed with LocalFree.
DWORD GetNamedSecurityInfoW(LPCWSTR name, SE_OBJECT_TYPE objectType,
                            SECURITY_INFORMATION information, PSID* owner, PSID* group, PACL* dacl,
                            PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);

// AclSizeInformation only: the number of entries (and the bytes they take).
BOOL GetAclInformation(PACL acl, LPVOID information, DWORD length,
                       ACL_INFORMATION_CLASS informationClass);
// The entry at `index` (from 0), an ACCESS_ALLOWED_ACE or a deny entry of the same shape; it
// lives as long as the list.
BOOL GetAce(PACL acl, DWORD index, LPVOID* ace);
BOOL IsValidSid(PSID sid);
// Non-zero when both identifiers are valid and the same.
BOOL EqualSid(PSID sid1, PSID sid2);

// Frees what the calls above handed out; null for success.
HLOCAL LocalFree(HLOCAL memory);

#endif
