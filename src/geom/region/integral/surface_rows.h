// geom/region/integral/surface_rows.h
#pragma once
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "geom/surface.h"
#include "platform/boxed.h"
#include "platform/ieee.h"
#include "platform/overload.h"
#include "platform/vec.h"

namespace norve::geom::region {

// A surface's point and first derivatives at (u, v).
struct Tangents {
    platform::Vec3 point, du, dv;
};

namespace rows {

using platform::Vec3;

// The bits of a double: the key of the caches below, which must tell -0 from +0.
inline std::uint64_t key(double x) { return std::bit_cast<std::uint64_t>(x); }

// cos u and sin u of the nodes of the current row, kept by their place in the row: the inner
// integrals of a face's rows with the same ends meet the same u in the same order, row after
// row. Each place holds its u, so a row of other nodes only recomputes.
class Turns {
public:
    // A new row starts from the first place.
    void restart() { at_ = 0; }
    std::pair<double, double> at(double u) {
        const std::uint64_t k = key(u);
        if (at_ == memo_.size()) {
            if (at_ == kPlaces) return {std::cos(u), std::sin(u)};
            memo_.push_back({~k, 0.0, 0.0});
        }
        Place& place = memo_[at_++];
        if (place.key != k) place = {k, std::cos(u), std::sin(u)};
        return {place.cos, place.sin};
    }

private:
    // A row of the region integral's fallback of 256 panels.
    static constexpr std::size_t kPlaces = 256 * 16;
    struct Place {
        std::uint64_t key;
        double cos, sin;
    };
    std::vector<Place> memo_;
    std::size_t at_ = 0;
};

// e(u) = cos u·x + sin u·y and e′(u) = −sin u·x + cos u·y, as the surface evaluation forms them.
struct Radial {
    Vec3 e, de;
};
inline Radial radial(const math::Frame& f, std::pair<double, double> turn) {
    const auto [c, s] = turn;
    return {c * f.x() + s * f.y(), -s * f.x() + c * f.y()};
}

// |x| + |y| + |z|: a bound on each coordinate that keeps a NaN.
inline double largest(Vec3 p) { return std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z); }

// The size of the frame's origin while its axes are unit vectors give or take rounding (which the
// bounds below assume), else +∞.
inline double frame_size(const math::Frame& f) {
    const bool unit = largest(f.x()) <= 2 && largest(f.y()) <= 2 && largest(f.z()) <= 2;
    return unit ? largest(f.origin()) : platform::kInf;
}

// What stays the same along one row of constant v, computed when the row changes.
template <class Row>
struct RowCache {
    bool filled = false;
    std::uint64_t v = 0;
    Row row{};

    // Whether the row at v is not the one held.
    bool misses(double at) const { return !filled || v != key(at); }
};

// S(u, v) = o + u·x + v·y; the normal x × y is the same everywhere.
class PlaneRows {
public:
    explicit PlaneRows(const Plane& s) : f_(s.frame), normal_(f_.x().cross(f_.y())), area_(normal_.norm()) {}
    // S_u × S_v and its length, the same at every node.
    std::pair<Vec3, double> flat_normal() const { return {normal_, area_}; }
    Tangents at(double u, double v) {
        if (cache_.misses(v)) cache_ = {true, key(v), v * f_.y()};
        return {f_.origin() + u * f_.x() + cache_.row, f_.x(), f_.y()};
    }
    double extent(double u, double v) const { return frame_size(f_) + 8 * (std::fabs(u) + std::fabs(v)) + 16; }

private:
    math::Frame f_;
    Vec3 normal_;
    double area_;
    RowCache<Vec3> cache_;
};

class CylinderRows {
public:
    explicit CylinderRows(const Cylinder& s) : s_(s) {}
    Tangents at(double u, double v) {
        const math::Frame& f = s_.frame;
        if (cache_.misses(v)) {
            cache_ = {true, key(v), v * f.z()};
            turns_.restart();
        }
        const Radial r = radial(f, turns_.at(u));
        return {f.origin() + s_.radius * r.e + cache_.row, s_.radius * r.de, f.z()};
    }
    double extent(double, double v) const {
        return frame_size(s_.frame) + 16 * (std::fabs(s_.radius) + std::fabs(v)) + 16;
    }

private:
    Cylinder s_;
    RowCache<Vec3> cache_;
    Turns turns_;
};

class EllipticCylinderRows {
public:
    explicit EllipticCylinderRows(const EllipticCylinder& s) : s_(s) {}
    Tangents at(double u, double v) {
        const math::Frame& f = s_.frame;
        if (cache_.misses(v)) {
            cache_ = {true, key(v), v * f.z()};
            turns_.restart();
        }
        const auto [c, sn] = turns_.at(u);
        const double a = s_.major_radius, b = s_.minor_radius;
        return {f.origin() + a * c * f.x() + b * sn * f.y() + cache_.row, -a * sn * f.x() + b * c * f.y(), f.z()};
    }
    double extent(double, double v) const {
        const double size = std::fabs(s_.major_radius) + std::fabs(s_.minor_radius) + std::fabs(v);
        return frame_size(s_.frame) + 16 * size + 16;
    }

private:
    EllipticCylinder s_;
    RowCache<Vec3> cache_;
    Turns turns_;
};

class ConeRows {
public:
    explicit ConeRows(const Cone& s) : s_(s), sh_(std::sin(s.half_angle)), ch_(std::cos(s.half_angle)) {}
    Tangents at(double u, double v) {
        const math::Frame& f = s_.frame;
        if (cache_.misses(v)) {
            cache_ = {true, key(v), {s_.radius + v * sh_, v * ch_ * f.z()}};
            turns_.restart();
        }
        const double rho = cache_.row.rho;
        const Radial r = radial(f, turns_.at(u));
        return {f.origin() + rho * r.e + cache_.row.along, rho * r.de, sh_ * r.e + ch_ * f.z()};
    }
    double extent(double, double v) const {
        return frame_size(s_.frame) + 32 * (std::fabs(s_.radius) + std::fabs(v)) + 32;
    }

private:
    struct Row {
        double rho = 0.0;
        Vec3 along;
    };
    Cone s_;
    double sh_, ch_;
    RowCache<Row> cache_;
    Turns turns_;
};

class SphereRows {
public:
    explicit SphereRows(const Sphere& s) : s_(s) {}
    Tangents at(double u, double v) {
        const math::Frame& f = s_.frame;
        if (cache_.misses(v)) {
            const double rc = s_.radius * std::cos(v), rs = s_.radius * std::sin(v);
            cache_ = {true, key(v), {rc, rs, rs * f.z(), rc * f.z()}};
            turns_.restart();
        }
        const Row& w = cache_.row;
        const Radial r = radial(f, turns_.at(u));
        return {f.origin() + w.rc * r.e + w.rs_z, w.rc * r.de, -w.rs * r.e + w.rc_z};
    }
    double extent(double, double) const {
        return frame_size(s_.frame) + 32 * (std::fabs(s_.radius) + 1) * (std::fabs(s_.radius) + 1);
    }

private:
    struct Row {
        double rc = 0.0, rs = 0.0;
        Vec3 rs_z, rc_z;
    };
    Sphere s_;
    RowCache<Row> cache_;
    Turns turns_;
};

class TorusRows {
public:
    explicit TorusRows(const Torus& s) : s_(s) {}
    Tangents at(double u, double v) {
        const math::Frame& f = s_.frame;
        if (cache_.misses(v)) {
            const double rc = s_.minor_radius * std::cos(v), rs = s_.minor_radius * std::sin(v);
            cache_ = {true, key(v), {s_.major_radius + rc, rs, rs * f.z(), rc * f.z()}};
            turns_.restart();
        }
        const Row& w = cache_.row;
        const Radial r = radial(f, turns_.at(u));
        return {f.origin() + w.rho * r.e + w.rs_z, w.rho * r.de, -w.rs * r.e + w.rc_z};
    }
    double extent(double, double) const {
        const double big = std::fabs(s_.major_radius) + std::fabs(s_.minor_radius) + 1;
        return frame_size(s_.frame) + 32 * big * big;
    }

private:
    struct Row {
        double rho = 0.0, rs = 0.0;
        Vec3 rs_z, rc_z;
    };
    Torus s_;
    RowCache<Row> cache_;
    Turns turns_;
};

// Anything else goes through the surface's own evaluation, with no bound.
class SurfaceRows {
public:
    explicit SurfaceRows(const Surface& s) : s_(&s) {}
    Tangents at(double u, double v) const {
        const SurfaceTangents e = s_->tangents(u, v);
        return {e.point, e.du, e.dv};
    }
    double extent(double, double) const { return platform::kInf; }

private:
    const Surface* s_;
};

}  // namespace rows

// Calls `f` with an evaluator of the surface's kind: `at(u, v)` gives the point and first
// derivatives with the same bits as `Surface::eval`, computing what is constant per surface or per
// row of constant v once (and cos u, sin u once per place of a row's nodes while the rows repeat
// them); a plane's `flat_normal()` gives S_u × S_v and its length, the same everywhere; `extent(u, v)` bounds, loosely,
// every coordinate of the point and of S_u × S_v at (u', v) for |u'| ≤ |u|, or is +∞ (NaN for
// input that is not finite) where the kind gives no bound.
template <class F>
decltype(auto) with_rows(const Surface& surface, F&& f) {
    return platform::visit_unboxed(platform::Overload{
                          [&](const Plane& s) { return f(rows::PlaneRows(s)); },
                          [&](const Cylinder& s) { return f(rows::CylinderRows(s)); },
                          [&](const EllipticCylinder& s) { return f(rows::EllipticCylinderRows(s)); },
                          [&](const Cone& s) { return f(rows::ConeRows(s)); },
                          [&](const Sphere& s) { return f(rows::SphereRows(s)); },
                          [&](const Torus& s) { return f(rows::TorusRows(s)); },
                          [&](const nurbs::NurbsSurface&) { return f(rows::SurfaceRows(surface)); },
                      },
                      static_cast<const Surface::variant&>(surface));
}

}  // namespace norve::geom::region
