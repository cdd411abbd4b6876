/*
 * Shared tolerances, constants, the two geo frames and the Near assertions that every viewpoint
 * math table uses. Each Near returns a gtest AssertionResult that names both values on failure.
 * The optional overloads treat two empty values as equal, and one empty value as a failure that
 * says which side was empty. The stream operator lives in the vector's own namespace so gtest's
 * printer finds it through argument-dependent lookup.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>

#include "Math/GeoConversion.hpp"
#include "Math/Vector3.hpp"

namespace mirlec::viewpoints {

inline std::ostream& operator<<(std::ostream& out, const Vector3& v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

}  // namespace mirlec::viewpoints

namespace vessik::viewpointsmathtest {

using mirlec::viewpoints::GeoFrame;
using mirlec::viewpoints::Vector3;

// One absolute bound for every component, so large coordinates get no more slack than small ones.
inline constexpr double kTolerance = 1e-9;
inline constexpr double kPi = std::numbers::pi;
inline const double kHalfRoot2 = std::sqrt(0.5);

// The two frames every table runs under: none, and a geo-location whose north is 0 (so the turn
// is a quarter, (x, y) -> (-y, x)) with its survey point at (10, 20, 3).
inline const GeoFrame kNoGeo{};
inline const GeoFrame kGeo{kPi / 2, {10.0, 20.0, 3.0}};

// Every component must be within kTolerance; one component off fails the whole vector.
inline ::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected) {
    if (std::abs(actual.x - expected.x) <= kTolerance &&
        std::abs(actual.y - expected.y) <= kTolerance &&
        std::abs(actual.z - expected.z) <= kTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(actual)
                                         << ", expected " << ::testing::PrintToString(expected);
}

inline ::testing::AssertionResult Near(const std::optional<Vector3>& actual,
                                       const std::optional<Vector3>& expected) {
    if (!actual || !expected) {
        if (actual.has_value() == expected.has_value()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << (actual ? "got a value, expected none" : "got none, expected a value");
    }
    return Near(*actual, *expected);
}

inline ::testing::AssertionResult Near(const std::optional<double>& actual,
                                       const std::optional<double>& expected) {
    if (!actual || !expected) {
        if (actual.has_value() == expected.has_value()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << (actual ? "got a value, expected none" : "got none, expected a value");
    }
    // Compared by absolute difference, like the vector overload.
    if (std::abs(*actual - *expected) <= kTolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << *actual << ", expected " << *expected;
}

}  // namespace vessik::viewpointsmathtest
