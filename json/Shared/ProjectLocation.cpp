/*
 * Asks the host for the project's info and makes display text from the team location, else the
 * file location. It frees the three handed-over pointers whatever the call answered.
 */
#include "Shared/ProjectLocation.hpp"

#include "ACAPI/ProjectInfo.hpp"

namespace mirlec::shared {

std::optional<GS::UniString> ProjectLocationText() {
    API_ProjectInfo info{};
    const GSErrCode result = ACAPI_ProjectOperation_Project(&info);
    std::optional<GS::UniString> text;
    if (result == NoError) {
        // Success with neither location gives an empty text, not no value.
        text.emplace();
        if (info.location_team != nullptr)
            *text = info.location_team->ToDisplayText();
        else if (info.location != nullptr)
            *text = info.location->ToDisplayText();
    }
    // The host hands these over on failure too.
    delete info.location;
    delete info.location_team;
    delete info.projectName;
    return text;
}

}  // namespace mirlec::shared
