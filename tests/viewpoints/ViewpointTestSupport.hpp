/*
 * Gives viewpoint tests that drive the host a fixture and two assertion adapters.
 * ViewpointHostTest clears the rotation provider and the temporary image folder both before and
 * after each test, so neither carries over between tests whatever order they run in. Its teardown
 * also drops injected host failures before the base host test tears down. The Near overloads
 * unwrap Json properties into the optional-based Near of the math support, so host records and
 * pure math results are checked with one tolerance.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "ACAPI/Environment.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "MathTestSupport.hpp"
#include "Models/ViewpointRecords.hpp"
#include "Rotation/RotationProvider.hpp"
#include "Snapshot/SnapshotExport.hpp"
#include "Testing/detail/HostTest.hpp"

namespace vessik::viewpointstest {

using namespace vessik::viewpointsmathtest;
using vessik::viewpointsmathtest::Near;

// A fresh host, no rotation provider and a temporary image folder of the test's own per test.
class ViewpointHostTest : public vhost::testing::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Clearing here as well as in TearDown means a test never starts with a provider or folder
        // left behind by whatever ran before it.
        mirlec::services::RotationProvider::ResetInstance();
        SnapshotExport::ReleaseTempImageFolder();
    }
    void TearDown() override {
        SnapshotExport::ReleaseTempImageFolder();
        mirlec::services::RotationProvider::ResetInstance();
        // Injected failures are dropped before the base teardown, so they cannot reach the next
        // test.
        vhost::ClearInjectedFailures();
        HostTest::TearDown();
    }

    vhost::Model& Project() { return TheHost().GetModel(); }

    // North 0 and the survey point at (10, 20, 3): the geo frame of the math tables.
    void UseGeoLocation(double north = 0.0, Coord3D survey = {10.0, 20.0, 3.0}) {
        API_GeoLocation geo{};
        geo.north = north;
        geo.surveyPoint.position = survey;
        Project().GetSettings().SetGeoLocation(geo);
    }
};

inline Vector3 ToVector(const pellaro::models::Xyz& xyz) {
    return {xyz.X.Get(), xyz.Y.Get(), xyz.Z.Get()};
}

inline ::testing::AssertionResult Near(const Mirlec::Json::Property<pellaro::models::Xyz>& actual,
                                       const std::optional<Vector3>& expected) {
    // An unset property is passed on as an empty optional, so it matches only when nothing is
    // expected.
    if (!actual.HasValue()) return Near(std::optional<Vector3>(), expected);
    return Near(std::optional<Vector3>(ToVector(actual.Get())), expected);
}

inline ::testing::AssertionResult Near(const Mirlec::Json::Property<double>& actual,
                                       const std::optional<double>& expected) {
    return Near(actual.AsOptional(), expected);
}

}  // namespace vessik::viewpointstest
