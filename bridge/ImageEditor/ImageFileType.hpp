#pragma once

#include "GSRoot/UniString.hpp"

namespace mirlec::services::imageeditor {

// The extension of the temporary file an image of this media type is written to, from a fixed
// list: the type's parameters are dropped, it is trimmed and lower-cased; image/png gives "png",
// image/jpeg "jpg", image/gif "gif", image/bmp "bmp", image/tiff "tiff", anything else "png". A
// service's Content-Type can thus never choose what the file is called.
GS::UniString ImageExtension(const GS::UniString& mediaType);
// The media type ImageExtension maps to the extension; "" for one not on the list.
GS::UniString MediaTypeOf(const GS::UniString& extension);

}  // namespace mirlec::services::imageeditor
