#include "Exporter/ExportFiles.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "GSRoot/GSException.hpp"
#include "InputOutput/Folder.hpp"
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

// Windows drops trailing dots and blanks; a name of nothing but them would vanish.
void DropTrailingDotsAndBlanks(std::string& name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty()) name = "_";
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
    DropTrailingDotsAndBlanks(safe);
    return safe;
}

// UTF-16 units of one UTF-8 sequence by its lead byte: two for a character past U+FFFF.
std::size_t Utf16Units(unsigned char lead) {
    return lead >= 0xF0 ? 2 : 1;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += Utf16Units(byte);
    }
    return units;
}

// The longest start of `utf8` that ends at a character's end and takes at most `units` UTF-16
// units.
std::string_view CutToUnits(std::string_view utf8, std::size_t units) {
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        std::size_t next = at + 1;
        while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80)
            ++next;
        if (used + Utf16Units(lead) > units) break;
        used += Utf16Units(lead);
        at = next;
    }
    return utf8.substr(0, at);
}

// `stem`, cut so that it and `rest` make a name of MaxFileNameUnits at most, and still a name
// Windows keeps as it is.
std::string FittedName(const std::string& stem, const std::string& rest) {
    const std::size_t restUnits = Utf16Length(rest);
    const std::size_t room = ExportFileNames::MaxFileNameUnits > restUnits
                                 ? ExportFileNames::MaxFileNameUnits - restUnits
                                 : 1;
    const auto cut = [room](const std::string& name) {
        std::string fitted(CutToUnits(name, room));
        if (fitted.size() != name.size()) DropTrailingDotsAndBlanks(fitted);
        return fitted;
    };
    std::string fitted = cut(stem);
    // A device name matches with any extension, so a long name may be one: it is marked, then
    // cut, so that the mark takes its place within the room.
    if (IsDeviceName(fitted)) fitted = cut("_" + stem);
    return fitted + rest;
}

}  // namespace

std::optional<IO::Location> CreatePrivateExportFolder(const IO::Location& parent) {
    if (parent.IsEmpty()) return std::nullopt;
    mirlec::shared::OwnerOnlyAccess ownerOnly;
    if (ownerOnly.Attributes() == nullptr) return std::nullopt;
    // A name the host makes from its default base, and a folder made new under it that only its
    // owner may enter: an entry that appears under the name first is never used (the host is
    // asked for another name).
    for (int attempt = 0; attempt < 8; ++attempt) {
        IO::Name name;
        if (IO::Folder(parent).GenerateUnusedName(IO::Folder::DefaultBase, GS::UniString(),
                                                  &name) != NoError)
            return std::nullopt;
        IO::Location location = parent;
        if (location.AppendToLocal(name) != NoError) return std::nullopt;
        const std::filesystem::path& folder = location.ToStdPath();
        if (CreateDirectoryW(folder.c_str(), ownerOnly.Attributes())) {
            // What was asked is what the folder got, and nobody changed it since.
            std::error_code ec;
            if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)) ||
                !mirlec::shared::OwnerOnlyAccess::Grants(folder))
                return std::nullopt;
            return location;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
    }
    return std::nullopt;
}

bool ExportFileNames::IsTaken(const GS::UniString& name) const {
    return std::any_of(taken.begin(), taken.end(), [&name](const GS::UniString& other) {
        return name.Compare(other, GS::CaseInsensitive) == 1;
    });
}

GS::UniString ExportFileNames::Take(const GS::UniString& displayName,
                                    const GS::UniString& extension) {
    const std::string stem = SafeStem(displayName.ToUtf8());
    const std::string ext = extension.ToUtf8();
    GS::UniString candidate(FittedName(stem, ext), CC_UTF8);
    // Each name taken blocks one numbered name at most, so one of these is free.
    for (std::size_t n = 2; IsTaken(candidate); ++n) {
        if (n > taken.size() + 2) throw GS::GeneralException("no free name for an exported file");
        candidate = GS::UniString(FittedName(stem, " (" + std::to_string(n) + ")" + ext), CC_UTF8);
    }
    taken.push_back(candidate);
    return candidate;
}

}  // namespace mirlec::publishing
