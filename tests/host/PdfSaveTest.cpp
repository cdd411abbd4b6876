/*
 * Tests saving the front layout as a PDF through ACAPI_ProjectOperation_Save, and the PDF writer
 * on its own. The fixture adds layouts and drawings to the host model, opens a layout as the front
 * window and saves it to a file. Each saved file is checked three ways: the external qpdf tool
 * must accept it, its raw bytes must hold the expected page size, text and rectangle operators,
 * and the Save channel must record the layout and its drawing count. A separate test feeds many
 * frames straight to WritePdf.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/ProjectOperation.hpp"
#include "ChildProcess.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/LayoutBook.hpp"
#include "Host/detail/Model.hpp"
#include "Host/detail/PdfWriter.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

using ::testing::HasSubstr;

// Binary mode keeps the bytes exactly as written, so the substring checks see the PDF as stored.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PdfSaveTest : public vhost::testing::HostTest {
protected:
    vhost::Model& Model() { return TheHost().GetModel(); }

    // Saves with default PDF parameters. The result depends on which window is in front, so
    // callers open a layout first when they expect success.
    GSErrCode SavePdf(const std::filesystem::path& path) {
        IO::Location file(path);
        API_FileSavePars fsp{};
        fsp.fileTypeID = APIFType_PdfFile;
        fsp.file = &file;
        API_SavePars_Pdf pars{};
        return ACAPI_ProjectOperation_Save(&fsp, &pars, nullptr);
    }

    // qpdf's verdict and what it says about the page.
    static void ExpectQpdfAccepts(const std::filesystem::path& path) {
        const vhost::testing::ChildResult check =
            vhost::testing::RunChild({"qpdf", "--check", path.string()}, std::chrono::seconds(30));
        EXPECT_EQ(check.exitCode, 0) << check.out;
        EXPECT_THAT(check.out, HasSubstr("No syntax or stream encoding errors"));
    }
};

TEST_F(PdfSaveTest, TheLayoutBecomesOnePageOfItsPaperWithItsDrawingsFramedAndNamed) {
    // Paper sizes are in millimetres. 297 x 210 gives a MediaBox of 841.89 x 595.28 points, since
    // 297 / 25.4 x 72 = 841.89.
    const GS::Guid layout = vhost::AddLayout(
        Model(),
        {.name = "Ground Floor", .uiId = "A-01", .paperWidth = 297.0, .paperHeight = 210.0});
    const GS::Guid other = vhost::AddLayout(Model(), {.name = "Other"});
    // Drawing positions are in metres on the paper: 0.08 is 80 mm.
    vhost::AddDrawing(Model(), layout, {.name = "Section A", .pos = {0.08, 0.1}});
    // A name that would end the PDF string early, and one beyond ASCII.
    vhost::AddDrawing(Model(), layout,
                      {.name = "North (main) \\ \xc3\xa9l\xc3\xa9vation", .pos = {0.2, 0.1}});
    // A drawing on another layout must not appear on this layout's page.
    vhost::AddDrawing(Model(), other, {.name = "Not here"});
    // The save acts on the front window, so the layout is opened first.
    ASSERT_TRUE(Model().OpenView(layout));

    const std::filesystem::path path = Root() / "A-01 Ground Floor.pdf";
    ASSERT_EQ(SavePdf(path), NoError);
    ExpectQpdfAccepts(path);

    const vhost::testing::ChildResult pages = vhost::testing::RunChild(
        {"qpdf", "--show-npages", path.string()}, std::chrono::seconds(30));
    EXPECT_EQ(pages.out, "1\n");
    const std::string pdf = ReadAll(path);
    EXPECT_THAT(pdf, HasSubstr("/MediaBox [0 0 841.89 595.28]"));  // 297 x 210 mm in points
    EXPECT_THAT(pdf, HasSubstr("(Section A) Tj"));
    // In the PDF literal string, parentheses and the backslash get a backslash before them, and
    // each byte beyond ASCII becomes a three-digit octal escape.
    EXPECT_THAT(pdf, HasSubstr("(North \\(main\\) \\\\ \\303\\251l\\303\\251vation) Tj"));
    EXPECT_THAT(pdf, ::testing::Not(HasSubstr("Not here")));
    // Two frames: the first centred at (80 mm, 100 mm), 100 x 70 mm.
    EXPECT_THAT(pdf, HasSubstr("85.04 184.25 283.46 198.43 re S"));
    EXPECT_THAT(vhost::Recorded(vhost::channel::Save),
                ::testing::ElementsAre(HasSubstr("layout \"A-01 Ground Floor\" drawings 2")));
}

TEST_F(PdfSaveTest, OnlyALayoutWindowSavesAndFailuresWriteNothing) {
    const GS::Guid layout = vhost::AddLayout(Model(), {.name = "Empty"});
    const std::filesystem::path path = Root() / "sheet.pdf";
    EXPECT_EQ(SavePdf(path), APIERR_BADWINDOW);  // the floor plan is in front
    // A refused save creates no file.
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(Model().OpenView(layout));
    EXPECT_EQ(SavePdf(Root() / "no-such-folder" / "sheet.pdf"), IO::LocationNotFound);
    // The save of one file type can fail alone; the general name fails every type.
    vhost::InjectFailure("ACAPI_ProjectOperation_Save:pdf", APIERR_GENERAL);
    EXPECT_EQ(SavePdf(path), APIERR_GENERAL);
    EXPECT_FALSE(std::filesystem::exists(path));
    vhost::InjectFailure("ACAPI_ProjectOperation_Save:ifc", APIERR_GENERAL);
    ASSERT_EQ(SavePdf(path), NoError);  // a layout without drawings: an empty page
    ExpectQpdfAccepts(path);
    // A layout given no paper size gets a page of 1190.55 x 841.89 points, which is 420 x 297 mm.
    EXPECT_THAT(ReadAll(path), HasSubstr("/MediaBox [0 0 1190.55 841.89]"));
    vhost::InjectFailure("ACAPI_ProjectOperation_Save", APIERR_MEMFULL);
    EXPECT_EQ(SavePdf(path), APIERR_MEMFULL);
}

// Labels with a closing parenthesis, a newline and a control byte, repeated over two hundred
// frames, exercise string escaping in a larger file. The title's unbalanced parenthesis must be
// escaped too.
TEST(PdfWriterTest, ManyFramesGiveAFileQpdfAccepts) {
    std::vector<vhost::PdfFrame> frames;
    for (int i = 0; i < 200; ++i) {
        frames.push_back({.x = 10.0 + i,
                          .y = 20.0,
                          .width = 50.0,
                          .height = 30.0,
                          .label = "frame " + std::to_string(i) + ")\n\x01"});
    }
    // A generated GUID keeps the file name unique in the shared temporary folder.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("vessik-pdf-" + GS::Guid::Generate().ToUniString().ToUtf8() + ".pdf");
    std::ofstream(path, std::ios::binary) << vhost::WritePdf(595.28, 841.89, frames, "(title");
    const vhost::testing::ChildResult check =
        vhost::testing::RunChild({"qpdf", "--check", path.string()}, std::chrono::seconds(30));
    EXPECT_EQ(check.exitCode, 0) << check.out;
    // EXPECT rather than ASSERT keeps this cleanup reachable when the check fails.
    std::filesystem::remove(path);
}

}  // namespace
