// The company's certificate authority file as the TLS context looks at it from outside the TLS
// library: what marks a renewed file, and why a file cannot be loaded. Builds for Windows too
// (GoogleTest and a product header only): under Wine the paths go through Windows' own calls,
// where a narrow path would be read in the system code page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "Https/CaFile.hpp"
#ifdef _WIN32
#include <windows.h>
#else
#include "GSRoot/GSException.hpp"
#include "Https/TlsContext.hpp"
#endif

namespace {

using mirlec::network::CaFileLoadFailure;
using mirlec::network::CaFileStamp;

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class CaFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // A user's folder with a name beyond ASCII, as "C:\Users\Jürgen\...".
        folder = std::filesystem::temp_directory_path() /
                 ("vessik-ca-file-" + std::to_string(random()) + std::to_string(random())) /
                 std::u8string(u8"J\u00fcrgen \u0141\u00f3d\u017a");
        ASSERT_TRUE(std::filesystem::create_directories(folder));
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder.parent_path(), ignored);
    }

    std::string Write(const std::string& name, const std::string& content) {
        const auto file = folder / name;
        std::ofstream(file, std::ios::binary) << content;
        return Utf8(file);
    }

    std::filesystem::path folder;
};

TEST_F(CaFileTest, ARenewedFileUnderANonAsciiPathChangesTheStamp) {
    const std::string file = Write("company-ca.pem", "first authority\n");
    const std::string missing = CaFileStamp(Utf8(folder / "missing.pem"));
    const std::string first = CaFileStamp(file);
    EXPECT_NE(first, missing);
    EXPECT_EQ(CaFileStamp(file), first);
    Write("company-ca.pem", "the renewed authority, longer\n");
    EXPECT_NE(CaFileStamp(file), first);
    std::filesystem::remove(folder / "company-ca.pem");
    EXPECT_EQ(CaFileStamp(file), missing);
}

TEST_F(CaFileTest, ARenewalOfTheSameSizeWithinTheSameSecondChangesTheStamp) {
    // Windows' write times may come in whole seconds: the second write is given the first's time.
    const std::string file = Write("company-ca.pem", "first authority\n");
    const auto written = std::filesystem::last_write_time(folder / "company-ca.pem");
    const std::string first = CaFileStamp(file);
    Write("company-ca.pem", "other authority\n");
    std::filesystem::last_write_time(folder / "company-ca.pem", written);
    EXPECT_NE(CaFileStamp(file), first);
}

TEST_F(CaFileTest, TheReportSaysWhyTheFileCannotBeLoaded) {
    const std::string prefix = "cannot load the certificate authority file ";
    std::filesystem::create_directory(folder / "folder.pem");
    struct Row {
        std::string file;
        const char* why;
    };
    const Row rows[] = {
        {Utf8(folder / "missing.pem"), "it does not exist"},
        {Utf8(folder / "folder.pem"), "it cannot be read"},
        {Write("empty.pem", ""), "it is empty"},
        {Write("notes.txt", "Not a certificate, only some notes.\n"),
         "it is not a PEM certificate"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(CaFileLoadFailure(row.file), prefix + row.file + ": " + row.why);
    }
}

#ifndef _WIN32
// The TLS context gives that report when the TLS library refuses the file.
TEST_F(CaFileTest, TheTlsContextReportsWhyItCannotLoadTheFile) {
    std::filesystem::create_directory(folder / "folder.pem");
    for (const std::string& file :
         {Utf8(folder / "missing.pem"), Utf8(folder / "folder.pem"), Write("empty.pem", ""),
          Write("notes.txt", "Not a certificate, only some notes.\n")}) {
        SCOPED_TRACE(file);
        try {
            mirlec::network::SharedTlsContext(file);
            ADD_FAILURE() << "loaded";
        } catch (const GS::GSException& e) {
            EXPECT_EQ(e.GetMessage().ToUtf8(), CaFileLoadFailure(file));
        }
    }
    mirlec::network::ReleaseTlsState();
}
#endif

#ifdef _WIN32
// Another program holding the file without sharing it: Windows refuses to open it (Wine models
// sharing modes).
TEST_F(CaFileTest, AFileAnotherProgramHoldsCannotBeRead) {
    const std::string file = Write("held.pem", "an authority\n");
    const HANDLE held = CreateFileW((folder / "held.pem").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CaFileLoadFailure(file),
              "cannot load the certificate authority file " + file + ": it cannot be read");
    CloseHandle(held);
}
#endif

}  // namespace
