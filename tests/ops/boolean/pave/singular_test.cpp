// tests/ops/boolean/pave/singular_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "math/axis.h"
#include "ops/boolean/pave/build.h"
#include "ops/sweep/revolve.h"
#include "support/expect_ok.h"
#include "support/numbers.h"
#include "support/paving_fixture.h"
#include "support/profile_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using norve::testing::numbers::kPi;
using ops::testing::near;
using ops::testing::ok;
using ops::testing::paired;
using platform::Vec2;
using platform::Vec3;

// A cone of base radius 1 in the plane y = 0 with its apex at (0, 2, 0), and a box through it.
struct Apex {
    topo::Model model;
    std::vector<topo::Body> bodies;
    Build b;
    std::size_t pair = 0;  // a pair whose first face is the cone's side
    const FaceInfo* side = nullptr;

    explicit Apex(Vec3 box_min = {-2, 1, -2}, Vec3 box_max = {2, 3, 2}) {
        math::Meter meter;
        const auto triangle = norve::testing::profile(norve::testing::polygon({{0, 0}, {1, 0}, {0, 2}}));
        bodies.push_back(ok(sweep::revolve(model, triangle, *math::Axis::make({0, 0, 0}, {0, 1, 0}), 2 * kPi, meter)).body);
        bodies.push_back(ops::testing::paving_box(model, box_min, box_max));
        b = paired(model, bodies);
        for (std::size_t p = 0; p < b.pairs.size() && !side; ++p)
            if (!b.pair_infos(p).first.singular.empty()) {
                pair = p;
                side = &b.pair_infos(p).first;
            }
    }
    const Singular& apex() const { return side->singular.at(0); }
    std::size_t vertex(std::vector<topo::VertexId> ids, Vec3 p) {
        VertexBuild v;
        v.points = {p};
        v.vertices = std::move(ids);
        v.margin = 1e-7;
        b.vertices.push_back(v);
        return b.vertices.size() - 1;
    }
    // The apex's v on the side's (u, v).
    double apex_v() const { return apex().pcurve->point(apex().range.lo).y; }
};

TEST(PaveSingularArrival, ClampsAnEndAtTheApexIntoTheFacesPeriodicRange) {
    Apex a;
    ASSERT_NE(a.side, nullptr);
    const std::size_t at_apex = a.vertex({a.apex().vertex}, a.apex().point);
    const std::size_t elsewhere = a.vertex({}, {1, 0, 0});
    const double lo = a.side->uv_min.x, hi = a.side->uv_max.x, v = a.apex_v();
    struct Case {
        const char* name;
        std::size_t vertex;
        Vec2 end;
        std::optional<Vec2> want;
    };
    const Case cases[] = {
        {"inside the range", at_apex, {0.5 * lo + 0.5 * hi, v}, std::nullopt},
        {"below the range", at_apex, {lo - 0.5, v}, Vec2{lo, v}},
        {"above the range", at_apex, {hi + 1.0, v + 0.25}, Vec2{hi, v + 0.25}},
        {"a vertex without the apex", elsewhere, {lo - 0.5, v}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ok(a.b.singular_arrival(*a.side, c.vertex, c.end)), c.want) << c.name;

    FaceInfo unordered = *a.side;
    unordered.uv_min.x = kNaN;
    const auto refused = a.b.singular_arrival(unordered, at_apex, {0.0, v});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "kernel bug: an ordered (u, v) box of a face at an apex or pole was not found");
    EXPECT_FALSE(a.b.vertex_uv(0, *a.side, at_apex, {0.0, v})) << "the apex has no single (u, v)";
}

TEST(PaveSingularEdges, AnArrivalStrictlyInsideTheApexEdgeGetsOnePave) {
    Apex a;
    ASSERT_NE(a.side, nullptr);
    const std::size_t at_apex = a.vertex({a.apex().vertex}, a.apex().point);
    const std::size_t base = a.vertex({}, {1, 0, 0});
    const double v = a.apex_v();
    const double lo = a.apex().range.lo, hi = a.apex().range.hi;
    a.b.section_curves.push_back({*geom::Line::make({0, 2, 0}, {1, -2, 0}), {}, {}, a.pair, 0});
    // A section edge arriving at the apex where the apex edge's pcurve is at sigma, with its
    // pcurve on the pair's second face anywhere.
    const auto arriving = [&](double sigma, bool reversed) {
        const Vec2 at{a.apex().pcurve->point(sigma).x, v};
        const geom::Curve2 other = *geom::Line2::make({0, 0}, {1, 0});
        if (reversed) return SectionEdge{{*geom::Line2::make(at, {0, -1}), other}, {}, 0, {-1.0, 0.0}, {base, at_apex}, 1e-7};
        return SectionEdge{{*geom::Line2::make(at, {0, 1}), other}, {}, 0, {0.0, 1.0}, {at_apex, base}, 1e-7};
    };
    const double h = a.b.precision.angular_tolerance;  // the slack on a unit-speed pcurve
    struct Case {
        const char* name;
        std::vector<SectionEdge> edges;
        std::vector<double> want;  // the paves' parameters
    };
    const double mid = 0.5 * lo + 0.5 * hi;
    const Case cases[] = {
        {"one arrival", {arriving(1.0, false)}, {1.0}},
        {"arriving at its end vertex", {arriving(2.0, true)}, {2.0}},
        {"two arrivals within the slack", {arriving(1.0, false), arriving(1.0 + 0.5 * h, false)}, {1.0}},
        {"two arrivals apart, sorted", {arriving(mid + 1, false), arriving(1.0, true)}, {1.0, mid + 1}},
        {"at the edge's ends", {arriving(lo, false), arriving(hi, false), arriving(lo + 0.5 * h, false)}, {}},
    };
    for (const Case& c : cases) {
        Build b = a.b;
        b.section_edges = c.edges;
        ASSERT_TRUE(b.pave_singular_edges()) << c.name;
        const auto listed = b.paves.find(a.apex().edge);
        std::vector<double> got;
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

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pave
