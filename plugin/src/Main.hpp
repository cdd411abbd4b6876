#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "ACAPI/AddOn.hpp"
#include "Configuration/Configuration.hpp"
#include "ztEngine/zTserverImpl.hpp"

namespace mirlec::services {
class AppState;
}

// What the entry points (CheckEnvironment, RegisterInterface, Initialize, FreeData; declared in
// ACAPI/AddOn.hpp) set up, as far as other code and the tests look at it.
namespace mirlec::addon {

// The module commands the add-on declares, in declaration order, each in version 1. KX07 and
// KX08 are declared but have no handler.
constexpr Int32 ModuleCommandVersion = 1;
// The end of a login: queued by the login's redirect route, run on the main thread.
constexpr GSType LoginCommand = FourCharCode("KX10");
constexpr std::array<GSType, 10> ModuleCommands = {
    FourCharCode("KX01"), FourCharCode("KX02"), FourCharCode("KX03"), FourCharCode("KX04"),
    FourCharCode("KX05"), FourCharCode("KX06"), FourCharCode("KX07"), FourCharCode("KX08"),
    FourCharCode("KX09"), LoginCommand};

// Test seam: `probe` runs first inside each entry point's guard with the entry point's name,
// so a test can make the work of any of them raise. Empty: nothing runs.
void SetEntryPointProbeForTesting(std::function<void(const char* entryPoint)> probe);

// The loopback login server start-up created, or null before that.
std::shared_ptr<ztEngine::zTserverImpl> GetLoopbackServer();

// Start-up's page-size rule: no configuration, no PageSize or a PageSize below 1 gives 25; a
// PageSize from 1 to 100 is taken; above 100 the session's page size stays as it is.
void ApplyConfiguredPageSize(const std::optional<services::configuration::Configuration>& config,
                             services::AppState& state);

}  // namespace mirlec::addon
