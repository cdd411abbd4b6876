/*
 * Copies the current model's geo-location settings into the caller's record after the injection
 * check and the null check, so on failure the record stays untouched.
 */
#include "ACAPI/GeoLocation.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"

GSErrCode ACAPI_GeoLocation_GetGeoLocation(API_GeoLocation* geoLocation) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_GeoLocation_GetGeoLocation")) {
        return err;
    }
    if (geoLocation == nullptr) return APIERR_BADPARS;
    *geoLocation = vhost::Host::Current()->GetModel().GetSettings().GetGeoLocation();
    return NoError;
}
