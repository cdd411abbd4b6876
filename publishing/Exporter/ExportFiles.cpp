#include "Exporter/ExportFiles.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "GSRoot/GSException.hpp"
#include "GSRoot/Guid.hpp"
#include "Shared/OwnerOnlyAccess.hpp"
#include "Windows/FileApi.hpp"
#include "Windows/Handles.hpp"

namespace mirlec::publishing {

namespace {

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// Windows opens a device, not a file, for these names with any extension, in any case, and with
// blanks before the first dot (which it strips).
bool IsDeviceName(std::string_view name) {
    std::string_view device = name.substr(0, std::min(name.find('.'), name.size()));
    while (!device.empty() && device.back() == ' ') device.remove_suffix(1);
    std::string upper(device);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
        upper == "CONOUT$")
        return true;
    if (upper.rfind("COM", 0) != 0 && upper.rfind("LPT", 0) != 0) return false;
    // COM0 to COM9 and LPT0 to LPT9, and the superscript digits Windows takes for digits too.
    const std::string_view number = std::string_view(upper).substr(3);
    return (number.size() == 1 && IsAsciiDigit(number[0])) || number == "\xc2\xb9" ||
           number == "\xc2\xb2" || number == "\xc2\xb3";
}

std::string SafeStem(const std::string& name) {
    std::string safe;
    safe.reserve(name.size());
    for (const char ch : name) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool refused = byte < 0x20 || byte == 0x7f ||
                             std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos;
        safe.push_back(refused ? '_' : ch);
    }
    for (std::size_t at = safe.find(".."); at != std::string::npos; at = safe.find(".."))
        safe[at] = '_';
    // Windows drops trailing dots and blanks; a name of nothing but them would vanish.
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
    if (safe.empty()) safe = "_";
    if (IsDeviceName(safe)) safe.insert(0, "_");
    return safe;
}

}  // namespace

std::optional<IO::Location> CreatePrivateExportFolder(const IO::Location& parent) {
    if (parent.IsEmpty()) return std::nullopt;
    mirlec::shared::OwnerOnlyAccess ownerOnly;
    if (ownerOnly.Attributes() == nullptr) return std::nullopt;
    // A random name, and a folder made new under it that only its owner may enter: an entry
    // that exists already under the name is never used (another name is drawn).
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::path folder;
        try {
            // As UTF-8: a narrow string would be read in the system code page on Windows.
            const std::string name = "Publication-" + GS::Guid::Generate().ToUniString().ToUtf8();
            folder = parent.ToStdPath() / std::u8string(name.begin(), name.end());
        } catch (const GS::GSException&) {
            return std::nullopt;  // no random name to be had
        }
        if (CreateDirectoryW(folder.c_str(), ownerOnly.Attributes())) {
            // What was asked is what the folder got, and nobody changed it since.
            std::error_code ec;
            if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)) ||
                !mirlec::shared::OwnerOnlyAccess::Grants(folder))
                return std::nullopt;
            return IO::Location(folder);
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
    }
    return std::nullopt;
}

GS::UniString ExportFileNames::Take(const GS::UniString& displayName,
                                    const GS::UniString& extension) {
    const std::string stem = SafeStem(displayName.ToUtf8());
    const std::string ext = extension.ToUtf8();
    GS::UniString candidate(stem + ext, CC_UTF8);
    for (int n = 2; !taken.insert(candidate).second; ++n)
        candidate = GS::UniString(stem + " (" + std::to_string(n) + ")" + ext, CC_UTF8);
    return candidate;
}

}  // namespace mirlec::publishing
