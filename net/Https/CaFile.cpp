#include "Https/CaFile.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Shared/NativeText.hpp"

namespace mirlec::network {

std::string CaFileStamp(const std::string& file) {
    // From UTF-8: Windows would read a narrow path in the system code page and find nothing.
    const auto path = mirlec::shared::PathFromUtf8(file);
    if (!path) return "-";
    // The content itself, hashed: a write time may come in whole seconds (MinGW's), so a renewal
    // of the same size within the second would keep the same size and time. The file is small
    // and read once per exchange.
    std::ifstream stream(*path, std::ios::binary);
    if (!stream) return "-";
    std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
    std::uint64_t size = 0;
    char block[4096];
    while (stream.read(block, sizeof block) || stream.gcount() > 0) {
        const auto count = static_cast<std::size_t>(stream.gcount());
        for (std::size_t i = 0; i < count; ++i) {
            hash ^= static_cast<unsigned char>(block[i]);
            hash *= 0x100000001b3u;
        }
        size += count;
    }
    if (stream.bad()) return "-";
    return std::to_string(size) + "|" + std::to_string(hash);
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
