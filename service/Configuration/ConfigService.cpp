/*
 * Builds the add-on's configuration service through a shared singleton. It holds the built-in page
 * addresses, derived from the deployment's web host, and the per-user settings read from a file
 * under the user data folder. The file's path relative to that folder is module state guarded by a
 * mutex. SetRelativePath writes it, and GetInstance's factory reads it when it builds the
 * instance. Any problem with the file leaves the user settings with nothing set.
 */
#include "Configuration/ConfigService.hpp"

#include <limits>
#include <mutex>
#include <vector>

#include "Configuration/DeploymentSettings.hpp"
#include "InputOutput/File.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Json/FileHelpers.hpp"
#include "Json/Serialization.hpp"
#include "Shared/Singleton.hpp"

namespace mirlec::services {

using configuration::Configuration;
using configuration::UserConfiguration;

namespace {

// Guards relativePathSetting only; the setter, the factory and ResetForTesting all take it.
std::mutex pathMutex;
GS::UniString relativePathSetting = ConfigService::DefaultRelativePath;

}  // namespace

const GS::UniString ConfigService::DefaultRelativePath(
    "QuenlarVessikArchicadPlugin/com.quenlar.quenlar.vessik.archicad.27.ms.cnf");

void ConfigService::SetRelativePath(const GS::UniString& relativePath) {
    std::lock_guard lock(pathMutex);
    relativePathSetting = relativePath;
}

std::shared_ptr<ConfigService> ConfigService::GetInstance() {
    // The path is copied under the lock and the lock is released before the constructor runs, so
    // the file-system work below never holds pathMutex.
    return shared::Singleton<ConfigService>::Get([] {
        GS::UniString relativePath;
        {
            std::lock_guard lock(pathMutex);
            relativePath = relativePathSetting;
        }
        return std::make_shared<ConfigService>(relativePath);
    });
}

void ConfigService::ResetForTesting() {
    // The instance is dropped before the path goes back to its default, so the next GetInstance
    // builds with the default path.
    shared::Singleton<ConfigService>::Reset();
    std::lock_guard lock(pathMutex);
    relativePathSetting = DefaultRelativePath;
}

ConfigService::ConfigService(const GS::UniString& relativePath) {
    std::unique_ptr<IO::Location> location =
        EnsureSpecialFileLocation(IO::FileSystem::UserDataFolder, relativePath);
    // A null result becomes an empty Location, so GetUserConfigurationLocation never returns null
    // and LoadUserConfiguration's IsEmpty check gives empty settings.
    userConfigurationLocation = location ? std::shared_ptr<IO::Location>(std::move(location))
                                         : std::make_shared<IO::Location>();
    configuration = GetDefaultConfiguration();
    userConfiguration = LoadUserConfiguration(*userConfigurationLocation);
}

std::optional<Configuration> ConfigService::GetDefaultConfiguration() {
    // The base is the scheme, the host text with any ":port", and a slash, so each page name below
    // is appended directly after it.
    const GS::UniString base =
        "https://" + configuration::DeploymentSettings::Current().webPageHost + "/";
    Configuration config;
    config.IssuePage.Set(base + "index.html");
    config.CreateIssuePage.Set(base + "createIssue.html");
    config.EditIssuePage.Set(base + "editIssue.html");
    config.MultiEditIssuePage.Set(base + "multiEditIssue.html");
    config.ExportPage.Set(base + "exportWindow.html");
    config.ViewpointPage.Set(base + "viewpoint.html");
    config.CreateIssueFromViewsPage.Set(base + "createIssueView.html");
    config.ExportOverviewPage.Set(base + "exportStatus.html");
    // RefreshFunction is left unset here.
    config.PageSize.Set(25);
    return config;
}

std::shared_ptr<UserConfiguration> ConfigService::LoadUserConfiguration(
    const IO::Location& location) {
    // Without a location, or when the file is missing, empty or cannot be read, nothing is set.
    auto empty = std::make_shared<UserConfiguration>();
    if (location.IsEmpty()) return empty;
    IO::FileSystem::Type type = IO::FileSystem::File;
    // A folder or other non-file entry at the location counts as missing.
    if (IO::FileSystem::GetType(location, &type) != NoError || type != IO::FileSystem::File)
        return empty;

    IO::File file(location);
    if (file.Open(IO::File::ReadMode, IO::AccessDeniedIsError) != NoError) return empty;
    UInt64 length = 0;
    // A length at or above USize's largest value is refused, because the read below takes a USize
    // and the buffer needs one more byte.
    if (file.GetDataLength(&length) != NoError || length == 0 ||
        length >= std::numeric_limits<USize>::max())
        return empty;
    // One extra byte holds the terminator that Deserialize's text needs.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    USize read = 0;
    if (file.ReadBin(buffer.data(), static_cast<USize>(length), &read) != NoError) return empty;
    // Fewer bytes than length may arrive, so the terminator goes right after those actually read.
    buffer[read] = '\0';
    return std::make_shared<UserConfiguration>(
        Mirlec::Json::Deserialize<UserConfiguration>(buffer.data()));
}

}  // namespace mirlec::services
