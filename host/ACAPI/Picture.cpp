/*
 * Converts a TIFF held in a memory handle into a new PNG handle: the bytes are decoded to an
 * image, then re-encoded. Any other source type, target type or resolution is refused before the
 * source bytes are read.
 */
#include "ACAPI/Picture.hpp"

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Picture.hpp"

GSErrCode ACAPI_Conversion_ConvertPicture(API_PictureConversion* conversion) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Conversion_ConvertPicture")) {
        return err;
    }
    if (conversion == nullptr || conversion->sourceHandle == nullptr) return APIERR_BADPARS;
    // Only the exact pair "image/tiff" to "image/png" with dpi -1 passes this check, and
    // storeAlpha is never consulted.
    if (conversion->sourceMimeType.ToUtf8() != "image/tiff" ||
        conversion->destinationMimeType.ToUtf8() != "image/png" || conversion->dpi != -1) {
        return APIERR_NOTSUPPORTED;
    }
    const GSSize size = BMGetHandleSize(conversion->sourceHandle);
    const auto image = vhost::DecodeTiff(*conversion->sourceHandle, static_cast<std::size_t>(size));
    if (!image) return APIERR_BADPARS;
    const auto png = vhost::EncodePng(*image);
    if (!png) return APIERR_GENERAL;
    GSHandle destination = nullptr;
    // The PNG bytes are copied into a fresh handle that the caller then owns. destinationHandle is
    // set only on success, so after any failure it still holds whatever the caller left there.
    if (BMPtrToHandle(png->data(), &destination, static_cast<GSSize>(png->size())) != NoError) {
        return APIERR_MEMFULL;
    }
    conversion->destinationHandle = destination;
    return NoError;
}
