// A publication's file names as Windows' disks compare them: names that differ in case only, over
// all of Unicode, names Windows keeps for devices, and names too long for a disk. Every file is
// written to a real folder and read back, so on a case-blind disk (under Wine) an overwritten or
// never written file shows too. A name is checked before its file is written: written under a
// device name, the file would be the device (the console waits for input).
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
        {u8"CONIN$", ".pdf", u8"_CONIN$.pdf"},
        {u8"conout$.log", ".ifc", u8"_conout$.log.ifc"},
        {u8"CONOUT$ ", ".pdf", u8"_CONOUT$.pdf"},
        {u8"COM10", ".pdf", u8"COM10.pdf"},
        {u8"CONSOLE", ".pdf", u8"CONSOLE.pdf"},
        {u8"AUXILIARY.plan", ".pdf", u8"AUXILIARY.plan.pdf"},
        {u8"CONIN$$", ".pdf", u8"CONIN$$.pdf"},
    };
    ExportFileNames names;
    std::vector<std::filesystem::path> written;
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.display));
        const std::string file =
            names.Take(GS::UniString(Utf8(c.display), CC_UTF8), c.extension).ToUtf8();
        ASSERT_EQ(file, Utf8(c.file));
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

std::size_t Utf16Units(const std::string& utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string Times(std::size_t count, const std::string& piece) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

TEST_F(ExportFileNamesTest, LongNamesAreCutToWhatADiskTakesAtACharactersEnd) {
    const std::string emoji = Utf8(u8"😀");  // two UTF-16 units
    const std::string euro = Utf8(u8"€");   // one unit, three bytes
    const struct {
        std::string display;
        const char* extension;
        std::string file;
    } cases[] = {
        {std::string(251, 'a'), ".pdf", std::string(251, 'a') + ".pdf"},  // 255 units: as it is
        {std::string(300, 'b'), ".pdf", std::string(251, 'b') + ".pdf"},
        {std::string(300, 'b'), ".pdf", std::string(247, 'b') + " (2).pdf"},
        {std::string(300, 'B'), ".ifc", std::string(251, 'B') + ".ifc"},
        {std::string(300, 'B'), ".pdf", std::string(247, 'B') + " (3).pdf"},
        // A character past U+FFFF is never split: 125 of them take 250 units, a 126th would not
        // fit in the 251 left.
        {Times(200, emoji), ".pdf", Times(125, emoji) + ".pdf"},
        {"x" + Times(200, emoji), ".pdf", "x" + Times(125, emoji) + ".pdf"},
        {Times(300, euro), ".ifc", Times(251, euro) + ".ifc"},
        // Cut after a dot or a blank, the name would lose them on Windows: they go.
        {std::string(249, 'c') + " ." + std::string(50, 'd'), ".pdf",
         std::string(249, 'c') + ".pdf"},
        // A device name's mark counts as the name's own: the name is cut after it is marked.
        {"CON." + std::string(300, 'x'), ".pdf", "_CON." + std::string(246, 'x') + ".pdf"},
        {"CON." + std::string(300, 'x'), ".pdf", "_CON." + std::string(242, 'x') + " (2).pdf"},
        // Cut to a device name, the name gets the mark too.
        {"CON" + std::string(300, ' ') + "x", ".ifc", "_CON.ifc"},
    };
    ExportFileNames names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.substr(0, 12) + "... (" + std::to_string(c.display.size()) +
                     " bytes)");
        const std::string file =
            names.Take(GS::UniString(c.display, CC_UTF8), c.extension).ToUtf8();
        ASSERT_EQ(file, c.file);
        EXPECT_LE(Utf16Units(file), ExportFileNames::MaxFileNameUnits);
        // The folder under Wine is a Linux folder, which counts a name's UTF-8 bytes: only the
        // ASCII names are written there.
        if (file.size() != Utf16Units(file)) continue;
        const auto path = folder / FromUtf8(file);
        std::ofstream out(path, std::ios::binary);
        out << file;
        out.close();
        EXPECT_TRUE(out.good());
        EXPECT_EQ(std::filesystem::file_size(path), file.size());
    }
}

}  // namespace
