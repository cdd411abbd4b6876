#include "Configuration/DeploymentSettings.hpp"

#include <charconv>
#include <mutex>
#include <optional>

#include "ACAPI/Reporting.hpp"
#include "Https/HttpsRequest.hpp"
#include "Shared/EnvironmentText.hpp"

namespace mirlec::services::configuration {

namespace {

// Whether a secret's value may be written to the debug output.
enum class Shown { Value, Never };

// An empty text counts as unset: `VESSIK_API_HOST=` must not leave the add-on with no host. It is written to the debug output with the value used instead,
// as a number that cannot be read is.
void Override(GS::UniString& value, const char* variable, Shown shown = Shown::Value) {
    const auto text = mirlec::shared::EnvironmentText(variable);
    if (!text) return;
    if (text->empty()) {
        if (shown == Shown::Value) {
            DBPrintf("deployment setting %s=\"\" is empty; the default \"%s\" is used\n", variable,
                     value.ToUtf8().c_str());
        } else {
            DBPrintf("deployment setting %s=\"\" is empty; the default is used\n", variable);
        }
        return;
    }
    value = GS::UniString(text->c_str(), CC_UTF8);
}

// The whole number `variable` holds, from `low` to `high`; nothing when it is unset. A text that
// is no such number is written to the debug output with the value used instead, so a mistyped
// setting does not pass for the default unseen.
std::optional<long long> Number(const char* variable, long long low, long long high,
                                long long fallback) {
    const auto text = mirlec::shared::EnvironmentText(variable);
    if (!text) return std::nullopt;
    const std::string& s = *text;
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || value < low || value > high) {
        DBPrintf(
            "deployment setting %s=\"%s\" is not a whole number from %lld to %lld; the "
            "default %lld is used\n",
            variable, s.c_str(), low, high, fallback);
        return std::nullopt;
    }
    return value;
}

void OverrideTimeout(std::chrono::milliseconds& value, const char* variable) {
    // From one millisecond to one hour.
    if (const auto ms = Number(variable, 1, 3600 * 1000, value.count()))
        value = std::chrono::milliseconds(*ms);
}

std::mutex currentMutex;
std::optional<DeploymentSettings> current;

// The HTTPS exchanges read the current settings whenever they start.
[[maybe_unused]] const bool transportSourceSet = [] {
    SetHttpsTransportSource([] {
        const DeploymentSettings settings = DeploymentSettings::Current();
        return HttpsTransport{
            settings.extraCaFile.ToUtf8(),
            {settings.connectTimeout, settings.handshakeTimeout, settings.readTimeout}};
    });
    return true;
}();

}  // namespace

DeploymentSettings DeploymentSettings::Defaults() {
    DeploymentSettings s;
    s.apiHost = "api.pellaro.com";
    s.identityHost = "identity.pellaro.com";
    s.webPageHost = "addin.pellaro.com";
    s.clientId = "quenlar-vessik-archicad";
    // No secret is built in: a deployment supplies it.
    s.clientSecret = "";
    s.loopbackPort = 6465;
    s.extraCaFile = "";
    s.imageEditor = "mspaint";
    return s;
}

DeploymentSettings DeploymentSettings::FromEnvironment() {
    DeploymentSettings s = Defaults();
    Override(s.apiHost, "VESSIK_API_HOST");
    Override(s.identityHost, "VESSIK_IDENTITY_HOST");
    Override(s.webPageHost, "VESSIK_WEB_HOST");
    Override(s.clientId, "VESSIK_CLIENT_ID");
    Override(s.clientSecret, "VESSIK_CLIENT_SECRET", Shown::Never);
    if (const auto port = Number("VESSIK_LOOPBACK_PORT", 1, 65535, s.loopbackPort))
        s.loopbackPort = static_cast<Int32>(*port);
    Override(s.extraCaFile, "VESSIK_CA_FILE");
    Override(s.imageEditor, "VESSIK_IMAGE_EDITOR");
    OverrideTimeout(s.connectTimeout, "VESSIK_CONNECT_TIMEOUT_MS");
    OverrideTimeout(s.handshakeTimeout, "VESSIK_HANDSHAKE_TIMEOUT_MS");
    OverrideTimeout(s.readTimeout, "VESSIK_READ_TIMEOUT_MS");
    OverrideTimeout(s.loopbackHeadTimeout, "VESSIK_LOOPBACK_HEAD_TIMEOUT_MS");
    if (const auto limit = Number("VESSIK_DOWNLOAD_LIMIT_BYTES", 1, 4ll * 1024 * 1024 * 1024,
                                  static_cast<long long>(s.downloadLimit)))
        s.downloadLimit = static_cast<std::uint64_t>(*limit);
    if (const auto limit = Number("VESSIK_ANSWER_LIMIT_BYTES", 1, 4ll * 1024 * 1024 * 1024,
                                  static_cast<long long>(s.answerLimit)))
        s.answerLimit = static_cast<std::uint64_t>(*limit);
    return s;
}

DeploymentSettings DeploymentSettings::Current() {
    std::lock_guard lock(currentMutex);
    if (!current) current = FromEnvironment();
    return *current;
}

void DeploymentSettings::Reload() {
    std::lock_guard lock(currentMutex);
    current = FromEnvironment();
}

}  // namespace mirlec::services::configuration
