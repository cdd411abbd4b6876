/*
 * Tests the ConfigService singleton against a fresh temporary root per test. Resetting the
 * singleton before and after each test, and between cases, makes the next GetInstance build a new
 * instance that reads the settings file from the user data folder. The helpers derive that folder
 * and file and write raw bytes into it. The tests cover a missing file, the built-in
 * configuration, parsing a file that ends at a zero byte, writing the settings back after logout,
 * and a folder that cannot be created.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Configuration/ConfigService.hpp"
#include "Configuration/Configuration.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Json/FileHelpers.hpp"
#include "Json/Serialization.hpp"
#include "Testing/detail/TempRoot.hpp"

namespace {

using mirlec::services::ConfigService;
using mirlec::services::configuration::UserConfiguration;

class ConfigServiceTest : public vhost::testing::TempRootTest {
protected:
    // The reset comes after the base set-up, so the next GetInstance builds its instance under
    // this test's fresh root.
    void SetUp() override {
        TempRootTest::SetUp();
        ConfigService::ResetForTesting();
    }
    void TearDown() override {
        ConfigService::ResetForTesting();
        TempRootTest::TearDown();
    }

    // The folder sits under the platform's user data folder, which the temporary root provides per
    // test.
    std::filesystem::path SettingsFolder() const {
        IO::Location special;
        IO::FileSystem::GetSpecialLocation(IO::FileSystem::UserDataFolder, &special);
        return special.ToStdPath() / "QuenlarVessikArchicadPlugin";
    }
    std::filesystem::path SettingsFile() const {
        return SettingsFolder() / "com.quenlar.quenlar.vessik.archicad.27.ms.cnf";
    }
    // Binary mode keeps any embedded zero bytes and the text after them exactly as given.
    void WriteSettings(const std::string& bytes) const {
        std::filesystem::create_directories(SettingsFolder());
        std::ofstream(SettingsFile(), std::ios::binary) << bytes;
    }
};

TEST_F(ConfigServiceTest, WithoutAFileNothingIsSetAndOnlyTheFolderIsMade) {
    const auto service = ConfigService::GetInstance();
    const auto& user = *service->GetUserConfiguration();
    EXPECT_FALSE(user.RefreshToken.HasValue());
    EXPECT_FALSE(user.IsolateIssues.HasValue());
    EXPECT_FALSE(user.RestoreState.HasValue());
    EXPECT_TRUE(std::filesystem::is_directory(SettingsFolder()));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    EXPECT_EQ(service->GetUserConfigurationLocation()->ToStdPath(), SettingsFile());
    // A second call returns the same instance, not a new one.
    EXPECT_EQ(ConfigService::GetInstance(), service);
}

TEST_F(ConfigServiceTest, BuiltInConfigurationIsPresent) {
    const auto& config = ConfigService::GetInstance()->GetConfiguration();
    ASSERT_TRUE(config.has_value());
    EXPECT_FALSE(config->RefreshFunction.HasValue());
    EXPECT_EQ(config->PageSize.Get(), 25);
    const std::pair<const Mirlec::Json::Property<GS::UniString>*, const char*> pages[] = {
        {&config->IssuePage, "/index.html"},
        {&config->CreateIssuePage, "/createIssue.html"},
        {&config->EditIssuePage, "/editIssue.html"},
        {&config->MultiEditIssuePage, "/multiEditIssue.html"},
        {&config->ExportPage, "/exportWindow.html"},
        {&config->ViewpointPage, "/viewpoint.html"},
        {&config->CreateIssueFromViewsPage, "/createIssueView.html"},
        {&config->ExportOverviewPage, "/exportStatus.html"},
    };
    // SCOPED_TRACE names the page file in any failure, since every page runs through the same two
    // checks.
    for (const auto& [page, file] : pages) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(page->Get().BeginsWith("https://"));
        EXPECT_TRUE(page->Get().EndsWith(file));
    }
    // Written in its own order, not the declaration order.
    EXPECT_EQ(Mirlec::Json::Serialize(*config, true).ToUtf8().find("\"ExportPage\"") <
                  Mirlec::Json::Serialize(*config, true).ToUtf8().find("\"MultiEditIssuePage\""),
              true);
}

TEST_F(ConfigServiceTest, ReadsTheSettingsFileUpToItsZeroByte) {
    struct Row {
        std::string bytes;
        bool hasToken;
        bool hasIsolate;
        bool hasRestore;
    };
    // Strings built with an explicit length keep the zero byte and any text after it. The second
    // row shows that only the part before the zero byte counts. Wrong-typed values, a non-object
    // and an empty file all leave every field unset.
    const Row rows[] = {
        {std::string("{\"RefreshToken\":\"r1\",\"IsolateIssues\":true}\0", 44), true, true, false},
        {std::string("{\"RestoreState\":false}\0garbage", 30), false, false, true},
        {"{}", false, false, false},
        {"not json", false, false, false},
        {"[1,2]", false, false, false},
        {"{\"IsolateIssues\":\"true\",\"RefreshToken\":5}", false, false, false},
        {"", false, false, false},
    };
    // Each row overwrites the file and resets the singleton, so no row sees the previous row's
    // instance.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        WriteSettings(row.bytes);
        ConfigService::ResetForTesting();
        const auto& user = *ConfigService::GetInstance()->GetUserConfiguration();
        EXPECT_EQ(user.RefreshToken.HasValue(), row.hasToken);
        EXPECT_EQ(user.IsolateIssues.HasValue(), row.hasIsolate);
        EXPECT_EQ(user.RestoreState.HasValue(), row.hasRestore);
    }
}

TEST_F(ConfigServiceTest, LogoutWritesTheSettingsBackWithoutTheToken) {
    WriteSettings("{\"RefreshToken\":\"secret\",\"IsolateIssues\":true}");
    const auto service = ConfigService::GetInstance();
    auto& user = *service->GetUserConfiguration();
    ASSERT_EQ(user.RefreshToken.Get(), "secret");

    // What the logout handler does with the service's members.
    user.RefreshToken.Reset();
    const std::string text = Mirlec::Json::Serialize(user, true).ToUtf8();
    GSHandle handle = nullptr;
    // The size includes the string's terminating zero, which is why the file read back below ends
    // with a zero byte.
    ASSERT_EQ(BMPtrToHandle(text.c_str(), &handle, static_cast<GSSize>(text.size() + 1)), NoError);
    EXPECT_TRUE(WriteHandleToFile(*service->GetUserConfigurationLocation(), handle));
    BMKillHandle(&handle);

    std::ifstream in(SettingsFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("{\"IsolateIssues\":true}\0", 23));
    // Building a new instance from the rewritten file shows that the token was really removed on
    // disk, not just in memory.
    ConfigService::ResetForTesting();
    EXPECT_FALSE(ConfigService::GetInstance()->GetUserConfiguration()->RefreshToken.HasValue());
}

TEST_F(ConfigServiceTest, AFolderThatCannotBeMadeLeavesNoInstance) {
    // A file where the settings folder should be.
    IO::Location special;
    IO::FileSystem::GetSpecialLocation(IO::FileSystem::UserDataFolder, &special);
    std::filesystem::create_directories(special.ToStdPath());
    // A regular file at the folder's path makes creating the folder fail.
    std::ofstream(SettingsFolder()) << "x";
    // The failed construction throws and keeps no instance. Once the blocking file is gone, the
    // next call succeeds.
    EXPECT_THROW(ConfigService::GetInstance(), GS::GSException);
    std::filesystem::remove(SettingsFolder());
    EXPECT_NE(ConfigService::GetInstance(), nullptr);
}

}  // namespace
