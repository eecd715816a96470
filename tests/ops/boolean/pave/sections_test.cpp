// tests/ops/boolean/pave/sections_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "math/axis.h"
#include "ops/boolean/pave/hits.h"
#include "ops/boolean/pave/sections.h"
#include "ops/construct/primitive_cylinder.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using norve::testing::numbers::kPi;
using ops::testing::Boxes;
using ops::testing::flat_face_at;
using ops::testing::near;
using ops::testing::ok;
using ops::testing::paired;
using ops::testing::paved_edges;
using ops::testing::PavingSteps;
using platform::Vec2;
using platform::Vec3;

// Every section edge's ends lie on its vertices, its pcurves on both faces trace its curve, and
// its vertices' floors hold its tolerance.
void expect_well_formed(const PavingSteps& b) {
    for (std::size_t k = 0; k < b.sections.edges.size(); ++k) {
        const SectionEdge& e = b.sections.edges[k];
        ASSERT_LT(e.curve, b.sections.curves.size());
        const SectionCurve& c = b.sections.curves[e.curve];
        EXPECT_NE(std::find(c.edges.begin(), c.edges.end(), k), c.edges.end()) << k;
        EXPECT_LT(e.range[0], e.range[1]) << k;
        const auto [fa, fb] = b.paired.pair_infos(c.pair);
        EXPECT_GE(e.tolerance, platform::larger(fa.tolerance, fb.tolerance)) << k;
        const geom::Surface* surfaces[] = {&*fa.surface, &*fb.surface};
        for (std::size_t end = 0; end < 2; ++end) {
            const EndPoint v = b.fitter().end_point(e.vertices[end]);
            EXPECT_LE((c.curve.point(e.range[end]) - v.point).norm(), v.tolerance) << k;
            EXPECT_GE(b.vertices[e.vertices[end]].base_tolerance, e.tolerance) << k;
            for (std::size_t side = 0; side < 2; ++side) {
                const Vec2 uv = e.pcurves[side].point(e.range[end]);
                EXPECT_LE((surfaces[side]->point(uv.x, uv.y) - v.point).norm(), v.tolerance) << k << " " << side;
            }
        }
        for (std::size_t side = 0; side < 2; ++side)
            EXPECT_LE(b.fitter().residual(e.pcurves[side], *surfaces[side], c.curve, e.range[0], e.range[1]), e.tolerance) << k;
    }
}

// The section edges whose two ends both lie on the line through p along d.
std::vector<const SectionEdge*> edges_on_line(const PavingSteps& b, Vec3 p, Vec3 d) {
    std::vector<const SectionEdge*> out;
    const auto on = [&](Vec3 q) { return (q - p).cross(d).norm() < 1e-9; };
    for (const SectionEdge& e : b.sections.edges) {
        const geom::Curve& c = b.sections.curves[e.curve].curve;
        if (on(c.point(e.range[0])) && on(c.point(e.range[1]))) out.push_back(&e);
    }
    return out;
}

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

// The first box's face x = 2 and the second's face y = 1 as one pair, whose section is the line
// x = 2, y = 1 along z; result vertices placed by hand.
struct OneLine {
    Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}};
    PavingSteps b = paired(boxes.model, boxes.bodies);
    std::size_t pair = 0;
    geom::Curve line = *geom::Line::make({2, 1, 0}, {0, 0, 1});

    OneLine() {
        const topo::FaceId x2 = flat_face_at(b, 0, 0, 2.0).face, y1 = flat_face_at(b, 1, 1, 1.0).face;
        pair = b.paired.pair_of.at({x2, y1});
    }
    std::size_t vertex_at(Vec3 p) {
        VertexBuild v;
        v.points = {p};
        v.margin = 1e-7;
        b.vertices.push_back(v);
        return b.vertices.size() - 1;
    }
};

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

TEST(PaveSections, ASharedSectionAboveTheMaximumToleranceNamesTheFurtherFace) {
    const Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 0.5}, {3, 3, 1.5}}, {{1.5, 1, 0.5}, {3.5, 3, 1.5}}};
    PavingSteps b = paved_edges(boxes.model, boxes.bodies);
    const topo::FaceId x2 = flat_face_at(b, 0, 0, 2.0).face, third = flat_face_at(b, 2, 1, 1.0).face;
    const std::size_t later = b.paired.pair_of.at({x2, third});
    std::optional<OpError> failed;
    for (std::size_t p = 0; p < b.paired.pairs.size() && !failed; ++p) {
        if (p == later) b.paired.precision.max_tolerance = 1e-9;
        for (const auto& [k, meet] : meet_curves(b.paired.pairs[p].intersection, geom::MeetKind::Crossing))
            if (auto r = b.section_curve(p, k, meet.curve); !r) {
                failed = r.error();
                break;
            }
    }
    ASSERT_TRUE(failed) << "the shared section needs the pair tolerance";
    const auto* tolerance = failed->get_if<OpError::Tolerance>();
    ASSERT_NE(tolerance, nullptr) << failed->message();
    EXPECT_EQ(tolerance->entity, forward(third));
}

TEST(PaveSections, ASegmentWhoseMiddleLeavesEitherFaceIsDropped) {
    // Stops at z = 0.5 (below the second box) and 1 and 2: only [1, 2] lies in both faces.
    OneLine s;
    s.vertex_at({2, 1, 0.5});
    const std::size_t low = s.vertex_at({2, 1, 1});
    const std::size_t high = s.vertex_at({2, 1, 2});
    ASSERT_TRUE(s.b.section_curve(s.pair, 0, s.line));
    ASSERT_EQ(s.b.sections.edges.size(), 1u);
    EXPECT_EQ(s.b.sections.edges[0].vertices, (std::array<std::size_t, 2>{low, high}));
}

TEST(PaveSections, TooLargeAToleranceFailsNamingThePairsFirstFace) {
    OneLine s;
    s.vertex_at({2, 1, 1});
    s.vertex_at({2, 1, 2});
    s.b.paired.precision.max_tolerance = 1e-9;
    const auto made = s.b.section_curve(s.pair, 0, s.line);
    ASSERT_FALSE(made);
    const auto* tolerance = made.error().get_if<OpError::Tolerance>();
    ASSERT_NE(tolerance, nullptr);
    EXPECT_EQ(tolerance->entity, forward(s.b.paired.pair_infos(s.pair).first.face));
    EXPECT_EQ(tolerance->wanted, 1e-7);
    EXPECT_EQ(made.error().message(), tolerance->entity.text() + " would need tolerance 0.0000001, above the model's maximum");
    EXPECT_TRUE(s.b.sections.curves.empty()) << "the curve is not appended";
}

TEST(PaveSections, ASegmentAlongABoundaryEdgeOfEitherFaceIsDropped) {
    // The second box [1, 3] × [0, 2] × [1, 3] shares the plane y = 0 with the first: the section
    // of the first's face y = 0 with the second's face z = 1 runs along the latter's edge.
    const Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 0, 1}, {3, 2, 3}}};
    PavingSteps b = paved_edges(boxes.model, boxes.bodies);
    ASSERT_TRUE(b.cut_sections());
    EXPECT_TRUE(edges_on_line(b, {0, 0, 1}, {1, 0, 0}).empty());
    EXPECT_FALSE(b.sections.edges.empty());
    expect_well_formed(b);
}

TEST(PaveSections, ACurveRepeatedByAThirdOperandIsSharedNotDoubled) {
    // The second and third boxes both have a face on y = 1 that the first box's face x = 2 cuts
    // along the same line between the same two vertices.
    const Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 0.5}, {3, 3, 1.5}}, {{1.5, 1, 0.5}, {3.5, 3, 1.5}}};
    PavingSteps b = paved_edges(boxes.model, boxes.bodies);
    ASSERT_TRUE(b.cut_sections());
    const auto on_line = edges_on_line(b, {2, 1, 0}, {0, 0, 1});
    ASSERT_EQ(on_line.size(), 1u);
    const SectionEdge& e = *on_line[0];
    const FacePair& own = b.paired.pairs[b.sections.curves[e.curve].pair];
    EXPECT_EQ(own.operands, (std::array<std::size_t, 2>{0, 1}));
    ASSERT_EQ(e.shared.size(), 1u);
    const SharedSection& shared = e.shared[0];
    EXPECT_EQ(b.paired.pairs[shared.pair].operands, (std::array<std::size_t, 2>{0, 2}));
    EXPECT_EQ(shared.face, flat_face_at(b, 2, 1, 1.0).face);
    const FaceInfo& third = flat_face_at(b, 2, 1, 1.0);
    for (const double t : {e.range[0], e.range[1]}) {
        const Vec2 uv = shared.pcurve.point(t);
        EXPECT_TRUE(near(third.surface->point(uv.x, uv.y), b.sections.curves[e.curve].curve.point(t)));
    }
    expect_well_formed(b);
}

// A cylinder of radius 0.5 on the z axis from z = -1 to 2 through the box [-2, 2]² × [0, 1].
struct Through {
    topo::Model model;
    std::vector<topo::Body> bodies;
    Through(double box_half = 2.0) {
        math::Meter meter;
        bodies.push_back(ok(primitive_cylinder(model, *math::Axis::make({0, 0, -1}, {0, 0, 1}), 0.5, 3.0, meter)).body);
        bodies.push_back(ops::testing::paving_box(model, {-box_half, -box_half, 0}, {box_half, box_half, 1}));
    }
};

const FaceInfo& wall_of(const PavingSteps& b) {
    const auto it = std::find_if(b.paired.faces[0].begin(), b.paired.faces[0].end(),
                                 [](const FaceInfo& f) { return geom::holds<geom::Cylinder>(*f.surface); });
    if (it == b.paired.faces[0].end()) throw std::runtime_error("no wall");
    return *it;
}

TEST(PaveSections, AClosedCurveMeetingNoVertexGetsOneOfItsOwnInsideBothFaces) {
    const Through t;
    PavingSteps b = paired(t.model, t.bodies);
    const std::size_t p = b.paired.pair_of.at({wall_of(b).face, flat_face_at(b, 1, 2, 1.0).face});
    const auto circles = meet_curves(b.paired.pairs[p].intersection, geom::MeetKind::Crossing);
    ASSERT_EQ(circles.size(), 1u);
    const geom::Curve& circle = circles[0].second.curve;
    ASSERT_TRUE(b.section_curve(p, circles[0].first, circle));
    ASSERT_EQ(b.vertices.size(), 1u);
    const VertexBuild& v = b.vertices[0];
    EXPECT_EQ(v.origin, (VertexOrigin{VertexOrigin::ClosedSection{p, circles[0].first}}));
    const auto [fa, fb] = b.paired.pair_infos(p);
    EXPECT_EQ(v.margin, platform::larger(fa.tolerance, fb.tolerance));
    EXPECT_TRUE(near(v.points.at(0), circle.point(circle.domain().lo)));
    ASSERT_EQ(b.sections.edges.size(), 1u);
    const SectionEdge& e = b.sections.edges[0];
    EXPECT_EQ(e.vertices, (std::array<std::size_t, 2>{0, 0}));
    EXPECT_EQ(e.range[0], circle.domain().lo);
    EXPECT_LE(e.range[1] - e.range[0], 2 * kPi);
    EXPECT_GT(e.range[1], std::nextafter(circle.domain().lo + 2 * kPi, 0.0) - 1e-15);
    EXPECT_EQ(b.sections.curves.at(0).paves, (std::vector<Pave>{{circle.domain().lo, 0}}));
    expect_well_formed(b);

    // A box too small for the circle: its top face lies inside the circle, which meets nothing.
    const Through small(0.25);
    PavingSteps outside = paired(small.model, small.bodies);
    const std::size_t q = outside.paired.pair_of.at({wall_of(outside).face, flat_face_at(outside, 1, 2, 1.0).face});
    const auto curves = meet_curves(outside.paired.pairs[q].intersection, geom::MeetKind::Crossing);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_TRUE(outside.section_curve(q, curves[0].first, curves[0].second.curve));
    EXPECT_TRUE(outside.vertices.empty());
    EXPECT_TRUE(outside.sections.edges.empty());
    ASSERT_EQ(outside.sections.curves.size(), 1u);
    EXPECT_TRUE(outside.sections.curves[0].paves.empty());
}

TEST(PaveSections, ArcsCutAtTheCylinderSeamStayInTheWallsDomain) {
    // A box from x = 0.5 cuts the cylinder of radius 1 in two lines and two arcs across its seam at
    // x = 1; the seam's hits on the box cut each arc in two.
    topo::Model model;
    math::Meter meter;
    const topo::Body bodies[] = {
        ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1.0, 2.0, meter)).body,
        ops::testing::paving_box(model, {0.5, -3, 0.5}, {3, 3, 1.5})};
    PavingSteps b = paved_edges(model, bodies);
    ASSERT_TRUE(b.cut_sections());
    EXPECT_EQ(b.sections.edges.size(), 6u);
    expect_well_formed(b);
    const FaceInfo& wall = wall_of(b);
    for (const SectionEdge& e : b.sections.edges) {
        const SectionCurve& c = b.sections.curves[e.curve];
        ASSERT_EQ(b.paired.pair_infos(c.pair).first.face, wall.face);
        for (const double t : b.paired.sample_params(e.range[0], e.range[1])) {
            const double u = e.pcurves[0].point(t).x;
            EXPECT_GE(u, wall.uv_min.x - 1e-9);
            EXPECT_LE(u, wall.uv_max.x + 1e-9);
        }
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pave
