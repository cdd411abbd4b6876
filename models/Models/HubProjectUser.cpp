/*
 * Reads an Image record by its listed keys, then uses the full picture's address as the thumbnail
 * when no thumbnail came.
 */
#include "Models/HubProjectUser.hpp"

namespace pellaro::models {

void Image::Read(const rapidjson::Value& object) {
    MIRLEC_JSON_READ_LISTED(object, ThumbnailUrl, ThumbnailUrlExpiration, Id, Name, Size, Date, Url,
                            UrlExpiration);
    if (!ThumbnailUrl.HasValue() && Url.HasValue()) ThumbnailUrl.Set(Url.Get());
}

}  // namespace pellaro::models
