// The pixel check of the restore: a view is captured with its snapshot, the camera moves and the
// cutting planes change, the viewpoint is restored, and the second snapshot (PNG decoded by
// libpng) shows the same pixels as the first.
//
// Tolerance: a view whose field of view is a whole degree comes back pixel for pixel. Any other
// comes back at the nearest whole degree (at most half a degree off, which changes the picture's
// scale by well under 1 %); its picture may then differ only on pixels next to an edge of the
// first picture (a pixel of another colour among its eight neighbours).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Capture/ViewpointService.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/Renderer.hpp"
#include "Json/Serialization.hpp"
#include "KR_DTO/Snapshot.hpp"
#include "KR_DTO/SnapshotHolder.hpp"
#include "PngPicture.hpp"
#include "Snapshot/SnapshotExport.hpp"
#include "ViewpointTestSupport.hpp"

namespace vessik::viewpointstest {
namespace {

using KR_DTO::Viewpoints::Snapshot;
using KR_DTO::Viewpoints::SnapshotHolder;
using pellaro::models::Viewpoint;

struct Difference {
    std::size_t pixels = 0;         // pixels of another colour
    std::size_t awayFromEdges = 0;  // of those, pixels with no edge of the first picture nearby
};

Difference Compare(const Picture& first, const Picture& second) {
    Difference difference;
    for (png_uint_32 y = 0; y < first.height; ++y) {
        for (png_uint_32 x = 0; x < first.width; ++x) {
            if (second.At(x, y) == first.At(x, y)) continue;
            ++difference.pixels;
            bool nearEdge = false;
            for (int dy = -1; dy <= 1 && !nearEdge; ++dy) {
                for (int dx = -1; dx <= 1 && !nearEdge; ++dx) {
                    const auto nx = static_cast<png_uint_32>(static_cast<int>(x) + dx);
                    const auto ny = static_cast<png_uint_32>(static_cast<int>(y) + dy);
                    if (nx < first.width && ny < first.height &&
                        !(first.At(nx, ny) == first.At(x, y)))
                        nearEdge = true;
                }
            }
            if (!nearEdge) ++difference.awayFromEdges;
        }
    }
    return difference;
}

class RestorePictureTest : public ViewpointHostTest {
protected:
    void SetUp() override {
        ViewpointHostTest::SetUp();
        // The image folder the snapshots use is this test's own.
        ASSERT_EQ(SnapshotExport::GetTempImageFolder(), SnapshotExport::MakeTempImageFolder());
        Project().SetFrontWindow(APIWind_3DModelID);
        UseGeoLocation(0.4, {3, -2, 1});
        ASSERT_TRUE(Window().SetSize(200, 150));
        // A small town of boxes around the origin, some tall enough to be cut, on a ground that
        // touches none of them (faces in one plane would leave the picture to depth ties).
        for (const API_Box3D& box :
             {API_Box3D{-8, -8, 0, -3, -3, 6}, API_Box3D{2, -7, 0, 7, -2, 3},
              API_Box3D{-7, 2, 0, -2, 8, 9}, API_Box3D{3, 3, 0, 8, 8, 4},
              API_Box3D{-1, -1, 0, 1, 1, 12}, API_Box3D{-12, -12, -1, 12, 12, -0.1}}) {
            vhost::ElementSpec spec;
            spec.type = API_WallID;
            spec.box = box;
            Project().AddElement(spec);
        }
    }

    vhost::Window3D& Window() { return Project().Get3DWindow(); }

    Picture Snap() {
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

    // The viewpoint as the service keeps it (see ViewpointRestoreTest).
    Viewpoint CaptureAsService() {
        std::string json =
            Mirlec::Json::Serialize(*ViewpointService::CaptureViewpoint(), true).ToUtf8();
        const std::string from = "\"ViewpointViewState\":";
        if (const auto at = json.find(from); at != std::string::npos)
            json.replace(at, from.size(), "\"ViewState\":");
        return Mirlec::Json::Deserialize<Viewpoint>(json.c_str());
    }

    // Captures the view and its picture, moves away, restores: the pictures before and after.
    std::pair<Picture, Picture> RoundTrip() {
        const Picture before = Snap();
        const Viewpoint viewpoint = CaptureAsService();

        EXPECT_TRUE(Window().SetPerspective({30, -40, 25}, {0, 0, 2}, 40, -15));
        Window().SetCutPlanes(true, {{0, 1, 0, -1}});
        const Picture moved = Snap();
        EXPECT_GT(Compare(before, moved).pixels, before.width * before.height / 10)
            << "moving away must change the picture";

        EXPECT_TRUE(ViewpointService::ApplyViewpoint(viewpoint));
        return {before, Snap()};
    }
};

TEST_F(RestorePictureTest, AWholeDegreePerspectiveComesBackPixelForPixel) {
    for (const double roll : {0.0, 25.0, -30.0}) {
        SCOPED_TRACE(roll);
        ASSERT_TRUE(Window().SetPerspective({-20, -25, 15}, {0, 0, 2}, 60, roll));
        Window().SetCutPlanes(true, {{0, 0, 1, -7}, {1, 1, 0, -9}});
        const auto [before, after] = RoundTrip();
        ASSERT_EQ(after.width, before.width);
        ASSERT_EQ(after.height, before.height);
        EXPECT_EQ(Compare(before, after).pixels, 0u);
    }
}

TEST_F(RestorePictureTest, AParallelViewComesBackPixelForPixel) {
    const struct {
        const char* what;
        Coord3D centre;
        Vector3D direction, up;
    } views[] = {
        {"from above, turned", {1, 2, 3}, {0, 0, -1}, {1, 2, 0}},
        {"isometric, rolled", {-2, 1, 0}, {-1, -1, -1}, {0.3, 0, 1}},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.what);
        ASSERT_TRUE(Window().SetParallel(view.centre, view.direction, view.up, 30));
        Window().SetCutPlanes(true, {{0, 0, 1, -7}});
        const auto [before, after] = RoundTrip();
        EXPECT_EQ(Compare(before, after).pixels, 0u);
    }
}

TEST_F(RestorePictureTest, AnotherFieldOfViewComesBackAtTheNearestWholeDegree) {
    ASSERT_TRUE(Window().SetPerspective({-20, -25, 15}, {0, 0, 2}, 47.3, 10));
    Window().SetCutPlanes(false, {});
    const auto [before, after] = RoundTrip();
    EXPECT_EQ(Window().GetProjection().persp.viewCone, 47.0);
    const Difference difference = Compare(before, after);
    EXPECT_GT(difference.pixels, 0u);  // the picture is a little larger, not the same
    EXPECT_EQ(difference.awayFromEdges, 0u) << difference.pixels << " pixels differ";
}

}  // namespace
}  // namespace vessik::viewpointstest
