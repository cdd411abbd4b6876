#pragma once

#include <memory>
#include <optional>

#include "Configuration/Configuration.hpp"
#include "InputOutput/Location.hpp"

namespace mirlec::services {

// Holds the built-in configuration, the per-user settings read from the settings file at
// creation, and that file's location. Created once, on first use.
class ConfigService {
public:
    // "QuenlarVessikArchicadPlugin/" and the settings file's name.
    static const GS::UniString DefaultRelativePath;

    // Start-up sets the settings file's path (relative to the per-user settings location)
    // before the first GetInstance.
    static void SetRelativePath(const GS::UniString& relativePath);

    // The service, created on the first call. Raises the host exception of
    // EnsureSpecialFileLocation when the settings folder cannot be made; no instance remains
    // then, and the next call tries again.
    static std::shared_ptr<ConfigService> GetInstance();

    static std::optional<configuration::Configuration> GetDefaultConfiguration();
    // The settings in the file at `location`; a missing, empty, unreadable or malformed file
    // gives settings with nothing set.
    static std::shared_ptr<configuration::UserConfiguration> LoadUserConfiguration(
        const IO::Location& location);

    const std::optional<configuration::Configuration>& GetConfiguration() const {
        return configuration;
    }
    const std::shared_ptr<configuration::UserConfiguration>& GetUserConfiguration() const {
        return userConfiguration;
    }
    const std::shared_ptr<IO::Location>& GetUserConfigurationLocation() const {
        return userConfigurationLocation;
    }

    // Drops the instance so that the next GetInstance reads the file again (tests).
    static void ResetForTesting();

    explicit ConfigService(const GS::UniString& relativePath);

private:
    std::optional<configuration::Configuration> configuration;
    std::shared_ptr<configuration::UserConfiguration> userConfiguration;
    std::shared_ptr<IO::Location> userConfigurationLocation;
};

}  // namespace mirlec::services
