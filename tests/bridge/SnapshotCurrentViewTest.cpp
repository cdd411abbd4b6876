// The session state's capture of the current view and the picked location.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Environment.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "Rotation/RotationProvider.hpp"
#include "Session/AppState.hpp"
#include "Snapshot/SnapshotExport.hpp"
#include "Testing/detail/HostTest.hpp"

namespace vessik::bridgetest {
namespace {

using mirlec::services::AppState;
using mirlec::services::RotationProvider;

// An absolute tolerance, because the geo-located points come out of floating-point arithmetic.
constexpr double kTolerance = 1e-9;

class SnapshotCurrentViewTest : public vhost::testing::HostTest {
protected:
    // The singletons are reset, so no snapshot, picked location or rotation carries over from
    // another test.
    void SetUp() override {
        HostTest::SetUp();
        AppState::ResetForTesting();
        RotationProvider::ResetInstance();
        // The image folder the snapshots use is this test's own.
        SnapshotExport::ReleaseTempImageFolder();
        // After the release, the folder the snapshots use must be exactly the one made here.
        ASSERT_EQ(SnapshotExport::GetTempImageFolder(), SnapshotExport::MakeTempImageFolder());
        // The count is taken after setup, so each test measures only the handles its own snapshots
        // leave alive.
        handlesBefore = BMGetLiveHandleCount();
        // The 3D window is in front, which is why the captured viewpoint's type is "ThreeD".
        TheHost().GetModel().SetFrontWindow(APIWind_3DModelID);
    }
    // Clears the injected failures as well, so a failure set up for one test cannot reach the
    // next.
    void TearDown() override {
        AppState::ResetForTesting();
        RotationProvider::ResetInstance();
        SnapshotExport::ReleaseTempImageFolder();
        vhost::ClearInjectedFailures();
        HostTest::TearDown();
    }

    // North 0, survey point (10, 20, 3): model (x, y, z) -> (20 - y, x - 10, z - 3).
    void UseGeoLocation() {
        // Example, traced: model (12, 20, 5) becomes (20 − 20, 12 − 10, 5 − 3) = (0, 2, 2), the
        // point expected further down.
        API_GeoLocation geo{};
        geo.north = 0.0;
        geo.surveyPoint.position = {10.0, 20.0, 3.0};
        TheHost().GetModel().GetSettings().SetGeoLocation(geo);
    }

    static void ExpectPoint(const mirlec::services::PickedPoint& p, double x, double y, double z) {
        EXPECT_NEAR(p.X, x, kTolerance);
        EXPECT_NEAR(p.Y, y, kTolerance);
        EXPECT_NEAR(p.Z, z, kTolerance);
    }

    Int64 handlesBefore = 0;
};

TEST_F(SnapshotCurrentViewTest, KeepsThePictureAndTheViewpointOfTheCurrentView) {
    auto state = AppState::GetInstance();
    EXPECT_TRUE(state->SnapshotCurrentView());
    ASSERT_NE(state->SnapshotImage, nullptr);
    // The picture must begin with the start of the PNG signature.
    EXPECT_EQ(std::string(*state->SnapshotImage, 4), "\x89PNG");
    ASSERT_TRUE(state->CurrentViewpoint.has_value());
    EXPECT_EQ(state->CurrentViewpoint->ViewType.Get().ToUtf8(), "ThreeD");
    // No location was picked, so none is sent with the viewpoint.
    EXPECT_FALSE(state->CurrentViewpoint->ManualLocation.HasValue());
    EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore + 1);  // only the kept picture
}

TEST_F(SnapshotCurrentViewTest, ANewSnapshotReleasesThePictureItReplaces) {
    auto state = AppState::GetInstance();
    state->SnapshotCurrentView();
    state->SnapshotCurrentView();
    // Two captures leave one live handle, so the second capture freed the first picture.
    EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore + 1);

    // Without a picture the old one goes too.
    vhost::InjectFailure("ACAPI_ProjectOperation_Save", APIERR_GENERAL);
    // With the save failing, the capture still reports success and keeps a viewpoint, but it holds
    // no picture.
    EXPECT_TRUE(state->SnapshotCurrentView());
    EXPECT_EQ(state->SnapshotImage, nullptr);
    EXPECT_TRUE(state->CurrentViewpoint.has_value());
    EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore);

    // A fresh picture is taken before the reset, so the final count shows that destroying the
    // state frees a live handle.
    state->SnapshotCurrentView();
    AppState::ResetForTesting();
    state.reset();
    EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore);  // the state releases it when it goes
}

TEST_F(SnapshotCurrentViewTest, SettingTheImageReleasesTheOneItReplaces) {
    auto state = AppState::GetInstance();
    // The state takes each handle: replacing one frees the old handle, and setting nullptr frees
    // it without a new one.
    state->SetSnapshotImage(BMAllocateHandle(4, 0, 0));
    state->SetSnapshotImage(BMAllocateHandle(8, 0, 0));
    EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore + 1);
    state->SetSnapshotImage(nullptr);
    EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore);
}

TEST_F(SnapshotCurrentViewTest, APictureThatCannotBeReadBackThrowsAndChangesNothing) {
    auto state = AppState::GetInstance();
    state->SnapshotCurrentView();
    const GSHandle kept = state->SnapshotImage;
    // Reading the saved picture back fails, so the capture throws.
    vhost::InjectFailure("IO::File::ReadBin", APIERR_GENERAL);
    EXPECT_THROW(state->SnapshotCurrentView(), GS::GSException);
    // After the throw, the earlier picture is still held and no extra handle is alive.
    EXPECT_EQ(state->SnapshotImage, kept);
    EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore + 1);
}

TEST_F(SnapshotCurrentViewTest, PickedLocationIsKeptInServiceCoordinatesAndSentAsManualLocation) {
    auto state = AppState::GetInstance();
    // Without a geo location, the point is kept exactly as given.
    state->SetPickedLocation(12, 20, 5);
    ExpectPoint(*state->PickedLocation, 12, 20, 5);

    UseGeoLocation();
    state->SetPickedLocation(12, 20, 5);
    ExpectPoint(*state->PickedLocation, 0, 2, 2);

    state->SnapshotCurrentView();
    // The manual location is sent in the transformed coordinates, not in the model's.
    const auto& location = state->CurrentViewpoint->ManualLocation.Get();
    EXPECT_NEAR(location.X.Get(), 0, kTolerance);
    EXPECT_NEAR(location.Y.Get(), 2, kTolerance);
    EXPECT_NEAR(location.Z.Get(), 2, kTolerance);

    // A later capture sends it again while it is held.
    state->SnapshotCurrentView();
    EXPECT_TRUE(state->CurrentViewpoint->ManualLocation.HasValue());
}

TEST_F(SnapshotCurrentViewTest, AFailedGeoLocationQueryPicksWithoutRotation) {
    UseGeoLocation();
    // A failed geo location query means the pick keeps the model coordinates, even though a geo
    // location is set.
    vhost::InjectFailure("ACAPI_Environment GGEO", APIERR_GENERAL, -1);
    auto state = AppState::GetInstance();
    state->SetPickedLocation(12, 20, 5);
    ExpectPoint(*state->PickedLocation, 12, 20, 5);
}

}  // namespace
}  // namespace vessik::bridgetest
