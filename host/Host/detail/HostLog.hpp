#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "GSRoot/Definitions.hpp"

// What the stand-in host records for tests and devhost to read back: reports, debug output,
// automation requests, shell opens and other observable effects, each on a named channel.
namespace vhost {

namespace channel {
inline constexpr const char* Report = "report";
inline constexpr const char* Debug = "debug";
inline constexpr const char* Automation = "automation";
inline constexpr const char* ShellOpen = "shell";
}  // namespace channel

void Record(const std::string& channel, std::string entry);
std::vector<std::string> Recorded(const std::string& channel);
void ClearRecorded(const std::string& channel);
void ClearAllRecorded();

// Makes the named host operation answer the given error code for its next `times` calls
// (times < 0: until cleared). Operations are named as the add-on calls them, e.g.
// "BMAllocateHandle", "IO::FileSystem::CreateFolder", "ACAPI_AutomationRequest".
void InjectFailure(const std::string& operation, GSErrCode code, int times = 1);
// Makes the named host operation raise GS::GeneralException with `message` for its next `times`
// calls (times < 0: until cleared), as a host call that throws does; it replaces a failure
// injected for the operation.
void InjectException(const std::string& operation, const std::string& message, int times = 1);
// Answers the injected code for the operation (consuming one use) or NoError; raises the injected
// exception instead when one is set.
GSErrCode TakeInjectedFailure(std::string_view operation);
void ClearInjectedFailures();

}  // namespace vhost
