// A publication's file names as Windows' disks compare them: names that differ in case only, over
// all of Unicode, and names Windows keeps for devices. Every file is written to a real folder and
// read back, so on a case-blind disk (under Wine) an overwritten or never written file shows too.
// Portable: GoogleTest, the product and the stand-in's text type only.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Exporter/ExportFiles.hpp"

namespace {

using mirlec::publishing::ExportFileNames;

std::string Utf8(const char8_t* text) {
    const std::u8string_view view(text);
    return std::string(view.begin(), view.end());
}

std::filesystem::path FromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

class ExportFileNamesTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() /
                 ("vessik-export-names-" + std::to_string(random()) + std::to_string(random()));
        ASSERT_TRUE(std::filesystem::create_directory(folder));
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
};

TEST_F(ExportFileNamesTest, NamesDifferingInCaseAndDeviceNamesEachGetAFileOfTheirOwn) {
    const struct {
        const char8_t* display;
        const char* extension;
        const char8_t* file;
    } cases[] = {
        {u8"Übersicht", ".pdf", u8"Übersicht.pdf"},
        {u8"übersicht", ".pdf", u8"übersicht (2).pdf"},
        {u8"ÜBERSICHT", ".pdf", u8"ÜBERSICHT (3).pdf"},
        {u8"Дом", ".pdf", u8"Дом.pdf"},
        {u8"ДОМ", ".pdf", u8"ДОМ (2).pdf"},
        // The final sigma is a sigma.
        {u8"Σίσυφος", ".ifc", u8"Σίσυφος.ifc"},
        {u8"ΣΊΣΥΦΟΣ", ".ifc", u8"ΣΊΣΥΦΟΣ (2).ifc"},
        // One code point for one: "ß" is not "SS".
        {u8"Straße", ".pdf", u8"Straße.pdf"},
        {u8"STRASSE", ".pdf", u8"STRASSE.pdf"},
        {u8"aux", ".pdf", u8"_aux.pdf"},
        {u8"_aux", ".pdf", u8"_aux (2).pdf"},
        {u8"NUL.backup", ".pdf", u8"_NUL.backup.pdf"},
        {u8"CON", ".pdf", u8"_CON.pdf"},
        {u8"Prn", ".ifc", u8"_Prn.ifc"},
        {u8"com1", ".pdf", u8"_com1.pdf"},
        {u8"LPT9 ", ".pdf", u8"_LPT9.pdf"},
        {u8"Lpt1 .draft", ".pdf", u8"_Lpt1 .draft.pdf"},
        {u8"aux.", ".ifc", u8"_aux.ifc"},
        {u8"COM¹", ".pdf", u8"_COM¹.pdf"},
        {u8"COM10", ".pdf", u8"COM10.pdf"},
        {u8"CONSOLE", ".pdf", u8"CONSOLE.pdf"},
        {u8"AUXILIARY.plan", ".pdf", u8"AUXILIARY.plan.pdf"},
    };
    ExportFileNames names;
    std::vector<std::filesystem::path> written;
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.display));
        const std::string file =
            names.Take(GS::UniString(Utf8(c.display), CC_UTF8), c.extension).ToUtf8();
        EXPECT_EQ(file, Utf8(c.file));
        const auto path = folder / FromUtf8(file);
        std::ofstream out(path, std::ios::binary);
        out << "content of " << written.size();
        out.close();
        EXPECT_TRUE(out.good());
        written.push_back(path);
    }

    // Every file is there, a file of its own, holding what was written to it.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(Utf8(cases[i].display));
        std::ifstream in(written[i], std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(content, "content of " + std::to_string(i));
    }
}

}  // namespace
