// tests/ops/boolean/pave/lying_edge_hits_test.cpp: an edge lying on a face of the other operand is
// met where the sections of that face with the faces beside the edge cross it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "geom/curve.h"
#include "math/axis.h"
#include "ops/boolean/boolean.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/construct/primitive_cylinder.h"
#include "platform/ieee.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ok;
using ops::testing::paired;
using ops::testing::PavingSteps;
using platform::Vec3;

topo::Body cylinder(topo::Model& model, Vec3 origin, Vec3 axis, double radius, double height) {
    math::Meter meter;
    return ok(primitive_cylinder(model, *math::Axis::make(origin, axis), radius, height, meter)).body;
}

// A tube of radius 2 with a bore of radius 1, from z = 0 to 4, and a cylinder of the bore's radius
// standing in it from z = -1, its axis turned by `tilt` across the bore's: its foot leaves the
// bore's bottom rim by less than the tolerance all round, its top leaves the top rim by more.
struct TiltedInBore {
    topo::Model model;
    std::vector<topo::Body> bodies;
    explicit TiltedInBore(double x, double y) {
        math::Meter meter;
        const topo::Body outer = cylinder(model, {0, 0, 0}, {0, 0, 1}, 2, 4);
        const topo::Body bore = cylinder(model, {0, 0, -1}, {0, 0, 1}, 1, 6);
        bodies.push_back(ok(cut(model, outer, bore, meter)).body);
        bodies.push_back(cylinder(model, {0, 0, -1}, {x, y, 1}, 1, 6));
    }
};

// The tube's bottom rim: its circle of radius 1 at z = 0.
const EdgeInfo& bottom_rim(const PavingSteps& b) {
    const auto& edges = b.paired.edges[0];
    const auto it = std::find_if(edges.begin(), edges.end(), [](const EdgeInfo& e) {
        const Vec3 p = e.curve->point(0.5 * e.range.lo + 0.5 * e.range.hi);
        return e.curve->kind() == geom::CurveKind::Circle && std::abs(p.z) < 1e-9 &&
               std::abs(std::hypot(p.x, p.y) - 1.0) < 1e-9;
    });
    if (it == edges.end()) throw std::runtime_error("the tube has no bottom rim");
    return *it;
}

struct Tilt {
    const char* name;
    double x, y;
};

// Along x the walls' section lines cross the rim at (0, ±1, 0); along y at (±1, 0, 0), one of
// them at the rim's middle; along the diagonal between.
class LyingEdgeHits : public ::testing::TestWithParam<Tilt> {};

TEST_P(LyingEdgeHits, TheRimLyingOnTheToolsWallIsMetWhereTheWallsSectionLinesCrossIt) {
    const Tilt tilt = GetParam();
    const TiltedInBore t(tilt.x, tilt.y);
    PavingSteps b = paired(t.model, t.bodies);
    const EdgeInfo& rim = bottom_rim(b);
    const auto meetings = ok(find_meetings(b.paired, b.meter));
    const auto lying = std::find_if(meetings.edges_on_faces.begin(), meetings.edges_on_faces.end(),
                                    [&](const auto& on) { return on.first == rim.edge; });
    ASSERT_NE(lying, meetings.edges_on_faces.end()) << "the rim lies on the tool's wall";
    std::vector<Vec3> met;
    for (const EdgeFaceHit& h : meetings.hits)
        if (h.edge == rim.edge && h.face == lying->second) met.push_back(h.point);
    ASSERT_EQ(met.size(), 2u);
    // The lines run across the tilt, through the axis.
    const double across = std::hypot(tilt.x, tilt.y);
    for (const Vec3& p : met) {
        EXPECT_NEAR(p.z, 0.0, 1e-7);
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-7);
        EXPECT_NEAR((p.x * tilt.x + p.y * tilt.y) / across, 0.0, 1e-6) << p.x << " " << p.y;
    }
    EXPECT_NEAR((met[0] - met[1]).norm(), 2.0, 1e-6) << "one on each side of the axis";
    for (std::size_t k = 1; k < meetings.hits.size(); ++k) {
        const EdgeFaceHit &p = meetings.hits[k - 1], &q = meetings.hits[k];
        EXPECT_TRUE(p.edge < q.edge || (p.edge == q.edge && !platform::total_less(q.t, p.t))) << "hit " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Tilts, LyingEdgeHits,
                         ::testing::Values(Tilt{"AlongX", 5e-8, 0}, Tilt{"AlongMinusX", -5e-8, 0},
                                           Tilt{"AlongY", 0, 5e-8}, Tilt{"AlongMinusY", 0, -5e-8},
                                           Tilt{"Diagonal", 4e-8, 4e-8}, Tilt{"OtherDiagonal", -4e-8, 4e-8}),
                         [](const ::testing::TestParamInfo<Tilt>& info) { return info.param.name; });

// The tool standing straight in the bore: its wall is the bore's, the rim lies on it, and no
// section line crosses the rim.
TEST(LyingEdgeHits, AStraightToolsWallGivesTheRimNoHits) {
    const TiltedInBore t(0, 0);
    PavingSteps b = paired(t.model, t.bodies);
    const EdgeInfo& rim = bottom_rim(b);
    const auto meetings = ok(find_meetings(b.paired, b.meter));
    EXPECT_TRUE(std::none_of(meetings.hits.begin(), meetings.hits.end(),
                             [&](const EdgeFaceHit& h) { return h.edge == rim.edge; }));
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pave
