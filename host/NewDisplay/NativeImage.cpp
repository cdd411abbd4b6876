/*
 * Decodes PNG bytes into a width, a height and pixels. Any other encoding, or bytes that do not
 * decode, leave the image empty at 0 x 0.
 */
#include "NewDisplay/NativeImage.hpp"

#include "Host/detail/Picture.hpp"

namespace NewDisplay {

NativeImage::NativeImage(const void* bytes, USize byteCount, Int32 encoding) {
    if (encoding != PNG) return;
    auto image = vhost::DecodePng(bytes, byteCount);
    if (!image) return;
    width_ = static_cast<UInt32>(image->width);
    height_ = static_cast<UInt32>(image->height);
    pixels_ = std::move(image->pixels);
}

}  // namespace NewDisplay
