// platform/vec.h
#pragma once
#include <cmath>

namespace norve::platform {

// Small fixed-size vectors. Every sum is written out in the order the kernel's formulas pin,
// so results are bit-reproducible; nothing here reorders or fuses operations.
struct Vec2 {
    double x = 0.0, y = 0.0;

    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
    friend constexpr Vec2 operator*(double s, Vec2 a) { return {s * a.x, s * a.y}; }
    friend constexpr Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
    friend constexpr Vec2 operator/(Vec2 a, double s) { return {a.x / s, a.y / s}; }
    friend constexpr bool operator==(Vec2 a, Vec2 b) = default;

    constexpr double dot(Vec2 b) const { return x * b.x + y * b.y; }
    // The scalar cross product x·b.y − y·b.x.
    constexpr double cross(Vec2 b) const { return x * b.y - y * b.x; }
    // y² + x², the order every planar length uses.
    constexpr double norm_squared() const { return y * y + x * x; }
    double norm() const { return std::sqrt(norm_squared()); }
    // The vector turned +90 degrees.
    constexpr Vec2 perp() const { return {-y, x}; }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
};

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;

    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
    friend constexpr Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vec3 operator/(Vec3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
    friend constexpr bool operator==(Vec3 a, Vec3 b) = default;
    constexpr Vec3& operator+=(Vec3 b) { x += b.x; y += b.y; z += b.z; return *this; }
    constexpr Vec3& operator-=(Vec3 b) { x -= b.x; y -= b.y; z -= b.z; return *this; }

    // x·b.x + y·b.y + z·b.z, summed left to right.
    constexpr double dot(Vec3 b) const { return x * b.x + y * b.y + z * b.z; }
    constexpr Vec3 cross(Vec3 b) const {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    // z² + (y² + x²): the one order every length in the kernel is computed in.
    constexpr double norm_squared() const { return z * z + (y * y + x * x); }
    double norm() const { return std::sqrt(norm_squared()); }
    constexpr double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

// A quaternion stored vector part first (i, j, k), scalar last (w).
struct Quat {
    double i = 0.0, j = 0.0, k = 0.0, w = 1.0;

    friend constexpr bool operator==(Quat a, Quat b) = default;
    constexpr Vec3 vec() const { return {i, j, k}; }
    constexpr Quat conjugate() const { return {-i, -j, -k, w}; }

    // The Hamilton product a ⊗ b: b acts first when both rotate a vector.
    friend constexpr Quat operator*(Quat a, Quat b) {
        return {
            a.w * b.i + a.i * b.w + a.j * b.k - a.k * b.j,
            a.w * b.j - a.i * b.k + a.j * b.w + a.k * b.i,
            a.w * b.k + a.i * b.j - a.j * b.i + a.k * b.w,
            a.w * b.w - a.i * b.i - a.j * b.j - a.k * b.k,
        };
    }

    // R(v) = v + w·t + q × t with t = 2 (q × v); no matrix is built.
    constexpr Vec3 rotate(Vec3 v) const {
        const Vec3 q = vec();
        const Vec3 t = 2.0 * q.cross(v);
        return v + w * t + q.cross(t);
    }
};

}  // namespace norve::platform
