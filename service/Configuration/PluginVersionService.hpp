#pragma once

#include <optional>

#include "GSRoot/UniString.hpp"

// The add-on's User-Agent text, built once at start-up and read by the service HTTP client.
class PluginVersionService {
public:
    // Builds "Quenlar <version> Archicad 29" from the add-on's version text (item 2 of its
    // string list 32000) and stores it, replacing an earlier one.
    static void GetUserAgent(const GS::UniString& version);

    // The stored text, or nothing before start-up built it.
    static std::optional<GS::UniString> StoredUserAgent();
    // Forgets the stored text (tests).
    static void ResetForTesting();
};
