#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "GSRoot/Definitions.hpp"

namespace vhost {

struct Rgb {
    UInt8 r = 0;
    UInt8 g = 0;
    UInt8 b = 0;
    bool operator==(const Rgb&) const = default;
};

// A picture in memory: 8-bit channels (3: RGB, 4: RGBA), rows from the top.
struct Image {
    Int32 width = 0;
    Int32 height = 0;
    Int32 channels = 3;
    std::vector<UInt8> pixels;

    Image() = default;
    Image(Int32 w, Int32 h, Int32 c, UInt8 fill = 0)
        : width(w), height(h), channels(c), pixels(static_cast<std::size_t>(w) * h * c, fill) {}
    Rgb At(Int32 x, Int32 y) const {
        const UInt8* p = &pixels[(static_cast<std::size_t>(y) * width + x) * channels];
        return {p[0], p[1], p[2]};
    }
    void Set(Int32 x, Int32 y, Rgb colour) {
        UInt8* p = &pixels[(static_cast<std::size_t>(y) * width + x) * channels];
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    }
};

// Picture files of the host, written and read with libtiff and libpng. Every function answers
// false or nothing on any failure and writes nothing to the standard streams.

// An RGB TIFF file (8 bits per channel, deflate-compressed strips). Replaces the file.
bool WriteTiffFile(const std::filesystem::path& file, const Image& image);
// Any TIFF libtiff reads, as RGB.
std::optional<Image> DecodeTiff(const void* bytes, std::size_t size);
// An RGB PNG of the RGB picture.
std::optional<std::vector<UInt8>> EncodePng(const Image& image);
// A PNG as RGBA.
std::optional<Image> DecodePng(const void* bytes, std::size_t size);

}  // namespace vhost
