#pragma once

// Channels of the host's records (Host/HostLog.hpp) written by the add-on registry, the model
// and the shell, next to "report", "debug", "automation" and "shell".
namespace vhost::channel {
inline constexpr const char* AddOn = "addon";      // entry points, registrations, keep in memory
inline constexpr const char* Menu = "menu";        // menu items chosen and their handler results
inline constexpr const char* Command = "command";  // module command calls and their results
inline constexpr const char* Notify = "notify";    // notifications delivered and their results
inline constexpr const char* View = "view";        // zooms, views opened
inline constexpr const char* Save = "save";        // files the host saved
inline constexpr const char* Process = "process";  // the process window
}  // namespace vhost::channel
