#include "geom/region/integral/surface_rows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/geom/nurbs_surface_fixture.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using norve::testing::numbers::kNaN;
using norve::testing::numbers::kPi;

math::Frame tilted(Vec3 origin) { return *math::Frame::make(origin, {1, 2, 2}, {0.3, -1, 0.2}); }

struct Kind {
    const char* name;
    Surface surface;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> table = {
        {"plane", Plane{tilted({0.5, -1, 2})}},
        {"cylinder", Cylinder{tilted({1, 2, 3}), 0.75}},
        {"elliptic cylinder", EllipticCylinder{tilted({-2, 0.25, 1}), 1.5, 0.6}},
        {"cone", Cone{tilted({0, 1, -1}), 0.8, 0.4}},
        {"sphere", Sphere{tilted({3, -2, 0.5}), 1.25}},
        {"torus", Torus{tilted({-1, -1, 4}), 3, 0.7}},
    };
    return table;
}

bool same_bits(Vec3 a, Vec3 b) {
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
           std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z);
}

// Rows of the same u nodes at several v, then the same nodes in another order and the signed
// zeros, as the inner integrals of a face visit them: every node has the bits of the surface's
// own evaluation, whatever the caches hold.
TEST(SurfaceRows, GiveTheBitsOfTheSurfacesEvaluation) {
    std::vector<double> us;
    for (int i = 0; i < 80; ++i) us.push_back(-1 + 2.5 * std::sin(0.37 * i) + i * 0.01);
    us.insert(us.end(), {0.0, -0.0, 2 * kPi, kPi / 2, 1e-300});
    const double vs[] = {0.0, -0.0, 0.3, 0.3, -0.45, 1.2, 0.3, 2.9};
    for (const Kind& kind : kinds()) {
        std::size_t checked = 0;
        with_rows(kind.surface, [&](auto rows) {
            for (int pass = 0; pass < 2; ++pass)
                for (const double v : vs)
                    for (std::size_t i = 0; i < us.size(); ++i) {
                        const double u = pass == 0 ? us[i] : us[us.size() - 1 - i];
                        const SurfaceEval e = kind.surface.eval(u, v);
                        const Tangents t = rows.at(u, v);
                        ASSERT_TRUE(same_bits(t.point, e.point) && same_bits(t.du, e.du) && same_bits(t.dv, e.dv))
                            << kind.name << " at (" << u << ", " << v << ")";
                        ++checked;
                    }
        });
        EXPECT_EQ(checked, 2 * std::size(vs) * us.size()) << kind.name;
    }
}

// The extent bounds every coordinate of the point and of S_u × S_v over |u| ≤ the u given; it is
// not finite where an input is not, and a NURBS surface's evaluation gives none.
TEST(SurfaceRows, ExtentBoundsThePointsAndNormalsOfARow) {
    for (const Kind& kind : kinds()) {
        with_rows(kind.surface, [&](auto rows) {
            for (const double v : {-2.5, -0.3, 0.0, 1.0, 3.0}) {
                const double bound = rows.extent(4, v);
                ASSERT_TRUE(std::isfinite(bound)) << kind.name;
                for (int i = 0; i <= 64; ++i) {
                    const double u = -4 + i / 8.0;
                    const Tangents t = rows.at(u, v);
                    const Vec3 n = t.du.cross(t.dv);
                    for (const double c : {t.point.x, t.point.y, t.point.z, n.x, n.y, n.z})
                        EXPECT_LE(std::fabs(c), bound) << kind.name << " at (" << u << ", " << v << ")";
                }
            }
        });
    }
    const Surface sheet = testing::wavy_sheet(3, 0.4);
    with_rows(sheet, [](auto rows) { EXPECT_FALSE(std::isfinite(rows.extent(1, 1))); });
    EXPECT_FALSE(std::isfinite(rows::PlaneRows(Plane{tilted({0, 0, 0})}).extent(kNaN, 1)));
    EXPECT_FALSE(std::isfinite(rows::CylinderRows(Cylinder{tilted({0, 0, 0}), 1}).extent(1, platform::kInf)));
    EXPECT_FALSE(std::isfinite(rows::ConeRows(Cone{tilted({0, 0, 0}), kNaN, 0.5}).extent(1, 1)));
    EXPECT_FALSE(std::isfinite(rows::SphereRows(Sphere{tilted({0, 0, 0}), platform::kInf}).extent(1, 1)));
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::geom::region
