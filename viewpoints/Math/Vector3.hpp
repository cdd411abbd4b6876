/*
 * A plain value type with constexpr componentwise arithmetic, dot and cross products, a finiteness
 * test and a length; nothing normalises or compares with a tolerance, so callers check for zero or
 * non-finite results themselves.
 */
#pragma once

#include <cmath>

namespace mirlec::viewpoints {

// A point or a direction in three dimensions.
struct Vector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const Vector3&, const Vector3&) = default;
};

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

constexpr Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

constexpr Vector3 operator-(const Vector3& a) {
    return {-a.x, -a.y, -a.z};
}

constexpr Vector3 operator*(double factor, const Vector3& v) {
    return {factor * v.x, factor * v.y, factor * v.z};
}

constexpr double Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
    // Right-handed: Cross((1, 0, 0), (0, 1, 0)) = (0, 0, 1).
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// False for NaN as well as for either infinity in any component.
inline bool IsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline double Length(const Vector3& v) {
    return std::sqrt(Dot(v, v));
}

}  // namespace mirlec::viewpoints
