/*
 * Converts between the host's Image pixel buffers and TIFF or PNG: TIFF is written to a file and
 * decoded from memory through libtiff, PNG is encoded and decoded in memory through libpng's
 * simplified png_image API. TIFF decoding hands libtiff a read-only, seekable view of the caller's
 * buffer through MemoryTiff and a set of client callbacks; the buffer must outlive the decode
 * call. Both decoders reject images wider or taller than 16384 pixels, and failures come back as
 * false or nullopt, never as exceptions.
 */
#include "Host/detail/Picture.hpp"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vhost {

namespace {

// libtiff reports to stderr unless told otherwise; the host keeps its output to its channels.
void SilenceTiff() {
    static std::once_flag once;
    // call_once sets the handlers a single time even when several threads start TIFF work at once;
    // null handlers make libtiff drop its messages.
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// A TIFF held in memory, read through libtiff's client interface.
struct MemoryTiff {
    const UInt8* bytes = nullptr;
    toff_t size = 0;
    // A seek may move this past size; ReadProc then reports no data.
    toff_t position = 0;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
    auto* in = static_cast<MemoryTiff*>(handle);
    // Negative counts and positions past the end read nothing; otherwise the copy takes min(count,
    // left): size 100, position 90 and count 16 copy 10 bytes.
    if (count < 0 || in->position > in->size) return 0;
    const toff_t left = in->size - in->position;
    const toff_t n = std::min<toff_t>(static_cast<toff_t>(count), left);
    std::memcpy(buffer, in->bytes + in->position, static_cast<std::size_t>(n));
    in->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
    // The handle is read-only, so writes report zero bytes.
    return 0;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* in = static_cast<MemoryTiff*>(handle);
    toff_t base = 0;
    // SEEK_SET keeps base 0; the return value is the new absolute position.
    if (whence == SEEK_CUR) base = in->position;
    if (whence == SEEK_END) base = in->size;
    in->position = base + offset;
    return in->position;
}

int CloseProc(thandle_t) {
    // The caller owns the buffer, so closing releases nothing.
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return static_cast<MemoryTiff*>(handle)->size;
}

int MapProc(thandle_t, void**, toff_t*) {
    // Returning 0 tells libtiff no mapping is available, so it reads through ReadProc.
    return 0;
}

void UnmapProc(thandle_t, void*, toff_t) {}

}  // namespace

bool WriteTiffFile(const std::filesystem::path& file, const Image& image) {
    // Only 3-channel images are written; pixels are row-major with rows of width * 3 bytes.
    if (image.width <= 0 || image.height <= 0 || image.channels != 3) return false;
    SilenceTiff();
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    if (tiff == nullptr) return false;
    // The && chain stops at the first field that fails; the row loop then writes nothing, but
    // TIFFClose still runs.
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width)) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height)) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    // Each row is copied to a scratch buffer because TIFFWriteScanline takes a non-const pointer.
    std::vector<UInt8> row(static_cast<std::size_t>(image.width) * 3);
    for (Int32 y = 0; ok && y < image.height; ++y) {
        std::memcpy(row.data(), &image.pixels[static_cast<std::size_t>(y) * row.size()],
                    row.size());
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    // A flush is attempted only when every row was written, and its result decides success.
    ok = ok && TIFFFlush(tiff) == 1;
    TIFFClose(tiff);
    return ok;
}

std::optional<Image> DecodeTiff(const void* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0) return std::nullopt;
    SilenceTiff();
    MemoryTiff in{static_cast<const UInt8*>(bytes), static_cast<toff_t>(size), 0};
    // The mode "rm" stops libtiff from memory-mapping; in is a local and the TIFF is closed before
    // return, so the handle never outlives it.
    TIFF* tiff = TIFFClientOpen("memory", "rm", &in, ReadProc, WriteProc, SeekProc, CloseProc,
                                SizeProc, MapProc, UnmapProc);
    if (tiff == nullptr) return std::nullopt;
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<Image> result;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) == 1 &&
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) == 1 && width > 0 && height > 0 &&
        width <= 16384 && height <= 16384) {
        // At the 16384 cap this buffer is 16384 * 16384 * 4 bytes, 1 GiB.
        std::vector<uint32_t> raster(static_cast<std::size_t>(width) * height);
        // libtiff converts any layout it supports into packed 32-bit RGBA, top row first; the loop
        // keeps red, green and blue and drops alpha, giving 3 channels.
        if (TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) ==
            1) {
            Image image(static_cast<Int32>(width), static_cast<Int32>(height), 3);
            for (std::size_t i = 0; i < raster.size(); ++i) {
                image.pixels[3 * i + 0] = static_cast<UInt8>(TIFFGetR(raster[i]));
                image.pixels[3 * i + 1] = static_cast<UInt8>(TIFFGetG(raster[i]));
                image.pixels[3 * i + 2] = static_cast<UInt8>(TIFFGetB(raster[i]));
            }
            result = std::move(image);
        }
    }
    // Reached on every path after a successful open.
    TIFFClose(tiff);
    return result;
}

std::optional<std::vector<UInt8>> EncodePng(const Image& image) {
    // Pixels must be tightly packed; the row stride 0 passed below lets libpng derive it from
    // width and format.
    if (image.width <= 0 || image.height <= 0 || (image.channels != 3 && image.channels != 4)) {
        return std::nullopt;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = image.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the size needed; the second writes into a
    // buffer of that size.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    std::vector<UInt8> bytes(size);
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr) ==
        0) {
        png_image_free(&png);
        return std::nullopt;
    }
    // The write may use fewer bytes than reported, so the vector is trimmed to the size actually
    // written.
    bytes.resize(size);
    return bytes;
}

std::optional<Image> DecodePng(const void* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0) return std::nullopt;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes, size) == 0) return std::nullopt;
    // begin_read has filled width and height from the header, so the cap applies before any pixel
    // memory is allocated.
    if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 16384) {
        png_image_free(&png);
        return std::nullopt;
    }
    // Requesting RGBA makes libpng convert any colour type to 4 channels, matching the Image
    // allocated below.
    png.format = PNG_FORMAT_RGBA;
    Image image(static_cast<Int32>(png.width), static_cast<Int32>(png.height), 4);
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

}  // namespace vhost
