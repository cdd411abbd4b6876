#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

namespace mirlec::services::configuration {

// Values a deployment fixes: built-in defaults, each overridden by its environment variable.
// Host texts may carry ":port" (split by network::SplitHostPort); without one the port is 443.
// The add-on's HTTPS exchanges take their trusted authorities and time-outs from the current
// settings, at each exchange.
struct DeploymentSettings {
    GS::UniString apiHost;       // VESSIK_API_HOST: the service's REST API
    GS::UniString identityHost;  // VESSIK_IDENTITY_HOST: the identity provider
    GS::UniString webPageHost;   // VESSIK_WEB_HOST: the add-on's web pages
    GS::UniString clientId;      // VESSIK_CLIENT_ID
    GS::UniString clientSecret;  // VESSIK_CLIENT_SECRET (never logged)
    Int32 loopbackPort = 6465;   // VESSIK_LOOPBACK_PORT
    GS::UniString extraCaFile;   // VESSIK_CA_FILE: PEM authorities trusted besides the system's
    GS::UniString imageEditor;   // VESSIK_IMAGE_EDITOR: the external image-editor program
    std::chrono::milliseconds connectTimeout{30000};    // VESSIK_CONNECT_TIMEOUT_MS
    std::chrono::milliseconds handshakeTimeout{30000};  // VESSIK_HANDSHAKE_TIMEOUT_MS
    std::chrono::milliseconds readTimeout{30000};       // VESSIK_READ_TIMEOUT_MS
    // VESSIK_LOOPBACK_HEAD_TIMEOUT_MS: how long the loopback server waits for a connection's
    // request head before it closes the connection.
    std::chrono::milliseconds loopbackHeadTimeout{10000};
    // VESSIK_DOWNLOAD_LIMIT_BYTES: the largest file the REST client downloads (snapshots can be
    // large); from 1 byte to 4 GiB.
    std::uint64_t downloadLimit = 64ull * 1024 * 1024;
    // VESSIK_ANSWER_LIMIT_BYTES: the largest JSON answer taken from the service (a viewpoint lists
    // every visible element of the listed types, so a large model's is over 100 MB); from 1 byte
    // to 4 GiB.
    std::uint64_t answerLimit = 256ull * 1024 * 1024;

    // The built-in values alone.
    static DeploymentSettings Defaults();
    // The built-in values with the environment's overrides. A variable set to the empty text
    // counts as unset, and a number that does not parse, or is out of range, keeps its default;
    // the debug output names the variable, its text and the default used (never the secret's).
    static DeploymentSettings FromEnvironment();

    // The process's settings: read from the environment on first use.
    static DeploymentSettings Current();
    // Reads the environment again (after a test or the demo session changed it).
    static void Reload();
};

}  // namespace mirlec::services::configuration
