// ops/measure/face_moments.cpp
#include "ops/measure/face_moments.h"

#include <cmath>

#include "geom/region/integral/face_integral.h"
#include "geom/region/integral/surface_rows.h"
#include "geom/surface.h"
#include "math/isometry.h"

namespace norve::ops::measure::moments {
namespace {

// While every coordinate of the points and normals of a row, its ends and the reference point
// stay below this, no integrand's value nor its integral over the row comes near overflow.
constexpr double kSafe = 1e50;

// The lanes of each pass from p, n and the area element |n|, asked for only where it is used.
struct First {
    template <class AreaOf>
    std::array<double, 4> operator()(Vec3 p, Vec3 n, AreaOf&&) const {
        return {volume(p, n), x(p, n), y(p, n), z(p, n)};
    }
};

struct SecondAndArea {
    template <class AreaOf>
    std::array<double, 7> operator()(Vec3 p, Vec3 n, AreaOf&& area_of) const {
        return {xx(p, n), yy(p, n), zz(p, n), xy(p, n), yz(p, n), zx(p, n), area_of()};
    }
};

struct Area {
    template <class AreaOf>
    double operator()(Vec3, Vec3, AreaOf&& area_of) const {
        return area_of();
    }
};

// The lanes at (u, v) from the surface's point relative to the reference and S_u × S_v, which a
// plane gives once for all its nodes.
template <class Rows, class Lanes>
struct Integrand {
    Rows rows;
    Vec3 reference;
    double reference_size;
    Lanes lanes;

    auto operator()(double u, double v) {
        const geom::region::Tangents t = rows.at(u, v);
        if constexpr (requires { rows.flat_normal(); }) {
            const auto [n, area] = rows.flat_normal();
            return lanes(t.point - reference, n, [&] { return area; });
        } else {
            const Vec3 n = t.du.cross(t.dv);
            return lanes(t.point - reference, n, [&] { return n.norm(); });
        }
    }
    // The inner integral of a row is finite when its ends, its v and the surface's extent over
    // it are modest; false for anything not finite.
    bool finite_row(double lo, double hi, double v) const {
        const double reach = std::fabs(lo) + std::fabs(hi);
        return reach <= kSafe && std::fabs(v) <= kSafe && rows.extent(reach, v) + reference_size <= kSafe;
    }
};

// Past this distance of the reference from the origin, a surface is moved to the reference
// before it is evaluated: a point placed there carries the rounding of its coordinates (a
// quarter at 1e15), which the second moments about a nearby reference would square. Nearer, that
// rounding stays below 4e-9 and the surface is evaluated as placed.
constexpr double kFar = 0x1p24;

template <class Lanes>
auto integrate_placed(const geom::Surface& surface, const check::FluxDomain& domain, Vec3 reference, Lanes lanes) {
    // Sums of magnitudes stand for the largest ones: they bound them and keep a NaN.
    const double size = std::fabs(reference.x) + std::fabs(reference.y) + std::fabs(reference.z);
    return geom::region::with_rows(surface, [&](auto rows) {
        Integrand<decltype(rows), Lanes> f{std::move(rows), reference, size, lanes};
        return geom::region::face_integral(surface, domain.loops, f);
    });
}

template <class Lanes>
auto integrate(const check::FluxDomain& domain, Vec3 reference, Lanes lanes) {
    const double size = std::fabs(reference.x) + std::fabs(reference.y) + std::fabs(reference.z);
    if (!(size > kFar) || !std::isfinite(size)) return integrate_placed(*domain.surface, domain, reference, lanes);
    // The translation is the same for every point, so the moments about the reference are those
    // of the moved surface about the origin; its (u, v) are the surface's own.
    const geom::Surface moved = domain.surface->transformed(math::Isometry::from_translation(-reference));
    return integrate_placed(moved, domain, Vec3{0, 0, 0}, lanes);
}

}  // namespace

std::array<double, 4> first(const check::FluxDomain& domain, Vec3 reference) {
    return integrate(domain, reference, First{});
}

std::array<double, 7> second_and_area(const check::FluxDomain& domain, Vec3 reference) {
    return integrate(domain, reference, SecondAndArea{});
}

double area(const check::FluxDomain& domain) { return integrate(domain, {0, 0, 0}, Area{}); }

}  // namespace norve::ops::measure::moments
