// Pictures of the front window: the host saves a real TIFF (read back with libtiff) and converts
// it into a real PNG (decoded here with libpng); the pixels show what the camera sees.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/HostFolders.hpp"
#include "ACAPI/Picture.hpp"
#include "ACAPI/ProjectOperation.hpp"
#include "DG/MainFrame.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "Host/detail/Renderer.hpp"
#include "NewDisplay/NativeImage.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

using vhost::Rgb;

// An RGBA picture decoded by libpng.
struct Decoded {
    Int32 width = 0;
    Int32 height = 0;
    std::vector<UInt8> rgba;
    Rgb At(Int32 x, Int32 y) const {
        const UInt8* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

std::optional<Decoded> DecodeWithLibpng(GSConstHandle handle) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, *handle, BMGetHandleSize(handle)) == 0) {
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGBA;
    Decoded out;
    out.width = static_cast<Int32>(png.width);
    out.height = static_cast<Int32>(png.height);
    out.rgba.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    return out;
}

std::string Text(Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

class PictureTest : public vhost::testing::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(Window().SetSize(160, 120));
        // Looking along +y at the origin from 10 units away; 60 pixels per unit at distance 1.
        ASSERT_TRUE(Window().SetPerspective({0, -10, 0}, {0, 0, 0}, 90.0));
        Project().SetFrontWindow(APIWind_3DModelID);
    }

    vhost::Model& Project() { return TheHost().GetModel(); }
    vhost::Window3D& Window() { return Project().Get3DWindow(); }

    GS::Guid AddBox(const API_Box3D& box, Int32 layer = 1, Int16 story = 0) {
        vhost::ElementSpec spec;
        spec.type = API_WallID;
        spec.layer = layer;
        spec.story = story;
        spec.box = box;
        return Project().AddElement(spec);
    }

    IO::Location TiffFile(const char* name = "view.tiff") {
        API_SpecFolderID id = API_TemporaryImagesFolderID;
        IO::Location folder;
        EXPECT_EQ(ACAPI_ProjectSettings_GetSpecFolder(&id, &folder), NoError);
        return IO::Location(folder.ToStdPath() / name);
    }

    GSErrCode Save(const IO::Location& file, bool highlight = true) {
        IO::Location target = file;
        API_FileSavePars fsp{};
        fsp.fileTypeID = APIFType_TIFFFile;
        fsp.file = &target;
        API_SavePars_Picture pars{};
        pars.colorDepth = APIColorDepth_TC24;
        pars.view2D = Project().GetFrontWindow().kind != APIWind_3DModelID;
        pars.crop = true;
        pars.keepSelectionHighlight = highlight;
        return ACAPI_ProjectOperation_Save(&fsp, &pars, nullptr);
    }

    // Saves the front window, converts the TIFF into a PNG through the host and decodes it.
    Decoded Snapshot(bool highlight = true) {
        const IO::Location file = TiffFile();
        EXPECT_EQ(Save(file, highlight), NoError);
        std::ifstream in(file.ToStdPath(), std::ios::binary);
        const std::vector<char> tiff((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
        GSHandle tiffHandle = nullptr;
        EXPECT_EQ(BMPtrToHandle(tiff.data(), &tiffHandle, static_cast<GSSize>(tiff.size())),
                  NoError);
        API_PictureConversion conversion;
        conversion.sourceMimeType = GS::UniString("image/tiff");
        conversion.sourceHandle = tiffHandle;
        conversion.destinationMimeType = GS::UniString("image/png");
        EXPECT_EQ(ACAPI_Conversion_ConvertPicture(&conversion), NoError);
        BMKillHandle(&tiffHandle);
        if (conversion.destinationHandle == nullptr) return {};
        auto decoded = DecodeWithLibpng(conversion.destinationHandle);
        BMKillHandle(&conversion.destinationHandle);
        EXPECT_TRUE(decoded.has_value());
        return decoded.value_or(Decoded{});
    }

    // How many pixels of the row show something other than the background.
    static int Covered(const Decoded& picture, Int32 row) {
        int count = 0;
        for (Int32 x = 0; x < picture.width; ++x) {
            if (picture.At(x, row) != vhost::BackgroundColour) ++count;
        }
        return count;
    }
};

// The cube around the origin: its front face (y = -1) is 9 units from the eye, so it spans
// 60 / 9 = 6.7 pixels either side of the centre (80, 60).
constexpr API_Box3D Cube{-1, -1, -1, 1, 1, 1};

TEST_F(PictureTest, AnElementInFrontOfTheCameraShowsInItsColourWhereItProjects) {
    const GS::Guid cube = AddBox(Cube);
    const Decoded picture = Snapshot();
    ASSERT_EQ(picture.width, 160);
    ASSERT_EQ(picture.height, 120);
    const Rgb front = vhost::ElementShades(cube, false)[2];  // a face along y
    EXPECT_EQ(Text(picture.At(80, 60)), Text(front));
    EXPECT_EQ(Text(picture.At(85, 55)), Text(front));
    EXPECT_EQ(Text(picture.At(88, 60)), Text(vhost::BackgroundColour));  // 8 px right: outside
    EXPECT_EQ(Text(picture.At(0, 0)), Text(vhost::BackgroundColour));
    EXPECT_NEAR(Covered(picture, 60), 13, 1);

    // Moved one unit to the right (60 / 9 = 6.7 pixels): the centre column keeps it, column 88
    // now shows it.
    ASSERT_TRUE(Project().SetElementBox(cube, API_Box3D{0, -1, -1, 2, 1, 1}));
    const Decoded moved = Snapshot();
    EXPECT_EQ(Text(moved.At(88, 60)), Text(front));
    EXPECT_EQ(Text(moved.At(76, 60)), Text(vhost::BackgroundColour));
}

TEST_F(PictureTest, HiddenElementsElementsOnHiddenLayersAndElementsBehindTheEyeDoNotShow) {
    const GS::Guid cube = AddBox(Cube);
    // Blockers between the eye and the cube, each kept out of the picture its own way.
    const GS::Guid hidden = AddBox({-2, -5, -2, 2, -4, 2});
    ASSERT_TRUE(Project().SetHiddenIn3D(hidden, true));
    const GS::Guid onHiddenLayer = AddBox({-2, -7, -2, 2, -6, 2}, 4);
    Project().SetLayerShown(4, false);
    AddBox({-2, -14, -2, 2, -12, 2});  // behind the eye

    const Rgb front = vhost::ElementShades(cube, false)[2];
    EXPECT_EQ(Text(Snapshot().At(80, 60)), Text(front));

    // Shown again, the nearer blocker hides the cube (the depth buffer), whatever the order the
    // elements were made in.
    ASSERT_TRUE(Project().SetHiddenIn3D(hidden, false));
    Project().SetLayerShown(4, true);
    EXPECT_EQ(Text(Snapshot().At(80, 60)), Text(vhost::ElementShades(onHiddenLayer, false)[2]));
    Project().SetLayerShown(4, false);
    EXPECT_EQ(Text(Snapshot().At(80, 60)), Text(vhost::ElementShades(hidden, false)[2]));
}

TEST_F(PictureTest, AnElementAroundTheEyeShowsItsInsideBeyondTheEye) {
    // The eye at (0, -10, 0) stands inside this box: the faces around it are cut at the eye's
    // near limit, and the far face (y = 5, 15 units ahead) fills the centre.
    const GS::Guid room = AddBox({-20, -15, -20, 20, 5, 20});
    const GS::Guid cube = AddBox(Cube);
    const Decoded picture = Snapshot();
    EXPECT_EQ(Text(picture.At(80, 60)), Text(vhost::ElementShades(cube, false)[2]));
    EXPECT_EQ(Text(picture.At(80, 20)), Text(vhost::ElementShades(room, false)[2]));
    EXPECT_EQ(Covered(picture, 0), 160);  // no background anywhere
}

TEST_F(PictureTest, ThePartBeyondACuttingPlaneIsLeftOut) {
    // A wide slab; its front face spans x from -3 to 3 at 9 units: pixels 60 to 100.
    const GS::Guid slab = AddBox({-3, -1, -1, 3, 1, 1});
    const Rgb front = vhost::ElementShades(slab, false)[2];
    const Int32 left = 70;   // x = -1.5
    const Int32 right = 90;  // x = +1.5

    Window().SetCutPlanes(true, {{1, 0, 0, 0}});  // x > 0 is cut away
    Decoded picture = Snapshot();
    EXPECT_EQ(Text(picture.At(left, 60)), Text(front));
    // At x = +1.5 the front face is gone, and so is everything behind it there (the back face
    // lies beyond the plane too; cut faces are not drawn): the background shows.
    EXPECT_EQ(Text(picture.At(right, 60)), Text(vhost::BackgroundColour));

    Window().SetCutPlanes(true, {{-1, 0, 0, 0}});  // the other side: x < 0 is cut away
    picture = Snapshot();
    EXPECT_EQ(Text(picture.At(left, 60)), Text(vhost::BackgroundColour));
    EXPECT_EQ(Text(picture.At(right, 60)), Text(front));

    Window().SetCutPlanes(false, {{1, 0, 0, 0}});  // defined but off: all of it
    picture = Snapshot();
    EXPECT_EQ(Text(picture.At(left, 60)), Text(front));
    EXPECT_EQ(Text(picture.At(right, 60)), Text(front));

    // A plane through the slab's depth: y < 0 cut away removes the front face; the inside of the
    // far half shows its back face from within.
    Window().SetCutPlanes(true, {{0, -1, 0, 0}});
    picture = Snapshot();
    EXPECT_EQ(Text(picture.At(left, 60)), Text(front));  // the back face has the same shade
}

TEST_F(PictureTest, PerspectiveShrinksWithDistanceParallelDoesNot) {
    AddBox(Cube);
    // Perspective: 2 units at 9 units away, 60 px at distance 1: 13 pixels.
    EXPECT_NEAR(Covered(Snapshot(), 60), 13, 1);
    ASSERT_TRUE(Window().SetPerspective({0, -20, 0}, {0, 0, 0}, 90.0));
    EXPECT_NEAR(Covered(Snapshot(), 60), 6, 1);  // 120 / 19

    // Parallel, 12 units over 120 pixels: 20 pixels, at any distance.
    ASSERT_TRUE(Window().SetParallel({0, -10, 0}, {0, 1, 0}, {0, 0, 1}, 12.0));
    EXPECT_EQ(Covered(Snapshot(), 60), 20);
    ASSERT_TRUE(Window().SetParallel({0, -30, 0}, {0, 1, 0}, {0, 0, 1}, 12.0));
    EXPECT_EQ(Covered(Snapshot(), 60), 20);
    // Looking straight down in parallel: the top face (full colour) at the centre.
    const GS::Guid top = AddBox({5, 5, 0, 6, 6, 4});
    ASSERT_TRUE(Window().SetParallel({5.5, 5.5, 0}, {0, 0, -1}, {0, 1, 0}, 12.0));
    EXPECT_EQ(Text(Snapshot().At(80, 60)), Text(vhost::ElementShades(top, false)[0]));
}

TEST_F(PictureTest, SelectedElementsAreHighlightedWhenAsked) {
    const GS::Guid cube = AddBox(Cube);
    Project().AddToSelection({cube});
    EXPECT_EQ(Text(Snapshot(true).At(80, 60)), Text(vhost::ElementShades(cube, true)[2]));
    EXPECT_EQ(Text(Snapshot(false).At(80, 60)), Text(vhost::ElementShades(cube, false)[2]));
    EXPECT_NE(vhost::ElementShades(cube, true)[2], vhost::ElementShades(cube, false)[2]);
}

TEST_F(PictureTest, TheSavedFileIsARealTiffAtTheWindowSize) {
    const GS::Guid cube = AddBox(Cube);
    ASSERT_TRUE(Window().SetSize(90, 70));
    const IO::Location file = TiffFile("check.tiff");
    ASSERT_EQ(Save(file), NoError);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Save).back(),
              "picture " + file.ToStdPath().string() + " 90x70 view2D off");

    TIFF* tiff = TIFFOpen(file.ToStdPath().c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 0;
    uint16_t bits = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    EXPECT_EQ(width, 90u);
    EXPECT_EQ(height, 70u);
    EXPECT_EQ(samples, 3);
    EXPECT_EQ(bits, 8);
    std::vector<uint32_t> raster(width * height);
    ASSERT_EQ(TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0),
              1);
    TIFFClose(tiff);
    const uint32_t centre = raster[35 * width + 45];
    const Rgb front = vhost::ElementShades(cube, false)[2];
    EXPECT_EQ(Text({static_cast<UInt8>(TIFFGetR(centre)), static_cast<UInt8>(TIFFGetG(centre)),
                    static_cast<UInt8>(TIFFGetB(centre))}),
              Text(front));
}

TEST_F(PictureTest, ThePlanIsDrawnFromAboveOverItsZoomBox) {
    DG::GetApplication().GetMainFrame().SetWorkAreaRect(DG::Rect(0, 0, 200, 100));
    Project().SetFrontWindow(APIWind_FloorPlanID);
    // 10 pixels per unit; view (0, 0) at pixel (100, 50).
    ASSERT_TRUE(Project().GetPlanWindow().SetZoomBox({-10, -5, 10, 5}));
    const GS::Guid here = AddBox({0, 0, 0, 2, 1, 3});
    const GS::Guid upstairs = AddBox({-4, -4, 3, -2, -2, 6}, 1, 1);
    const Decoded plan = Snapshot();
    ASSERT_EQ(plan.width, 200);
    ASSERT_EQ(plan.height, 100);
    EXPECT_EQ(Text(plan.At(110, 45)), Text(vhost::ElementShades(here, false)[0]));  // (1, 0.5)
    EXPECT_EQ(Text(plan.At(70, 80)), Text(vhost::BackgroundColour));                // another story
    ASSERT_TRUE(Project().GetSettings().SetStories(
        {{0, 0, GS::UniString("Ground")}, {1, 3, GS::UniString("First")}}));
    ASSERT_TRUE(Project().GetSettings().SetActiveStory(1));
    EXPECT_EQ(Text(Snapshot().At(70, 80)), Text(vhost::ElementShades(upstairs, false)[0]));

    // Turned a quarter turn: model (1, 0.5) shows at view (-0.5, 1): pixel (95, 40).
    Project().GetPlanWindow().SetAngle(std::numbers::pi / 2);
    ASSERT_TRUE(Project().GetSettings().SetActiveStory(0));
    EXPECT_EQ(Text(Snapshot().At(95, 40)), Text(vhost::ElementShades(here, false)[0]));
}

TEST_F(PictureTest, RefusedSavesAndConversions) {
    AddBox(Cube);
    IO::Location file = TiffFile();
    API_FileSavePars fsp{};
    fsp.fileTypeID = APIFType_TIFFFile;
    fsp.file = &file;
    API_SavePars_Picture pars{};
    pars.view2D = true;  // the 3D window is in front
    EXPECT_EQ(ACAPI_ProjectOperation_Save(&fsp, &pars, nullptr), APIERR_BADPARS);
    pars.view2D = false;
    pars.colorDepth = APIColorDepth_BW;
    EXPECT_EQ(ACAPI_ProjectOperation_Save(&fsp, &pars, nullptr), APIERR_NOTSUPPORTED);
    EXPECT_EQ(ACAPI_ProjectOperation_Save(&fsp, nullptr, nullptr), APIERR_BADPARS);
    pars.colorDepth = APIColorDepth_TC24;
    IO::Location nowhere(file.ToStdPath().parent_path() / "missing" / "x.tiff");
    fsp.file = &nowhere;
    EXPECT_EQ(ACAPI_ProjectOperation_Save(&fsp, &pars, nullptr), IO::LocationNotFound);
    fsp.file = &file;
    vhost::InjectFailure("ACAPI_ProjectOperation_Save", APIERR_GENERAL);
    EXPECT_EQ(ACAPI_ProjectOperation_Save(&fsp, &pars, nullptr), APIERR_GENERAL);
    EXPECT_FALSE(std::filesystem::exists(file.ToStdPath()));

    // Conversions: bytes that are no TIFF, an unknown pair of types, an injected failure.
    const char notTiff[] = "not a picture";
    GSHandle handle = nullptr;
    ASSERT_EQ(BMPtrToHandle(notTiff, &handle, sizeof notTiff), NoError);
    API_PictureConversion conversion;
    conversion.sourceMimeType = GS::UniString("image/tiff");
    conversion.sourceHandle = handle;
    conversion.destinationMimeType = GS::UniString("image/png");
    EXPECT_EQ(ACAPI_Conversion_ConvertPicture(&conversion), APIERR_BADPARS);
    conversion.destinationMimeType = GS::UniString("image/gif");
    EXPECT_EQ(ACAPI_Conversion_ConvertPicture(&conversion), APIERR_NOTSUPPORTED);
    conversion.destinationMimeType = GS::UniString("image/png");
    vhost::InjectFailure("ACAPI_Conversion_ConvertPicture", APIERR_GENERAL);
    EXPECT_EQ(ACAPI_Conversion_ConvertPicture(&conversion), APIERR_GENERAL);
    EXPECT_EQ(conversion.destinationHandle, nullptr);
    BMKillHandle(&handle);
}

TEST_F(PictureTest, NativeImageDecodesThePng) {
    AddBox(Cube);
    const IO::Location file = TiffFile();
    ASSERT_EQ(Save(file), NoError);
    std::ifstream in(file.ToStdPath(), std::ios::binary);
    const std::vector<char> tiff((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    GSHandle tiffHandle = nullptr;
    ASSERT_EQ(BMPtrToHandle(tiff.data(), &tiffHandle, static_cast<GSSize>(tiff.size())), NoError);
    API_PictureConversion conversion;
    conversion.sourceMimeType = GS::UniString("image/tiff");
    conversion.sourceHandle = tiffHandle;
    conversion.destinationMimeType = GS::UniString("image/png");
    ASSERT_EQ(ACAPI_Conversion_ConvertPicture(&conversion), NoError);
    const NewDisplay::NativeImage image(
        *conversion.destinationHandle,
        static_cast<USize>(BMGetHandleSize(conversion.destinationHandle)),
        NewDisplay::NativeImage::PNG);
    EXPECT_EQ(image.GetWidth(), 160u);
    EXPECT_EQ(image.GetHeight(), 120u);
    EXPECT_TRUE(NewDisplay::NativeImage("junk", 4, NewDisplay::NativeImage::PNG).IsEmpty());
    BMKillHandle(&tiffHandle);
    BMKillHandle(&conversion.destinationHandle);
}

}  // namespace
