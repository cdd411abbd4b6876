#include "Https/CaFile.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "Shared/NativeText.hpp"

namespace mirlec::network {

std::string CaFileStamp(const std::string& file) {
    // From UTF-8: Windows would read a narrow path in the system code page and find nothing.
    const auto path = mirlec::shared::PathFromUtf8(file);
    if (!path) return "-";
    std::error_code sizeError;
    std::error_code timeError;
    const auto size = std::filesystem::file_size(*path, sizeError);
    const auto time = std::filesystem::last_write_time(*path, timeError);
    if (sizeError || timeError) return "-";
    return std::to_string(size) + "|" + std::to_string(time.time_since_epoch().count());
}

std::string CaFileLoadFailure(const std::string& file) {
    const std::string failure = "cannot load the certificate authority file " + file + ": ";
    const auto path = mirlec::shared::PathFromUtf8(file);
    std::error_code ec;
    if (!path || !std::filesystem::exists(*path, ec)) {
        if (ec) return failure + "it cannot be read";
        return failure + "it does not exist";
    }
    std::ifstream stream(*path, std::ios::binary);
    if (std::filesystem::is_directory(*path, ec) || !stream) return failure + "it cannot be read";
    if (stream.peek() == std::ifstream::traits_type::eof())
        return stream.eof() ? failure + "it is empty" : failure + "it cannot be read";
    return failure + "it is not a PEM certificate";
}

}  // namespace mirlec::network
