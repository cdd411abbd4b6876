#pragma once

#include <vector>

#include "GSRoot/Definitions.hpp"

namespace NewDisplay {

// A picture the host can show, made from encoded bytes. Encoding 1 is PNG, the only one the
// stand-in reads. Bytes that do not decode give an empty image (0 x 0).
class NativeImage {
public:
    // Assumed: the view snapshot.
    enum Encoding : Int32 { PNG = 1 };

    NativeImage() = default;
    NativeImage(const void* bytes, USize byteCount, Int32 encoding);

    UInt32 GetWidth() const { return width_; }
    UInt32 GetHeight() const { return height_; }
    bool IsEmpty() const { return width_ == 0 || height_ == 0; }
    // The decoded pixels, 8-bit RGBA rows from the top.
    const std::vector<UInt8>& GetPixels() const { return pixels_; }

private:
    UInt32 width_ = 0;
    UInt32 height_ = 0;
    std::vector<UInt8> pixels_;
};

}  // namespace NewDisplay
