// The geo-location rotation read from the host: its values, its life cycle and what a failed
// query leaves.

#include <gtest/gtest.h>

#include "ACAPI/APIErrors.hpp"
#include "ViewpointTestSupport.hpp"

namespace vessik::viewpointstest {
namespace {

using mirlec::services::RotationProvider;

class RotationProviderTest : public ViewpointHostTest {};

TEST_F(RotationProviderTest, TakesTheAngleFromNorthAndTheOffsetFromTheSurveyPoint) {
    const struct {
        double north;
        Coord3D survey;
        double angle;
    } cases[] = {
        {kPi / 2, {0, 0, 0}, 0.0},
        {0.0, {10, 20, 3}, kPi / 2},
        {kPi / 3, {-1, 2, -3}, kPi / 6},
        {kPi, {0, 0, 0}, -kPi / 2},
    };
    for (const auto& c : cases) {
        UseGeoLocation(c.north, c.survey);
        const GeoFrame frame = RotationProvider::CurrentFrame();
        EXPECT_TRUE(RotationProvider::GetInstance()->IsValid());
        EXPECT_NEAR(frame.angle, c.angle, 1e-15) << c.north;
        EXPECT_TRUE(Near(frame.offset, Vector3{c.survey.x, c.survey.y, c.survey.z}));
    }
}

TEST_F(RotationProviderTest, ANewProjectsGeoLocationIsTheIdentity) {
    // Without a call to UseGeoLocation, the frame is the identity: angle 0 and no offset.
    const GeoFrame frame = RotationProvider::CurrentFrame();
    EXPECT_EQ(frame.angle, 0.0);
    EXPECT_EQ(frame.offset, Vector3{});
}

TEST_F(RotationProviderTest, AFailedFirstQueryLeavesNoRotationAndNoOffset) {
    UseGeoLocation(0.0, {10, 20, 3});
    vhost::InjectFailure("ACAPI_Environment GGEO", APIERR_GENERAL, 2);
    const auto provider = RotationProvider::GetInstance();
    provider->Update();
    // After the failed query, the provider reports invalid and keeps a zero angle and no offset,
    // not the project's values.
    EXPECT_FALSE(provider->IsValid());
    EXPECT_EQ(provider->GetAngle(), 0.0);
    EXPECT_EQ(provider->GetOffset(), Vector3{});

    // The next good query takes the project's values.
    provider->Update();
    EXPECT_TRUE(provider->IsValid());
    EXPECT_NEAR(provider->GetAngle(), kPi / 2, 1e-15);
}

TEST_F(RotationProviderTest, AFailedLaterQueryKeepsTheLastValues) {
    UseGeoLocation(0.0, {10, 20, 3});
    // The instance reads angle π/2 and offset (10, 20, 3) here, before the location changes. A
    // successful query of the new location would give angle 0 and no offset, so the values checked
    // below can only be the kept ones.
    const auto provider = RotationProvider::GetInstance();
    UseGeoLocation(kPi / 2, {0, 0, 0});
    vhost::InjectFailure("ACAPI_Environment GGEO", APIERR_GENERAL);
    provider->Update();
    EXPECT_TRUE(provider->IsValid());
    EXPECT_NEAR(provider->GetAngle(), kPi / 2, 1e-15);
    EXPECT_EQ(provider->GetOffset(), (Vector3{10, 20, 3}));
}

TEST_F(RotationProviderTest, EveryConversionReadsTheCurrentGeoLocation) {
    UseGeoLocation(0.0, {10, 20, 3});
    // CurrentFrame queries the host again on each call. With north 0 and survey point (10, 20, 3),
    // the point (12, 20, 5) minus the offset is (2, 0, 2), and a quarter turn makes it (0, 2, 2).
    // After the change to north π/2 at the origin, the conversion leaves the point as it is.
    EXPECT_TRUE(
        Near(ModelToViewpointPoint(RotationProvider::CurrentFrame(), {12, 20, 5}), {0, 2, 2}));
    UseGeoLocation(kPi / 2, {0, 0, 0});
    EXPECT_TRUE(
        Near(ModelToViewpointPoint(RotationProvider::CurrentFrame(), {12, 20, 5}), {12, 20, 5}));
}

TEST_F(RotationProviderTest, ADroppedProviderIsMadeAnewForTheNextProject) {
    UseGeoLocation(0.0, {10, 20, 3});
    const auto first = RotationProvider::GetInstance();
    RotationProvider::ResetInstance();
    // After ResetInstance no provider exists until GetInstance builds a new one.
    EXPECT_EQ(RotationProvider::PeekInstance(), nullptr);
    vhost::InjectFailure("ACAPI_Environment GGEO", APIERR_GENERAL);
    const auto second = RotationProvider::GetInstance();
    EXPECT_NE(first, second);
    // The new provider's first query fails and it reports invalid, so it inherits none of the
    // first instance's angle or offset.
    EXPECT_FALSE(second->IsValid());  // nothing of the previous project survives
}

}  // namespace
}  // namespace vessik::viewpointstest
