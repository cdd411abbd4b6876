#include "Exporter/ExportFiles.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace mirlec::publishing {

namespace {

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
    return safe;
}

std::string Folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::optional<IO::Location> CreatePrivateExportFolder(const IO::Location& parent) {
    if (parent.IsEmpty()) return std::nullopt;
    std::string pattern = (parent.ToStdPath() / "Publication-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp picks an unused name and makes the folder in one step, with mode 0700.
    if (mkdtemp(buffer.data()) == nullptr) return std::nullopt;
    struct stat info {};
    if (stat(buffer.data(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::nullopt;
    return IO::Location(std::filesystem::path(buffer.data()));
}

GS::UniString ExportFileNames::Take(const GS::UniString& displayName,
                                    const GS::UniString& extension) {
    const std::string stem = SafeStem(displayName.ToUtf8());
    const std::string ext = extension.ToUtf8();
    std::string candidate = stem + ext;
    for (int n = 2; !taken.insert(Folded(candidate)).second; ++n)
        candidate = stem + " (" + std::to_string(n) + ")" + ext;
    return GS::UniString(candidate);
}

}  // namespace mirlec::publishing
