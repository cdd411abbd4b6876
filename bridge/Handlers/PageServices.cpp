#include "Handlers/PageServices.hpp"

#include <cstring>

#include "ACAPI/Environment.hpp"
#include "Authentication/PellaroAuthenticator.hpp"
#include "Configuration/ConfigService.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Handlers/MarkerTracking.hpp"
#include "Json/FileHelpers.hpp"
#include "Json/Serialization.hpp"
#include "Session/AppState.hpp"
#include "Windows/IWindowManager.hpp"
#include "Windows/PaletteIdentifiers.hpp"

namespace mirlec::services::WebIncommingInteractions {

namespace {

using ztWebEngine::PaletteIdentifiers;

// The host writes its description into a buffer of this size.
constexpr std::size_t HostDescriptionSize = 512;

// The windows a logout closes, in this order; "Export Overview" is left running.
constexpr PaletteIdentifiers ClosedAtLogout[] = {
    PaletteIdentifiers::CreateIssueFromViews,
    PaletteIdentifiers::CreateIssue,
    PaletteIdentifiers::Export,
    PaletteIdentifiers::MainPalette,
    PaletteIdentifiers::EditIssue,
    PaletteIdentifiers::EditMultipleIssues,
    PaletteIdentifiers::Viewpoints,
};

// The user settings without the refresh token, as the settings file holds them: the JSON text
// and one 0 byte.
void WriteSettingsWithoutRefreshToken() {
    const auto config = ConfigService::GetInstance();
    const auto& settings = config->GetUserConfiguration();
    const auto& location = config->GetUserConfigurationLocation();
    if (!settings || !location) return;
    settings->RefreshToken.Reset();
    const std::string text = Mirlec::Json::Serialize(*settings, true).ToUtf8();
    GSHandle handle = BMAllocateHandle(static_cast<GSSize>(text.size() + 1), 0, 0);
    if (handle == nullptr) return;
    std::memcpy(*handle, text.data(), text.size());
    (*handle)[text.size()] = '\0';
    WriteHandleToFile(*location, handle);
    BMKillHandle(&handle);
}

}  // namespace

mirlec::webmodels::response::AuthenticationTokenInfo GetAuthInfos() {
    const auto tokens = authentication::PellaroAuthenticator::GetInstance();
    mirlec::webmodels::response::AuthenticationTokenInfo info;
    // The validity is a time of the host clock, whose 32 bits the host's time value holds.
    if (const auto validity = tokens->GetValidity())
        info.Expiration.Set(Mirlec::Json::DateTime(static_cast<GSTime>(*validity)));
    info.Token.Set(tokens->GetAccessToken());
    info.RefreshToken.Set(tokens->GetRefreshToken());
    return info;
}

mirlec::webmodels::response::ArchicadInfo GetArchicadVersion() {
    mirlec::webmodels::response::ArchicadInfo info;
    char description[HostDescriptionSize] = {};
    if (ACAPI_Environment("GMAP", description, nullptr) == NoError) {
        // The host need not end the text with a zero when it fills the buffer.
        info.ArchicadVersion.Set(GS::UniString(
            std::string(description, strnlen(description, sizeof description)), CC_Default));
    }
    info.FillOsInfo();
    return info;
}

bool Logout() {
    const auto manager = controllers::IWindowManager::Installed();
    if (manager) {
        for (const PaletteIdentifiers id : ClosedAtLogout) manager->Close(id);
    }
    authentication::PellaroAuthenticator::GetInstance()->Logout();

    const auto state = AppState::GetInstance();
    if (state->TemporarySphere) markers::DeleteTemporarySphere(*state->TemporarySphere);
    state->ClearSession();

    if (manager) manager->DeleteCookies(PaletteIdentifiers::MainPalette);
    WriteSettingsWithoutRefreshToken();
    markers::ResetOnProjectChange();
    return true;
}

}  // namespace mirlec::services::WebIncommingInteractions
