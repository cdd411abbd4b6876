#include "ImageEditor/EditorProgram.hpp"

#include <algorithm>
#include <string_view>

#include "ACAPI/Reporting.hpp"
#include "Shared/AbsolutePath.hpp"
#include "Shared/NativeText.hpp"
#include "Windows/EnvironmentApi.hpp"
#include "Windows/FileApi.hpp"
#include "Windows/RegistryApi.hpp"
#include "Windows/SystemInfoApi.hpp"

namespace mirlec::services::imageeditor {

namespace {

using NativeString = std::filesystem::path::string_type;

// Room for the longest path Windows takes, in characters.
constexpr DWORD PathRoom = 32768;

// One file name: no folder, drive or stream part, nothing Windows refuses in a name.
bool IsProgramName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        return static_cast<unsigned char>(ch) < 0x20 ||
               std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos;
    });
}

bool EndsWithExe(std::string_view name) {
    if (name.size() < 4) return false;
    std::string ending(name.substr(name.size() - 4));
    for (char& c : ending)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ending == ".exe";
}

// The text the key's default value holds; nothing when it has none (or no text).
std::optional<NativeString> DefaultValue(HKEY root, const NativeString& subKey) {
    NativeString text(PathRoom, NativeString::value_type());
    DWORD size = PathRoom * sizeof(NativeString::value_type);
    if (RegGetValueW(root, subKey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    text.resize(size / sizeof(NativeString::value_type));
    while (!text.empty() && text.back() == NativeString::value_type()) text.pop_back();
    return text;
}

// A file (not a folder) is there under the path.
bool IsProgramFile(const std::filesystem::path& program) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return GetFileAttributesExW(program.c_str(), GetFileExInfoStandard, &data) &&
           (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The program an App Paths key registers; a registration that is not an absolute path (it
// would be looked up again) or whose file is gone (an uninstalled program's) does not count.
std::optional<std::filesystem::path> Registered(HKEY root, const NativeString& subKey) {
    auto text = DefaultValue(root, subKey);
    if (!text) return std::nullopt;
    // Some installers write the path in quotes.
    const auto quote = static_cast<NativeString::value_type>('"');
    if (text->size() >= 2 && text->front() == quote && text->back() == quote)
        *text = text->substr(1, text->size() - 2);
    std::filesystem::path program(*text);
    if (!mirlec::shared::IsAbsolutePath(program) || !IsProgramFile(program)) return std::nullopt;
    return program;
}

std::optional<std::filesystem::path> InFolder(const std::filesystem::path& folder,
                                              const std::filesystem::path& fileName) {
    std::filesystem::path program = folder / fileName;
    if (!IsProgramFile(program)) return std::nullopt;
    return program;
}

std::optional<std::filesystem::path> InSystemFolder(const std::filesystem::path& fileName) {
    NativeString folder(PathRoom, NativeString::value_type());
    const UINT length = GetSystemDirectoryW(folder.data(), PathRoom);
    if (length == 0 || length >= PathRoom) return std::nullopt;
    folder.resize(length);
    return InFolder(folder, fileName);
}

// The folders of PATH in order, as the shell tries them (separated by ";", a quoted one without
// its quotes). Only absolute ones: a relative entry (".", empty, "bin") would be looked up from the
// current folder, where anybody's file could take the program's place.
std::optional<std::filesystem::path> InPathFolders(const std::filesystem::path& fileName) {
    const NativeString name = std::filesystem::path("PATH").native();
    NativeString value;
    for (DWORD room = 4096;;) {
        value.assign(room, NativeString::value_type());
        const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), room);
        if (length == 0) return std::nullopt;
        if (length < room) {
            value.resize(length);
            break;
        }
        if (length > PathRoom * 4) return std::nullopt;
        room = length;
    }
    const auto separator = static_cast<NativeString::value_type>(';');
    const auto quote = static_cast<NativeString::value_type>('"');
    for (std::size_t start = 0; start <= value.size();) {
        std::size_t end = value.find(separator, start);
        if (end == NativeString::npos) end = value.size();
        NativeString entry = value.substr(start, end - start);
        start = end + 1;
        if (entry.size() >= 2 && entry.front() == quote && entry.back() == quote)
            entry = entry.substr(1, entry.size() - 2);
        const std::filesystem::path folder(entry);
        if (entry.empty() || !mirlec::shared::IsAbsolutePath(folder)) continue;
        if (auto program = InFolder(folder, fileName)) return program;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> FindEditorProgram(const std::string& setting) {
    const auto path = mirlec::shared::PathFromUtf8(setting);
    if (path && mirlec::shared::IsAbsolutePath(*path)) return *path;
    if (!path || !IsProgramName(setting)) {
        DBPrintf(
            "image editor: the program \"%s\" is neither an absolute path nor a program name\n",
            setting.c_str());
        return std::nullopt;
    }
    const std::string fileName = EndsWithExe(setting) ? setting : setting + ".exe";
    if (const auto subKey = mirlec::shared::NativeText(
            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + fileName)) {
        for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            if (auto program = Registered(root, *subKey)) return program;
    }
    if (const auto name = mirlec::shared::PathFromUtf8(fileName)) {
        if (auto program = InSystemFolder(*name)) return program;
        if (auto program = InPathFolders(*name)) return program;
    }
    DBPrintf(
        "image editor: the program \"%s\" is not registered, not in the system folder and not "
        "in a folder of PATH\n",
        setting.c_str());
    return std::nullopt;
}

}  // namespace mirlec::services::imageeditor
