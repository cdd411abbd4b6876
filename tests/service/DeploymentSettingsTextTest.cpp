// Builds for Windows too (GoogleTest, product headers and the Windows interfaces only): under
// Wine the settings are read through UTF-16 while the process's code page is not UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Configuration/DeploymentSettings.hpp"
#include "Shared/NativeText.hpp"
#include "Windows/EnvironmentApi.hpp"

namespace {

using mirlec::services::configuration::DeploymentSettings;

// Sets the variable from UTF-8 text (or removes it) through the wide call. On Windows the C
// runtime's copy is set too, so that a narrow getenv would see the value (in the code page).
void SetSetting(const char* variable, const char* utf8) {
    const auto name = mirlec::shared::NativeText(variable);
    const auto value = mirlec::shared::NativeText(utf8 != nullptr ? utf8 : "");
    ASSERT_TRUE(name && value);
#ifdef _WIN32
    _wputenv_s(name->c_str(), value->c_str());
#endif
    const BOOL set =
        SetEnvironmentVariableW(name->c_str(), utf8 != nullptr ? value->c_str() : nullptr);
    ASSERT_TRUE(set || utf8 == nullptr);
}

TEST(DeploymentSettingsTextTest, NonAsciiSettingsArriveAsTheirUtf8) {
    // "Jürgen" and "Ærø": code page 1252 would give one byte each, code page 932 would lose them.
    const char* editor = "C:\\Users\\J\xc3\xbcrgen\\Pr\xc3\xb6gr\xc3\xa4m\\edit.exe";
    const char* caFile = "C:\\Users\\\xc3\x86r\xc3\xb8\\ca.pem";
    const char* clientId = "\xe6\x97\xa5\xe6\x9c\xac";
    SetSetting("VESSIK_IMAGE_EDITOR", editor);
    SetSetting("VESSIK_CA_FILE", caFile);
    SetSetting("VESSIK_CLIENT_ID", clientId);
    SetSetting("VESSIK_LOOPBACK_PORT", "7001");
    const auto settings = DeploymentSettings::FromEnvironment();
    for (const char* name :
         {"VESSIK_IMAGE_EDITOR", "VESSIK_CA_FILE", "VESSIK_CLIENT_ID", "VESSIK_LOOPBACK_PORT"})
        SetSetting(name, nullptr);
    EXPECT_EQ(settings.imageEditor.ToUtf8(), editor);
    EXPECT_EQ(settings.extraCaFile.ToUtf8(), caFile);
    EXPECT_EQ(settings.clientId.ToUtf8(), clientId);
    EXPECT_EQ(settings.loopbackPort, 7001);
}

}  // namespace
