/*
 * Builds the User-Agent text and keeps it in module state under a mutex, for the HTTP client to
 * read later.
 */
#include "Configuration/PluginVersionService.hpp"

#include <mutex>

namespace {

std::mutex userAgentMutex;
std::optional<GS::UniString> userAgent;

}  // namespace

void PluginVersionService::GetUserAgent(const GS::UniString& version) {
    // The text is built before the lock is taken, so only the assignment holds it.
    GS::UniString text = GS::UniString("Quenlar ") + version + " Archicad " + "29";
    std::lock_guard lock(userAgentMutex);
    // A later call replaces the stored text.
    userAgent = std::move(text);
}

std::optional<GS::UniString> PluginVersionService::StoredUserAgent() {
    std::lock_guard lock(userAgentMutex);
    return userAgent;
}

void PluginVersionService::ResetForTesting() {
    std::lock_guard lock(userAgentMutex);
    userAgent.reset();
}
