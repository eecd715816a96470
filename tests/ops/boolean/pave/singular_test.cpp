// tests/ops/boolean/pave/singular_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "math/axis.h"
#include "ops/boolean/pave/build.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/pcurves/pcurves.h"
#include "ops/boolean/pave/sections/sections.h"
#include "ops/sweep/revolve.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"
#include "support/ops/profile_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using norve::testing::numbers::kPi;
using ops::testing::near;
using ops::testing::ok;
using ops::testing::paired;
using ops::testing::paved_edges;
using ops::testing::PavingSteps;
using platform::Vec2;
using platform::Vec3;

// A cone of base radius 1 in the plane y = 0 with its apex at (0, 2, 0), and a box through it.
struct Apex {
    topo::Model model;
    std::vector<topo::Body> bodies;
    PavingSteps b;
    std::size_t pair = 0;  // a pair whose first face is the cone's side
    const FaceInfo* side = nullptr;

    // The default box spans y = 1 to 3 around the apex, so its floor cuts the cone, whose radius
    // at height y is 1 − y/2, in a circle of radius 0.5. Tests move the box's lower x to choose
    // how the face there meets the apex. `side` points into this object's own `b`, so a copied
    // Apex would still refer to the original.
    explicit Apex(Vec3 box_min = {-2, 1, -2}, Vec3 box_max = {2, 3, 2}) {
        math::Meter meter;
        // The triangle's side from (0, 0) to (0, 2) lies on the axis of revolution, so the slanted
        // side sweeps the cone and its end on the axis becomes the apex, while the bottom side
        // sweeps the base disc.
        const auto triangle = norve::testing::profile(norve::testing::polygon({{0, 0}, {1, 0}, {0, 2}}));
        bodies.push_back(ok(sweep::revolve(model, triangle, *math::Axis::make({0, 0, 0}, {0, 1, 0}), 2 * kPi, meter)).body);
        bodies.push_back(ops::testing::paving_box(model, box_min, box_max));
        b = paired(model, bodies);
        // Stops at the first pair whose first face has a singular edge. With none, `side` stays
        // null, which is why the tests assert it before calling apex().
        for (std::size_t p = 0; p < b.paired.pairs.size() && !side; ++p)
            if (!b.paired.pair_infos(p).first.singular.empty()) {
                pair = p;
                side = &b.paired.pair_infos(p).first;
            }
    }
    const Singular& apex() const { return side->singular.at(0); }
    // Appends a paving vertex at `p` standing for the operand vertices `ids`, and returns the
    // index by which section edges refer to it. An empty `ids` makes a vertex that is no
    // operand's.
    std::size_t vertex(std::vector<topo::VertexId> ids, Vec3 p) {
        VertexBuild v;
        v.points = {p};
        v.vertices = std::move(ids);
        v.margin = 1e-7;
        b.vertices.push_back(v);
        return b.vertices.size() - 1;
    }
    // The apex's v on the side's (u, v).
    double apex_v() const { return apex().pcurve.point(apex().range.lo).y; }
};

TEST(PaveSingularArrival, ClampsAnEndAtTheApexIntoTheFacesPeriodicRange) {
    Apex a;
    ASSERT_NE(a.side, nullptr);
    const std::size_t at_apex = a.vertex({a.apex().vertex}, a.apex().point);
    const std::size_t elsewhere = a.vertex({}, {1, 0, 0});
    // The u bounds of the side's box; only u is clamped, and v passes through as given.
    const double lo = a.side->uv_min.x, hi = a.side->uv_max.x, v = a.apex_v();
    struct Case {
        const char* name;
        std::size_t vertex;
        Vec2 end;
        std::optional<Vec2> want;
    };
    // An empty result means the end stays as it is. With an end at (hi + 1, v + 0.25), u drops to
    // hi and v + 0.25 is kept. The last case is as far out of range as the second, but its vertex
    // doesn't hold the apex, so nothing is clamped.
    const Case cases[] = {
        {"inside the range", at_apex, {0.5 * lo + 0.5 * hi, v}, std::nullopt},
        {"below the range", at_apex, {lo - 0.5, v}, Vec2{lo, v}},
        {"above the range", at_apex, {hi + 1.0, v + 0.25}, Vec2{hi, v + 0.25}},
        {"a vertex without the apex", elsewhere, {lo - 0.5, v}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ok(a.b.fitter().singular_arrival(*a.side, c.vertex, c.end)), c.want) << c.name;

    // Altered on a copy, so the fixture's face keeps its bounds. Comparisons with NaN are false,
    // so the box can't pass as ordered and the call must fail instead of returning a NaN.
    FaceInfo unordered = *a.side;
    unordered.uv_min.x = kNaN;
    const auto refused = a.b.fitter().singular_arrival(unordered, at_apex, {0.0, v});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "kernel bug: an ordered (u, v) box of a face at an apex or pole was not found");
    // Every u at the apex's v maps to the same point in space, so a lookup by vertex alone has no
    // answer to give.
    EXPECT_FALSE(a.b.fitter().vertex_uv(0, *a.side, at_apex, {0.0, v})) << "the apex has no single (u, v)";
}

TEST(PaveSingularEdges, AnArrivalStrictlyInsideTheApexEdgeGetsOnePave) {
    Apex a;
    ASSERT_NE(a.side, nullptr);
    const std::size_t at_apex = a.vertex({a.apex().vertex}, a.apex().point);
    const std::size_t base = a.vertex({}, {1, 0, 0});
    const double v = a.apex_v();
    const double lo = a.apex().range.lo, hi = a.apex().range.hi;
    // This line runs from the apex to (1, 0, 0) on the base circle. The edges below lie on it, and
    // its pair makes their first pcurve the one on the cone's side.
    a.b.sections.curves.push_back({*geom::Line::make({0, 2, 0}, {1, -2, 0}), {}, {}, a.pair, 0});
    // A section edge arriving at the apex where the apex edge's pcurve is at sigma, with its
    // pcurve on the pair's second face anywhere.
    const auto arriving = [&](double sigma, bool reversed) {
        const Vec2 at{a.apex().pcurve.point(sigma).x, v};
        const geom::Curve2 other = *geom::Line2::make({0, 0}, {1, 0});
        // Both forms cover the same (u, v) segment, from v to v + 1. The reversed one runs down it
        // over [-1, 0] and reaches the apex at parameter 0, its end, so the apex is its second
        // vertex.
        if (reversed) return SectionEdge{{*geom::Line2::make(at, {0, -1}), other}, {}, 0, {-1.0, 0.0}, {base, at_apex}, 1e-7};
        return SectionEdge{{*geom::Line2::make(at, {0, 1}), other}, {}, 0, {0.0, 1.0}, {at_apex, base}, 1e-7};
    };
    const double h = a.b.paired.precision.angular_tolerance;  // the slack on a unit-speed pcurve
    struct Case {
        const char* name;
        std::vector<SectionEdge> edges;
        std::vector<double> want;  // the paves' parameters
    };
    const double mid = 0.5 * lo + 0.5 * hi;
    // Arrivals 0.5 h apart fall within the slack and share one pave, and one 0.5 h past `lo`
    // counts as being at the end, which needs none. The case with mid + 1 lists the larger
    // parameter first, so the paves come out ascending only if they are sorted.
    const Case cases[] = {
        {"one arrival", {arriving(1.0, false)}, {1.0}},
        {"arriving at its end vertex", {arriving(2.0, true)}, {2.0}},
        {"two arrivals within the slack", {arriving(1.0, false), arriving(1.0 + 0.5 * h, false)}, {1.0}},
        {"two arrivals apart, sorted", {arriving(mid + 1, false), arriving(1.0, true)}, {1.0, mid + 1}},
        {"at the edge's ends", {arriving(lo, false), arriving(hi, false), arriving(lo + 0.5 * h, false)}, {}},
    };
    for (const Case& c : cases) {
        // Paving writes into `paves`, so each case starts from its own copy of the prepared steps.
        PavingSteps b = a.b;
        b.sections.edges = c.edges;
        ASSERT_TRUE(b.pave_singular_edges()) << c.name;
        const auto listed = b.paves.find(a.apex().edge);
        std::vector<double> got;
        // An edge without paves may have no entry at all, which leaves `got` empty.
        if (listed != b.paves.end())
            for (const Pave& p : listed->second) {
                got.push_back(p.t);
                EXPECT_EQ(p.vertex, at_apex) << c.name;
            }
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.want[k], 1e-12) << c.name;
        EXPECT_EQ(b.paves.size(), c.want.empty() ? 0u : 1u) << c.name << ": only the apex edge is paved";
    }
}

TEST(PaveSingularEdges, GeneratorsThroughTheApexEndThereAndPaveItsEdge) {
    // The box's face x = 0 holds the cone's axis: it cuts the side along the two generators in
    // that plane, from the apex to the base circle, and the base along a diameter.
    const Apex a({0, -1, -2}, {2, 3, 2});
    ASSERT_NE(a.side, nullptr);
    // These steps are separate from the fixture's own, so the apex and the side are matched below
    // by their ids, not by index or address.
    PavingSteps b = paved_edges(a.model, a.bodies);
    const auto apex = std::find_if(b.vertices.begin(), b.vertices.end(),
                                   [&](const VertexBuild& v) { return holds(v.vertices, a.apex().vertex); });
    ASSERT_NE(apex, b.vertices.end()) << "the apex is a result vertex";
    const std::size_t at_apex = std::size_t(apex - b.vertices.begin());
    // Cutting fills the section edges that pave_singular_edges() reads for arrivals, so it has to
    // come first.
    ASSERT_TRUE(b.cut_sections());
    std::size_t arriving = 0;
    for (const SectionEdge& e : b.sections.edges) {
        const SectionCurve& c = b.sections.curves[e.curve];
        for (std::size_t end = 0; end < 2; ++end) {
            if (e.vertices[end] != at_apex) continue;
            ++arriving;
            // pcurves[0] belongs to the pair's first face, so its (u, v) can be compared with the
            // side's box only if that face is the side.
            ASSERT_EQ(b.paired.pair_infos(c.pair).first.face, a.side->face);
            const Vec2 uv = e.pcurves[0].point(e.range[end]);
            EXPECT_NEAR(uv.y, a.apex_v(), 1e-9);
            EXPECT_GE(uv.x, a.side->uv_min.x);
            EXPECT_LE(uv.x, a.side->uv_max.x);
        }
    }
    EXPECT_EQ(arriving, 2u);
    EXPECT_EQ(b.sections.edges.size(), 3u) << "two generators and the base's diameter";
    ASSERT_TRUE(b.pave_singular_edges());
    const auto paved = b.paves.find(a.apex().edge);
    ASSERT_NE(paved, b.paves.end());
    ASSERT_EQ(paved->second.size(), 2u);
    // The profile lies in the plane z = 0, so u = 0 there, and the plane x = 0 holds the
    // generators a quarter and three quarters of a turn further on.
    EXPECT_NEAR(paved->second[0].t, 0.5 * kPi, 1e-9);
    EXPECT_NEAR(paved->second[1].t, 1.5 * kPi, 1e-9);

    math::Meter meter;
    // The full build must reach the same counts as the steps run by hand above.
    const Interferences whole = ok(build(a.model, a.bodies, meter));
    EXPECT_EQ(whole.section_edges.size(), 3u);
    EXPECT_EQ(whole.paves.at(a.apex().edge).size(), 2u);
    EXPECT_TRUE(whole.contacts.empty());
}

// The side's box measures 2 by 2 by 2, a diagonal of about 3.46, so it resolves about 2.1e-4: far
// more than the 1e-5 used first and far less than the 0.25 used last.
TEST(PaveSingularCandidates, ASectionPassingTheApexTooNearIsRefused) {
    // The box's face x = 1e-5 passes the apex nearer than the side resolves (2^-14 of its box's
    // diagonal) but farther than a quarter of the tolerance.
    const Apex a({1e-5, -1, -2}, {2, 3, 2});
    math::Meter meter;
    const auto refused = build(a.model, a.bodies, meter);
    ASSERT_FALSE(refused);
    // Null for an error of another kind, whose message is then printed.
    const auto* degenerate = refused.error().get_if<OpError::Degenerate>();
    ASSERT_NE(degenerate, nullptr) << refused.error().message();
    EXPECT_EQ(degenerate->reason.text(),
              "a section passes a face's apex or pole without running through it, nearer than the face's (u, v) "
              "resolves");
    ASSERT_EQ(degenerate->entities.size(), 3u);
    EXPECT_EQ(degenerate->entities[0], forward(a.side->face));
    EXPECT_EQ(meter.count(), 0u) << "a failed paving leaves the meter as it was";

    // Far from the apex the section is a plain hyperbola: no apex vertex, no refusal.
    const Apex clear({0.25, -1, -2}, {2, 3, 2});
    // At x = 0.25 the hyperbola peaks where the cone's radius is 0.25, at y = 1.5, half a unit
    // below the apex.
    const PavingSteps b = paved_edges(clear.model, clear.bodies);
    EXPECT_TRUE(std::none_of(b.vertices.begin(), b.vertices.end(),
                             [&](const VertexBuild& v) { return holds(v.vertices, clear.apex().vertex); }));
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pave
