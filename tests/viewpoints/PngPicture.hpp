#pragma once

// A snapshot's PNG decoded by libpng as RGB, for the tests that look at what a picture shows.

#include <png.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Host/detail/Renderer.hpp"

namespace vessik::viewpointstest {

struct Picture {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_byte> rgb;

    vhost::Rgb At(png_uint_32 x, png_uint_32 y) const {
        const png_byte* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// None when the bytes are no PNG.
inline std::optional<Picture> DecodePng(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

}  // namespace vessik::viewpointstest
