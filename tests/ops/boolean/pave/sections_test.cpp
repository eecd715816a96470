// tests/ops/boolean/pave/sections_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "math/axis.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/sections/sections.h"
#include "ops/construct/primitive_cylinder.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"
#include "support/ops/section_edges.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using ops::testing::Boxes;
using ops::testing::edges_on_line;
using ops::testing::expect_well_formed;
using ops::testing::near;
using ops::testing::OneLine;
using ops::testing::paired;
using ops::testing::paved_edges;
using ops::testing::PavingSteps;
using platform::Vec2;
using platform::Vec3;

TEST(PaveSections, TwoOverlappingBoxesGiveOneEdgePerCrossingFacePairInsideBoth) {
    const Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}};
    PavingSteps b = paved_edges(boxes.model, boxes.bodies);
    ASSERT_TRUE(b.cut_sections());
    // The faces x, y, z = 2 of the first box cross the faces x, y, z = 1 of the second along the
    // six edges of the overlap [1, 2]³ that touch neither (1, 1, 1) nor (2, 2, 2).
    ASSERT_EQ(b.sections.edges.size(), 6u);
    for (const SectionEdge& e : b.sections.edges) {
        EXPECT_DOUBLE_EQ(e.range[1] - e.range[0], 1.0);
        EXPECT_NE(e.vertices[0], e.vertices[1]);
        EXPECT_TRUE(e.shared.empty());
    }
    expect_well_formed(b);
    std::size_t crossing_curves = 0;
    for (const FacePair& p : b.paired.pairs) crossing_curves += meet_curves(p.intersection, geom::MeetKind::Crossing).size();
    EXPECT_EQ(b.sections.curves.size(), crossing_curves);
    for (const SectionCurve& c : b.sections.curves)
        EXPECT_TRUE(std::is_sorted(c.paves.begin(), c.paves.end(),
                                   [](const Pave& x, const Pave& y) { return platform::total_less(x.t, y.t); }));
    EXPECT_TRUE(b.sections.blocks.empty());
}

TEST(PaveSections, ACutThroughATriplePointTakesItsExactParameter) {
    // The third box's bottom face at z = 1.5 cuts the section line x = 2, y = 1 of the first two.
    const Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}, {{0.5, 0.5, 1.5}, {2.5, 2.5, 3.5}}};
    PavingSteps b = paved_edges(boxes.model, boxes.bodies);
    ASSERT_TRUE(b.cut_sections());
    const auto on_line = edges_on_line(b, {2, 1, 0}, {0, 0, 1});
    ASSERT_EQ(on_line.size(), 2u);
    const auto triple = std::find_if(b.meetings.triple_points.begin(), b.meetings.triple_points.end(),
                                     [](const TriplePoint& t) { return near(t.point, {2, 1, 1.5}); });
    ASSERT_NE(triple, b.meetings.triple_points.end());
    ASSERT_TRUE(triple->vertex);
    const SectionCurve& line = b.sections.curves[on_line[0]->curve];
    EXPECT_EQ(line.pair, triple->pair);
    EXPECT_EQ(line.index, triple->curve);
    const auto at = std::find_if(line.paves.begin(), line.paves.end(),
                                 [&](const Pave& p) { return p.vertex == *triple->vertex; });
    ASSERT_NE(at, line.paves.end());
    EXPECT_EQ(at->t, triple->t) << "the exact parameter, not the projection's";
    EXPECT_EQ(on_line[0]->vertices[1], *triple->vertex);
    EXPECT_EQ(on_line[1]->vertices[0], *triple->vertex);
    expect_well_formed(b);
}

TEST(PaveSections, StopsAtOneParameterGiveNoEdgeAndTheLaterVertexStartsTheNext) {
    OneLine s;
    const std::size_t top = s.vertex_at({2, 1, 2});
    const std::size_t first = s.vertex_at({2, 1, 1});
    const std::size_t second = s.vertex_at({2, 1, 1});
    const std::size_t off = s.vertex_at({2, 1.5, 1.5});
    ASSERT_TRUE(s.b.section_curve(s.pair, 0, s.line));
    ASSERT_EQ(s.b.sections.curves.size(), 1u);
    const SectionCurve& c = s.b.sections.curves[0];
    const std::vector<Pave> want = {{1.0, first}, {1.0, second}, {2.0, top}};
    EXPECT_EQ(c.paves, want) << "the vertex off the line is not a stop";
    ASSERT_EQ(s.b.sections.edges.size(), 1u);
    const SectionEdge& e = s.b.sections.edges[0];
    EXPECT_EQ(e.vertices, (std::array<std::size_t, 2>{second, top}));
    EXPECT_EQ(e.range, (std::array<double, 2>{1.0, 2.0}));
    EXPECT_EQ(c.edges, std::vector<std::size_t>{0});
    EXPECT_EQ(s.b.vertices[off].base_tolerance, 0.0);
    EXPECT_EQ(s.b.vertices[top].base_tolerance, e.tolerance);
}

TEST(PaveSections, ALineStopsAcrossItsFacesAndAtTheNearestVertexBeyondEitherEnd) {
    // Vertices on the line x = 2, y = 1 from z = -5 to 7; the pair's faces span z 0..2 and 1..3.
    // Those beyond the nearest one past either end bound no piece that could lie on a face.
    OneLine s;
    const double zs[] = {-5.0, -3.0, 0.5, 1.0, 1.5, 2.0, 5.0, 7.0};
    std::vector<std::size_t> at;
    for (const double z : zs) at.push_back(s.vertex_at({2, 1, z}));
    ASSERT_TRUE(s.b.section_curve(s.pair, 0, s.line));
    const SectionCurve& c = s.b.sections.curves.back();
    std::vector<Pave> want;
    for (std::size_t k = 1; k + 1 < at.size(); ++k) want.push_back({zs[k], at[k]});
    EXPECT_EQ(c.paves, want);
    ASSERT_EQ(c.edges.size(), 2u);
    EXPECT_EQ(s.b.sections.edges[c.edges[0]].vertices, (std::array<std::size_t, 2>{at[3], at[4]}));
    EXPECT_EQ(s.b.sections.edges[c.edges[1]].vertices, (std::array<std::size_t, 2>{at[4], at[5]}));
}

TEST(PaveSections, APassReadsEachFloorAfreshAndTakesInVerticesAddedSinceItBegan) {
    // One pass over two cuts of the line: between them a vertex off the line has its floor raised
    // past its distance (through the pass, as its edges raise floors) and a vertex is added on
    // the line. The second cut stops at both, as a
    // cut with a pass of its own does.
    OneLine s;
    const std::size_t top = s.vertex_at({2, 1, 2});
    const std::size_t bottom = s.vertex_at({2, 1, 1});
    const std::size_t off = s.vertex_at({2, 1 + 1e-5, 1.5});
    SectionCut pass = s.b.cut();
    ASSERT_TRUE(pass.curve(s.pair, 0, s.line));
    EXPECT_EQ(s.b.sections.curves.back().paves, (std::vector<Pave>{{1.0, bottom}, {2.0, top}}));

    pass.pass().raise(s.b.vertices, off, 2e-5);
    const std::size_t late = s.vertex_at({2, 1, 1.75});
    PavingSteps alone = s.b;
    ASSERT_TRUE(pass.curve(s.pair, 0, s.line));
    ASSERT_TRUE(alone.section_curve(s.pair, 0, s.line));
    const std::vector<Pave> want = {{1.0, bottom}, {1.5, off}, {1.75, late}, {2.0, top}};
    EXPECT_EQ(s.b.sections.curves.back().paves, want);
    EXPECT_EQ(alone.sections.curves.back().paves, want);
    EXPECT_EQ(s.b.sections.edges.size(), alone.sections.edges.size());
    for (std::size_t v = 0; v < s.b.vertices.size(); ++v)
        EXPECT_EQ(s.b.vertices[v].base_tolerance, alone.vertices[v].base_tolerance) << v;
}

TEST(PaveSections, APassRulesOutOnlyVerticesNoLineCouldStopAt) {
    // At scales 1e-6 to 1e6: four lines along z, a scale apart, each with twelve vertices on one
    // side of it at about a thousandth of the scale, their tolerance that gap nudged a few ulps
    // either way: for the even lines as their margin, for the odd ones as a floor raised through
    // the pass after it began. Then a vertex that is not a number, and one added later. Every
    // vertex whose projection lies within its tolerance is tried, and some are not.
    for (const double scale : {1e-6, 1.0, 1e6}) {
        OneLine s;
        std::vector<geom::Line> lines;
        std::vector<std::pair<std::size_t, double>> raised;
        for (int j = 0; j < 4; ++j) {
            const Vec3 o{scale * j, scale * 0.5, -scale};
            lines.push_back(*geom::Line::make(o, {0, 0, 1}));
            for (int i = 0; i < 12; ++i) {
                const double gap = scale * 1e-3 * (1 + i / 100.0);
                const std::size_t v = s.vertex_at(o + Vec3{gap, 0, scale * i / 12.0});
                double t = gap;
                for (int nudge = i % 7 - 3; nudge != 0; nudge += nudge < 0 ? 1 : -1)
                    t = std::nextafter(t, nudge < 0 ? 0.0 : 1e300);
                s.b.vertices[v].margin = j % 2 == 0 ? t : 0.0;
                if (j % 2 == 1) raised.emplace_back(v, t);
            }
        }
        const std::size_t lost = s.vertex_at({kNaN, 0, 0});
        SectionPass pass(*s.b.paired.model, s.b.vertices);
        for (const auto& [v, t] : raised) pass.raise(s.b.vertices, v, t);
        const std::size_t late = s.vertex_at(lines[0].origin);
        std::size_t stops = 0;
        for (const geom::Line& l : lines) {
            const std::vector<std::size_t> tried = pass.near(s.b.vertices, l);
            EXPECT_TRUE(std::is_sorted(tried.begin(), tried.end()));
            EXPECT_TRUE(std::binary_search(tried.begin(), tried.end(), lost));
            EXPECT_TRUE(std::binary_search(tried.begin(), tried.end(), late));
            EXPECT_LT(tried.size(), s.b.vertices.size() / 2) << scale << ": the tree rules out the other lines' vertices";
            for (std::size_t v = 0; v < s.b.vertices.size(); ++v) {
                const EndPoint e = s.b.fitter().end_point(v);
                const auto foot = geom::Curve(l).project(e.point);
                if (!foot || !(foot->distance <= e.tolerance)) continue;
                ++stops;
                EXPECT_TRUE(std::binary_search(tried.begin(), tried.end(), v)) << scale << " vertex " << v;
            }
        }
        EXPECT_GT(stops, 20u) << scale;
        const geom::Curve circle = geom::Circle{math::Frame::world(), 1.0};
        EXPECT_EQ(pass.near(s.b.vertices, circle).size(), s.b.vertices.size()) << "any other curve tries every vertex";
    }
}

TEST(PaveSections, APassRulesOutOnlyVerticesBeyondAClosedCurvesBox) {
    // At scales 1e-6 to 1e6: a row of forty vertices along x half the scale apart, their
    // tolerances a few ulps either side of a thousandth of the scale, some as margins and some as
    // floors raised after the pass began; a vertex that is not a number and one added later. For
    // boxes of circles around the row, every vertex whose centre lies within its tolerance of the
    // box is tried, and most of the row is not.
    for (const double scale : {1e-6, 1.0, 1e6}) {
        OneLine s;
        std::vector<std::pair<std::size_t, double>> raised;
        std::vector<std::size_t> row;
        for (int i = 0; i < 40; ++i) {
            const double gap = scale * 1e-3;
            double t = gap;
            for (int nudge = i % 7 - 3; nudge != 0; nudge += nudge < 0 ? 1 : -1)
                t = std::nextafter(t, nudge < 0 ? 0.0 : 1e300);
            const std::size_t v = s.vertex_at({scale * i / 2.0, scale * 0.25, gap});
            row.push_back(v);
            s.b.vertices[v].margin = i % 2 == 0 ? t : 0.0;
            if (i % 2 == 1) raised.emplace_back(v, t);
        }
        const std::size_t lost = s.vertex_at({kNaN, 0, 0});
        SectionPass pass(*s.b.paired.model, s.b.vertices);
        for (const auto& [v, t] : raised) pass.raise(s.b.vertices, v, t);
        const std::size_t late = s.vertex_at({scale * 60, 0, 0});
        std::size_t stops = 0;
        // Circles in the plane z = 0 touching the row's tolerances, short of them, and past them.
        for (const double x : {0.0, 5.25, 10.0, 19.75}) {
            const math::Frame frame = *math::Frame::make({scale * x, 0, 0}, {0, 0, 1}, {1, 0, 0});
            const geom::Curve circle = geom::Circle{frame, scale * 0.25};
            const math::Aabb box = *circle.bounds(0.0, 2 * M_PI);
            const std::vector<std::size_t> tried = pass.near(s.b.vertices, circle, &box);
            EXPECT_TRUE(std::is_sorted(tried.begin(), tried.end()));
            EXPECT_TRUE(std::binary_search(tried.begin(), tried.end(), lost));
            EXPECT_TRUE(std::binary_search(tried.begin(), tried.end(), late));
            const auto tried_of_row = std::count_if(row.begin(), row.end(), [&](std::size_t v) {
                return std::binary_search(tried.begin(), tried.end(), v);
            });
            EXPECT_LT(tried_of_row, 20) << scale << ": the tree rules out the far vertices";
            for (std::size_t v = 0; v < s.b.vertices.size(); ++v) {
                const EndPoint e = s.b.fitter().end_point(v);
                const Vec3 p = e.point;
                const double t = e.tolerance;
                const bool beyond = p.x + t < box.min.x || p.x - t > box.max.x || p.y + t < box.min.y ||
                                    p.y - t > box.max.y || p.z + t < box.min.z || p.z - t > box.max.z;
                if (beyond) continue;
                ++stops;
                EXPECT_TRUE(std::binary_search(tried.begin(), tried.end(), v)) << scale << " vertex " << v;
            }
        }
        EXPECT_GE(stops, 4u) << scale;
    }
}

TEST(PaveSections, ASegmentAlongABlockOfAnEdgeTheCurveDoesNotCoincideWithIsAnAlongRecord) {
    // The second box's edge x = 1, y = 1 bounds the pair's face y = 1; a section line through its
    // two end vertices tilted by 1e-9 stays within the tolerance of it without coinciding with it
    // (beyond the angular tolerance), so the segment runs along the edge's one block.
    OneLine s;
    const EdgeInfo& e = ops::testing::edge_between(s.b, 1, {1, 1, 1}, {1, 1, 3});
    const auto on_vertex = [&](const EdgeEnd& end) {
        VertexBuild v;
        v.points = {end.point};
        v.vertices = {end.vertex};
        v.margin = 1e-7;
        s.b.vertices.push_back(v);
    };
    on_vertex(e.start);
    on_vertex(e.end);
    const Vec3 d = e.end.point - e.start.point;
    const geom::Curve tilted = *geom::Line::make(e.start.point, d + Vec3{1e-9, 0, 0});
    ASSERT_TRUE(s.b.section_curve(s.pair, 0, tilted));
    EXPECT_TRUE(s.b.sections.edges.empty());
    ASSERT_EQ(s.b.sections.blocks.size(), 1u);
    const Along& along = s.b.sections.blocks[0];
    EXPECT_EQ(along.block, blocks_of(s.b.paves, e).at(0));
    EXPECT_EQ(along.pair, s.pair);
    EXPECT_EQ(along.operand, 1u);
    EXPECT_EQ(along.edge, e.edge);

    // The edge's own line coincides with it: the segment lies along the face's boundary and is
    // dropped without a record.
    s.b.sections.blocks.clear();
    ASSERT_TRUE(s.b.section_curve(s.pair, 0, *geom::Line::make(e.start.point, d)));
    EXPECT_TRUE(s.b.sections.blocks.empty());
    EXPECT_TRUE(s.b.sections.edges.empty());
}

TEST(PaveSections, ASegmentAlongAThirdOperandsEdgeLyingOnBothFacesIsThatEdgeLaidOntoBoth) {
    // Three boxes in an L overlapping by 0.3: the second's face y = 1.3 and the third's x = 1.3
    // cross along x = y = 1.3, inside both, where the first box's edge lies on both faces. The
    // segment is that edge, recorded for the coincident step and laid onto each face once; no
    // section edge runs beside it.
    const Boxes boxes{{{0, 0, 0}, {1.3, 1.3, 1.3}}, {{1, 0, 0}, {2.3, 1.3, 1.3}}, {{0, 1, 0}, {1.3, 2.3, 1.3}}};
    PavingSteps b = paved_edges(boxes.model, boxes.bodies);
    ASSERT_TRUE(b.cut_sections());
    EXPECT_TRUE(edges_on_line(b, {1.3, 1.3, 0}, {0, 0, 1}).empty());
    const EdgeInfo& e = ops::testing::edge_between(b, 0, {1.3, 1.3, 0}, {1.3, 1.3, 1.3});
    const auto lying = std::find_if(b.sections.blocks.begin(), b.sections.blocks.end(),
                                    [&](const Along& a) { return a.edge == e.edge; });
    ASSERT_NE(lying, b.sections.blocks.end());
    EXPECT_TRUE(lying->lying);
    EXPECT_EQ(lying->operand, 0u);
    const auto [p, q] = b.paired.pairs.at(lying->pair).operands;
    EXPECT_EQ(std::min(p, q), 1u);
    EXPECT_EQ(std::max(p, q), 2u);
    expect_well_formed(b);

    ASSERT_TRUE(b.coincident());
    std::vector<std::size_t> onto;
    for (const EdgeImage& i : b.laid.images)
        if (i.edge == e.edge) onto.push_back(i.face_operand);
    std::sort(onto.begin(), onto.end());
    EXPECT_EQ(onto, (std::vector<std::size_t>{1, 2}));
}

TEST(PaveSections, AStopTakesTheExactParameterOfItsCrossingOrTriplePointOnThatCurve) {
    // A vertex 1e-9 off the line at z = 1.25, whose own record says where it lies on curve 0 of
    // the pair; records of another pair, or joining a curve with itself, are passed over.
    const double exact = 1.25 + 1e-10;
    const Vec3 off{2, 1 + 1e-9, 1.25};
    struct Case {
        const char* name;
        std::vector<SectionCrossing> crossings;
        std::vector<TriplePoint> triples;
        bool exact;
    };
    const auto crossing = [&](std::size_t pair, std::array<std::size_t, 2> curves, std::array<double, 2> params) {
        return SectionCrossing{std::nullopt, pair, curves, params, off, false};
    };
    const auto triple = [&](std::size_t pair, std::size_t curve) {
        return TriplePoint{std::nullopt, pair, curve, topo::FaceId{}, exact, off};
    };
    OneLine s;
    const std::size_t p = s.pair, other = p + 1;
    const Case cases[] = {
        {"a section crossing, the curve first", {crossing(p, {0, 1}, {exact, 7.0})}, {}, true},
        {"a section crossing, the curve second", {crossing(p, {1, 0}, {7.0, exact})}, {}, true},
        {"a triple point", {}, {triple(p, 0)}, true},
        {"a crossing before a triple point", {crossing(p, {0, 1}, {exact, 7.0})}, {triple(p, 0)}, true},
        {"a crossing of another pair", {crossing(other, {0, 1}, {exact, 7.0})}, {}, false},
        {"a crossing of a curve with itself", {crossing(p, {0, 0}, {exact, exact})}, {}, false},
        {"a triple point on another curve", {}, {triple(p, 1)}, false},
        {"none", {}, {}, false},
    };
    for (const Case& c : cases) {
        OneLine t;
        t.b.meetings.section_crossings = c.crossings;
        t.b.meetings.triple_points = c.triples;
        const std::size_t v = t.vertex_at(off);
        for (std::size_t k = 0; k < c.crossings.size(); ++k) t.b.vertices[v].section_crossings.push_back(k);
        for (std::size_t k = 0; k < c.triples.size(); ++k) t.b.vertices[v].triple_points.push_back(k);
        ASSERT_TRUE(t.b.section_curve(t.pair, 0, t.line)) << c.name;
        const std::vector<Pave>& paves = t.b.sections.curves.at(0).paves;
        ASSERT_EQ(paves.size(), 1u) << c.name;
        if (c.exact)
            EXPECT_EQ(paves[0].t, exact) << c.name;
        else
            EXPECT_EQ(paves[0].t, 1.25) << c.name << ": the projection's parameter";
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pave
