// What a snapshot shows: the PNG of a capture, decoded with libpng, has every shown element in
// its colour where it projects, and nothing of a hidden element, an element on a hidden layer or
// the part of an element in a cut-away half-space.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DG/MainFrame.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/Renderer.hpp"
#include "KR_DTO/Snapshot.hpp"
#include "KR_DTO/SnapshotHolder.hpp"
#include "PngPicture.hpp"
#include "Snapshot/SnapshotExport.hpp"
#include "ViewpointTestSupport.hpp"

namespace vessik::viewpointstest {
namespace {

using KR_DTO::Viewpoints::Snapshot;
using KR_DTO::Viewpoints::SnapshotHolder;

std::string Describe(const vhost::Rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

class SnapshotPictureTest : public ViewpointHostTest {
protected:
    void SetUp() override {
        ViewpointHostTest::SetUp();
        // The image folder the snapshots use is this test's own.
        ASSERT_EQ(SnapshotExport::GetTempImageFolder(), SnapshotExport::MakeTempImageFolder());
    }

    GS::Guid AddBox(const API_Box3D& box, Int32 layer = 1, bool hiddenIn3D = false) {
        vhost::ElementSpec spec;
        spec.type = API_WallID;
        spec.layer = layer;
        spec.hiddenIn3D = hiddenIn3D;
        spec.box = box;
        return Project().AddElement(spec);
    }

    // The snapshot of the front window, decoded from the PNG the capture holds.
    Picture Capture() {
        SnapshotHolder holder;
        Snapshot snapshot;
        Snapshot::Capture(holder, snapshot);
        EXPECT_NE(holder.png, nullptr);
        if (holder.png == nullptr) return {};
        const auto picture = DecodePng(
            std::string(*holder.png, static_cast<std::size_t>(BMGetHandleSize(holder.png))));
        EXPECT_TRUE(picture.has_value());
        return picture.value_or(Picture{});
    }

    static vhost::Rgb TopColour(const GS::Guid& element, bool highlighted = false) {
        return vhost::ElementShades(element, highlighted)[0];
    }
};

TEST_F(SnapshotPictureTest, TheParallel3DViewShowsWhatTheCameraSees) {
    Project().SetFrontWindow(APIWind_3DModelID);
    auto& window = Project().Get3DWindow();
    ASSERT_TRUE(window.SetSize(200, 200));
    // From above, 20 units tall: model (x, y) shows at pixel (100 + 10x, 100 - 10y).
    ASSERT_TRUE(window.SetParallel({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 20));
    const GS::Guid shown = AddBox({-8, 2, 0, -4, 6, 1});
    AddBox({4, 2, 0, 8, 6, 1}, 1, true);  // hidden in 3D
    AddBox({-8, -6, 0, -4, -2, 1}, 2);    // on a hidden layer
    Project().SetLayerShown(2, false);
    const GS::Guid halved = AddBox({2, -8, 0, 8, -4, 1});
    window.SetCutPlanes(true, {{1, 0, 0, -5}});  // x > 5 cut away

    const Picture picture = Capture();
    ASSERT_EQ(picture.width, 200u);
    ASSERT_EQ(picture.height, 200u);
    const struct {
        const char* what;
        png_uint_32 x, y;
        vhost::Rgb colour;
    } samples[] = {
        {"shown element", 40, 60, TopColour(shown)},
        {"hidden element", 160, 60, vhost::BackgroundColour},
        {"element on a hidden layer", 40, 140, vhost::BackgroundColour},
        {"element before the cutting plane", 135, 160, TopColour(halved)},
        {"element beyond the cutting plane", 170, 160, vhost::BackgroundColour},
        {"empty corner", 5, 5, vhost::BackgroundColour},
    };
    for (const auto& s : samples) {
        EXPECT_EQ(picture.At(s.x, s.y), s.colour)
            << s.what << ": " << Describe(picture.At(s.x, s.y)) << " instead of "
            << Describe(s.colour);
    }
}

TEST_F(SnapshotPictureTest, TheSelectionIsDrawnHighlighted) {
    Project().SetFrontWindow(APIWind_3DModelID);
    auto& window = Project().Get3DWindow();
    ASSERT_TRUE(window.SetSize(200, 200));
    ASSERT_TRUE(window.SetParallel({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 20));
    const GS::Guid selected = AddBox({-8, 2, 0, -4, 6, 1});
    const GS::Guid other = AddBox({4, 2, 0, 8, 6, 1});
    Project().AddToSelection({selected});

    const Picture picture = Capture();
    EXPECT_EQ(picture.At(40, 60), TopColour(selected, true));
    EXPECT_NE(picture.At(40, 60), TopColour(selected, false));
    EXPECT_EQ(picture.At(160, 60), TopColour(other));
}

TEST_F(SnapshotPictureTest, APerspectiveLooksAtItsTarget) {
    Project().SetFrontWindow(APIWind_3DModelID);
    auto& window = Project().Get3DWindow();
    ASSERT_TRUE(window.SetSize(160, 120));
    const GS::Guid target = AddBox({-1, -1, 0, 1, 1, 1});
    const GS::Guid aside = AddBox({30, 30, 0, 32, 32, 1});
    ASSERT_TRUE(window.SetPerspective({0, 0, 20}, {0, 0, 0}, 30));

    Picture picture = Capture();
    ASSERT_EQ(picture.width, 160u);
    ASSERT_EQ(picture.height, 120u);
    EXPECT_EQ(picture.At(80, 60), TopColour(target));

    // Turned towards the other element, the camera sees it in the middle instead.
    ASSERT_TRUE(window.SetPerspective({31, 31, 20}, {31, 31, 0}, 30));
    picture = Capture();
    EXPECT_EQ(picture.At(80, 60), TopColour(aside));
}

TEST_F(SnapshotPictureTest, TheFloorPlanShowsTheActiveStoryOverItsZoomBox) {
    Project().SetFrontWindow(APIWind_FloorPlanID);
    DG::GetApplication().GetMainFrame().SetScaleFactor(1.0);
    DG::GetApplication().GetMainFrame().SetWorkAreaRect(DG::Rect(0, 0, 200, 100));
    // 0.1 units per pixel: model (x, y) shows at pixel (10x, 10 (10 - y)).
    ASSERT_TRUE(Project().GetPlanWindow().SetZoomBox({0, 0, 20, 10}));
    const GS::Guid element = AddBox({2, 2, 0, 6, 6, 3});

    const Picture picture = Capture();
    ASSERT_EQ(picture.width, 200u);
    ASSERT_EQ(picture.height, 100u);
    EXPECT_EQ(picture.At(40, 60), TopColour(element));
    EXPECT_EQ(picture.At(150, 20), vhost::BackgroundColour);
}

}  // namespace
}  // namespace vessik::viewpointstest
