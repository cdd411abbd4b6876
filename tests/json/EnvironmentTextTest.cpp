// Builds for Windows too (GoogleTest, product headers and the Windows interfaces only): under
// Wine the values go through UTF-16 and the process's code page is not UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Shared/EnvironmentText.hpp"
#include "Shared/NativeText.hpp"
#include "Windows/EnvironmentApi.hpp"

namespace {

using mirlec::shared::EnvironmentText;
using mirlec::shared::NativeText;

constexpr const char* testVariable = "VESSIK_TEST_ENVIRONMENT_TEXT";

// Sets the variable from UTF-8 text (or removes it) as a Windows program would: through the wide
// call. On Windows the C runtime's copy is set too, so that a narrow getenv would see the value
// (in the code page); an empty value there removes it.
void SetTestVariable(const std::optional<std::string>& utf8) {
    const auto name = NativeText(testVariable);
    const auto value = NativeText(utf8.value_or(""));
    ASSERT_TRUE(name && value);
#ifdef _WIN32
    _wputenv_s(name->c_str(), utf8 ? value->c_str() : L"");
#endif
    const BOOL set = SetEnvironmentVariableW(name->c_str(), utf8 ? value->c_str() : nullptr);
    ASSERT_TRUE(set || !utf8);
}

TEST(EnvironmentTextTest, ValuesArriveAsTheirUtf8WhateverTheCodePage) {
    std::string longValue;
    for (int i = 0; i < 100; ++i) longValue += "ø日";
    const std::optional<std::string> values[] = {
        "plain",
        "C:\\Users\\J\xc3\xbcrgen\\ca.pem",  // "Jürgen": Latin-1 would turn it into one byte
        "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x90",  // outside code page 1252, and a pair
        "",                                           // set but empty
        longValue,                                    // longer than the first buffer
        std::nullopt,                                 // unset
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value.value_or("(unset)"));
        SetTestVariable(value);
        EXPECT_EQ(EnvironmentText(testVariable), value);
    }
}

TEST(EnvironmentTextTest, AnEmptyValueReadRightAfterAFailedReadIsEmpty) {
    // Windows answers 0 for an empty value as for an unset one and leaves the last error as it
    // was: the error an earlier failed read left must not make the empty value read as unset.
    constexpr const char* unsetVariable = "VESSIK_TEST_ENVIRONMENT_TEXT_UNSET";
    const auto unsetName = NativeText(unsetVariable);
    ASSERT_TRUE(unsetName);
    SetEnvironmentVariableW(unsetName->c_str(), nullptr);
    SetTestVariable("");
    EXPECT_EQ(EnvironmentText(unsetVariable), std::nullopt);
    EXPECT_EQ(EnvironmentText(testVariable), std::optional<std::string>(""));
    SetTestVariable(std::nullopt);
}

}  // namespace
