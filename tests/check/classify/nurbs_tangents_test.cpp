// tests/check/classify/nurbs_tangents_test.cpp
#include "check/classify/nurbs_tangents.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/geom/nurbs_surface_fixture.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using geom::nurbs::NurbsSurface;
using platform::Vec3;

bool same_bits(Vec3 a, Vec3 b) {
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
           std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z);
}

// Rows of nodes at one v over the whole u range, then the same u values at other v, knots and
// points past the domain among them: every answer must carry the bits of the surface's own
// evaluation, whatever the cache already holds.
TEST(NurbsTangents, GiveTheSurfacesOwnTangentsBitForBit) {
    struct Case {
        std::string name;
        NurbsSurface surface;
    };
    const std::vector<Case> cases = {
        {"wavy bicubic sheet", geom::testing::wavy_sheet(5, 0.7)},
        {"rational sphere", geom::testing::nurbs_sphere({1, -2, 0.5}, 3.0)},
        {"rational cylinder", geom::testing::nurbs_cylinder(2.0, 4.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NurbsTangents tangents(c.surface);
        const geom::ParamBox box = c.surface.domain();
        std::vector<double> us, vs;
        for (int i = -2; i <= 42; ++i) us.push_back(box.u.lo + (box.u.hi - box.u.lo) * i / 40.0);
        for (const double k : c.surface.knots(0)) us.push_back(k);
        for (int j = 0; j <= 12; ++j) vs.push_back(box.v.lo + (box.v.hi - box.v.lo) * j / 12.0);
        for (const double k : c.surface.knots(1)) vs.push_back(k);
        for (int round = 0; round < 2; ++round)
            for (const double v : vs)
                for (const double u : us) {
                    const geom::nurbs::SurfaceTangents want = c.surface.tangents(u, v);
                    const geom::nurbs::SurfaceTangents got = tangents(u, v);
                    ASSERT_TRUE(same_bits(got.point, want.point) && same_bits(got.du, want.du) &&
                                same_bits(got.dv, want.dv))
                        << "at (" << u << ", " << v << ") in round " << round;
                }
    }
}

}  // namespace
}  // namespace norve::check
