// tests/check/classify/domain/face_domain_index_test.cpp: a domain's side index built under a poll.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/curve.h"
#include "geom/curve2.h"
#include "math/control.h"
#include "support/geom/band_lists.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using topo::record::EdgeGeometry;
using topo::record::Loop;

// A plane face [0, 4]² with a round hole of 6,000 sides and a square one, its loops of line
// edges and line pcurves.
struct HoledFace {
    topo::Model model;
    topo::FaceId face;

    HoledFace() {
        const geom::Surface plane = geom::Plane{};
        std::vector<Vec2> round;
        for (int k = 0; k < 6000; ++k) {
            const double a = -k * std::numbers::pi / 3000;
            round.push_back({2 + std::cos(a), 2 + std::sin(a)});
        }
        face = model.push_face({model.add_surface(plane),
                                {loop(plane, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}), loop(plane, round),
                                 loop(plane, {{0.2, 0.2}, {0.2, 0.4}, {0.4, 0.4}, {0.4, 0.2}})},
                                1e-7});
    }

    // The closed polygon through `uv` in its order.
    Loop loop(const geom::Surface& surface, const std::vector<Vec2>& uv) {
        std::vector<topo::VertexId> v;
        for (const Vec2 p : uv) v.push_back(model.push_vertex({surface.point(p.x, p.y), 1e-7}));
        Loop out;
        for (std::size_t i = 0; i < uv.size(); ++i) {
            const std::size_t j = (i + 1) % uv.size();
            const platform::Vec3 a = (*model.vertex(v[i]))->point, b = (*model.vertex(v[j]))->point;
            const double length = (b - a).norm();
            const topo::CurveId c = model.add_curve(geom::Line::make(a, b - a).value());
            const topo::EdgeId e = model.push_edge(
                {EdgeGeometry::Curve{c, math::Interval::make(0, length).value()}, v[i], v[j], 1e-7});
            const topo::Curve2Id p = model.add_curve2(geom::Line2{uv[i], (uv[j] - uv[i]) / length});
            out.coedges.push_back({e, topo::Orientation::Forward, p});
        }
        return out;
    }

    // The face's domain at 1e-3, its polygons let go as a boolean lets a far face's go.
    FaceDomain let_go() const {
        FaceDomain domain = FaceDomain::of(model, face, 1e-3).value();
        domain.release_polygons(model);
        return domain;
    }
};

// A poll that answers stop from its `stop_from`-th call on (never when 0), counting its calls.
struct CountingPoll {
    std::uint64_t asked = 0, stop_from = 0;
    bool operator()() { return ++asked >= stop_from && stop_from != 0; }
};

bool same_index(const geom::region::SideIndex& a, const geom::region::SideIndex& b) {
    return a.sides() == b.sides() && geom::testing::band_lists(a) == geom::testing::band_lists(b) && a.band_height() == b.band_height();
}

// The metered build chords the polygons let go and files their sides under the poll, charging no
// step, and gives the index the unmetered build gives. A stop at any ask leaves the index unbuilt,
// and the next build (here from four threads at once, two metered, two not) makes the same index
// for every one of them.
TEST(FaceDomainIndex, AStoppedBuildLeavesTheIndexForTheNextToBuild) {
    const HoledFace f;
    const FaceDomain kept = FaceDomain::of(f.model, f.face, 1e-3).value();
    const geom::region::SideIndex& want = kept.index();
    ASSERT_GE(want.sides().size(), 6000u);

    CountingPoll counting;
    math::Meter whole(std::nullopt, math::Poll(counting));
    const FaceDomain counted = f.let_go();
    ASSERT_TRUE(counted.index(whole));
    EXPECT_TRUE(counted.indexed());
    EXPECT_TRUE(same_index(counted.index(), want));
    EXPECT_EQ(whole.count(), 0u);
    // One ask per loop chorded, and at least one per 4,096 sides filed.
    EXPECT_GT(counting.asked, 3u + 1u);

    for (std::uint64_t k = 1; k <= counting.asked; ++k) {
        const FaceDomain domain = f.let_go();
        CountingPoll stopping{0, k};
        math::Meter meter(std::nullopt, math::Poll(stopping));
        const auto stopped = domain.index(meter);
        ASSERT_FALSE(stopped) << "stopped at ask " << k;
        EXPECT_EQ(stopped.error(), (math::Interrupted{0, math::StopCause::Poll})) << "stopped at ask " << k;
        EXPECT_EQ(stopping.asked, k) << "asked again after the stop at ask " << k;
        EXPECT_FALSE(domain.indexed()) << "stopped at ask " << k;

        bool same[4] = {};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t)
            readers.emplace_back([&domain, &want, &same, t] {
                if (t % 2 == 0) {
                    math::Meter unstopped;
                    if (!domain.index(unstopped)) return;
                }
                same[t] = same_index(domain.index(), want) && domain.indexed();
            });
        for (std::thread& r : readers) r.join();
        for (int t = 0; t < 4; ++t) EXPECT_TRUE(same[t]) << "reader " << t << " after the stop at ask " << k;
        EXPECT_TRUE(same_index(domain.index(), want)) << "built after the stop at ask " << k;
    }
}

}  // namespace
}  // namespace norve::check
