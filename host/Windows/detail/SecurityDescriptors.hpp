#pragma once

#include <string>

#include "Windows/Handles.hpp"

// What the stand-in's file calls read from the security they are asked for (internal to
// host/Windows).
namespace vhost::security {

// The channel each file and folder the stand-in creates is recorded on, as
// "<file|folder> <default|owner-only> <path>".
inline constexpr const char* FilesChannel = "files";

enum class Asked {
    Default,    // no descriptor: the process's default mode
    OwnerOnly,  // only the current user is allowed
    Unknown,    // anything else, which a POSIX mode cannot say
};

Asked AccessAsked(const SECURITY_ATTRIBUTES* attributes);

// "default" or "owner-only", as the "files" channel records it.
const char* AskedName(Asked asked);

}  // namespace vhost::security
