// tests/ops/boolean/pave/coincident_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ops/boolean/pave/build.h"
#include "ops/boolean/pave/coincident/coincident.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/construct/transform.h"
#include "support/numbers.h"
#include "support/ops/coincident_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;
using ops::testing::before_coincident;
using ops::testing::Boxes;
using ops::testing::Coinciding;
using ops::testing::edge_between;
using ops::testing::flat_face_at;
using ops::testing::near;
using ops::testing::ok;
using ops::testing::paved_edges;
using ops::testing::PavingSteps;
using platform::Vec3;

const EdgeInfo& record(const PavingSteps& b, std::size_t operand, topo::EdgeId id) {
    const EdgeInfo* e = b.paired.edge_record(operand, id);
    if (!e) throw std::runtime_error("no such edge record");
    return *e;
}

// Whether the pcurve on the face traces the curve over [t0, t1] within `within`.
bool traces(const geom::Curve2& pcurve, const FaceInfo& face, const geom::Curve& curve, double t0, double t1,
            double within = 1e-9) {
    for (const double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const double t = t0 + f * (t1 - t0);
        const platform::Vec2 uv = pcurve.point(t);
        if (!near(face.surface->point(uv.x, uv.y), curve.point(t), within)) return false;
    }
    return true;
}

// The face of operand `operand` whose coedge on `edge` carries the parameter-space curve `pcurve`.
const FaceInfo* face_of_coedge(const PavingSteps& b, std::size_t operand, topo::EdgeId edge, topo::Curve2Id pcurve) {
    for (const FaceInfo& f : b.paired.faces[operand])
        for (const topo::record::Loop& loop : ok(b.paired.model->face(f.face))->loops)
            for (const topo::record::Coedge& c : loop.coedges)
                if (c.edge == edge && c.pcurve == pcurve) return &f;
    return nullptr;
}

// Every common block of two coinciding boxes: standing on the first's edge, merged from the
// second's, each pair of blocks once, ends corresponding (crosswise when reversed), a laid curve
// per use of the merged edge, the end vertices raised to the block's tolerance.
void expect_one_block_per_coinciding_edge(const PavingSteps& b) {
    ASSERT_EQ(b.paired.edges[0].size(), 12u);
    ASSERT_EQ(b.laid.common_blocks.size(), 12u);
    EXPECT_TRUE(b.laid.images.empty());
    const Holders holders(b.vertices);
    std::set<topo::EdgeId> standing, merged;
    for (const CommonBlock& c : b.laid.common_blocks) {
        const std::string name = c.standing_edge.text() + "/" + c.merged_edge.text();
        standing.insert(c.standing_edge);
        merged.insert(c.merged_edge);
        const EdgeInfo& s = record(b, 0, c.standing_edge);
        const EdgeInfo& m = record(b, 1, c.merged_edge);
        EXPECT_EQ(c.standing_block, 0u) << name;
        EXPECT_EQ(c.merged_block, 0u) << name;
        const EdgeEnd& m_start = c.reversed ? m.end : m.start;
        const EdgeEnd& m_end = c.reversed ? m.start : m.end;
        EXPECT_TRUE(near(s.start.point, m_start.point) && near(s.end.point, m_end.point)) << name;
        EXPECT_EQ(holders.of(s.start.vertex), holders.of(m_start.vertex)) << name;
        EXPECT_EQ(holders.of(s.end.vertex), holders.of(m_end.vertex)) << name;

        const FacePair& pair = b.paired.pairs.at(c.pair);
        EXPECT_TRUE(pair.intersection.is<geom::SurfaceIntersection::Coincident>()) << name;
        EXPECT_TRUE(bounds_edge(b.paired.pair_infos(c.pair).first, c.standing_edge)) << name;
        EXPECT_TRUE(bounds_edge(b.paired.pair_infos(c.pair).second, c.merged_edge)) << name;

        EXPECT_GE(c.tolerance, platform::larger(s.tolerance, m.tolerance)) << name;
        ASSERT_EQ(c.pcurves.size(), 2u) << name << ": one per face of the merged edge";
        EXPECT_NE(c.pcurves[0].first, c.pcurves[1].first) << name;
        for (const auto& [id, laid] : c.pcurves) {
            const FaceInfo* face = face_of_coedge(b, 1, c.merged_edge, id);
            ASSERT_NE(face, nullptr) << name;
            EXPECT_TRUE(traces(laid, *face, *s.curve, s.range.lo, s.range.hi)) << name;
        }
        for (const topo::VertexId v : {s.start.vertex, s.end.vertex})
            EXPECT_GE(b.vertices.at(*holders.of(v)).base_tolerance, c.tolerance) << name;
    }
    EXPECT_EQ(standing.size(), 12u);
    EXPECT_EQ(merged.size(), 12u);
}

TEST(Coincident, TwoEqualBoxesGiveOneCommonBlockPerPairOfCoincidingEdges) {
    const Boxes boxes{{{0, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {1, 1, 1}}};
    PavingSteps b = before_coincident(boxes.model, boxes.bodies);
    ASSERT_TRUE(b.coincident());
    expect_one_block_per_coinciding_edge(b);
    for (const CommonBlock& c : b.laid.common_blocks) EXPECT_FALSE(c.reversed);

    // The driver runs the step and hands the lists over.
    math::Meter meter;
    const Interferences paved = ok(build(boxes.model, boxes.bodies, meter));
    EXPECT_EQ(paved.common_blocks, b.laid.common_blocks);
    EXPECT_EQ(paved.images, b.laid.images);
}

TEST(Coincident, OppositeRunningCoincidingEdgesGiveReversedBlocksWhoseEndsCorrespondCrosswise) {
    // The second box is the first turned half round the line through its centre along x: some
    // of its edges run against the first's.
    topo::Model model;
    const topo::Body first = ops::testing::paving_box(model, {0, 0, 0}, {1, 1, 1});
    math::Meter meter;
    const topo::Body second = ok(transform(model, first, math::Isometry({1, 0, 0, 0}, {0, 1, 1}), meter)).body;
    const std::vector<topo::Body> bodies{first, second};
    PavingSteps b = before_coincident(model, bodies);
    ASSERT_TRUE(b.coincident());
    expect_one_block_per_coinciding_edge(b);
    std::size_t reversed = 0;
    for (const CommonBlock& c : b.laid.common_blocks) {
        const EdgeInfo& s = record(b, 0, c.standing_edge);
        const EdgeInfo& m = record(b, 1, c.merged_edge);
        const bool against = (s.end.point - s.start.point).dot(m.end.point - m.start.point) < 0.0;
        EXPECT_EQ(c.reversed, against) << c.standing_edge.text();
        reversed += c.reversed ? 1 : 0;
    }
    EXPECT_EQ(reversed, 4u);
}

TEST(Coincident, ABoxStandingOnALargerFaceLaysItsBottomEdgesOntoThatFace) {
    const std::pair<Vec3, Vec3> large{{0, 0, 0}, {2, 2, 1}}, small{{0.5, 0.5, 1}, {1.5, 1.5, 2}};
    struct Case {
        const char* name;
        std::size_t large, small;
    };
    for (const Case c : {Case{"the larger first", 0, 1}, Case{"the smaller first", 1, 0}}) {
        const Boxes boxes = c.large == 0 ? Boxes{large, small} : Boxes{small, large};
        PavingSteps b = before_coincident(boxes.model, boxes.bodies);
        ASSERT_TRUE(b.coincident()) << c.name;
        EXPECT_TRUE(b.laid.common_blocks.empty()) << c.name;
        const FaceInfo& top = flat_face_at(b, c.large, 2, 1.0);
        ASSERT_EQ(b.laid.images.size(), 4u) << c.name << ": the larger face's own edges make none";
        std::set<topo::EdgeId> laid;
        for (const EdgeImage& i : b.laid.images) {
            const EdgeInfo& e = record(b, c.small, i.edge);
            laid.insert(i.edge);
            EXPECT_EQ(i.operand, c.small) << c.name;
            EXPECT_EQ(i.face_operand, c.large) << c.name;
            EXPECT_NEAR(e.start.point.z, 1.0, 1e-12) << c.name;
            EXPECT_NEAR(e.end.point.z, 1.0, 1e-12) << c.name;
            EXPECT_EQ(i.block, 0u) << c.name;
            EXPECT_EQ(i.t0, e.range.lo) << c.name;
            EXPECT_EQ(i.t1, e.range.hi) << c.name;
            const FacePair& pair = b.paired.pairs.at(i.pair);
            EXPECT_TRUE(pair.intersection.is<geom::SurfaceIntersection::Coincident>()) << c.name;
            EXPECT_EQ(pair.faces[pair.operands[0] == c.large ? 0 : 1], top.face) << c.name;
            EXPECT_TRUE(traces(i.pcurve, top, *e.curve, i.t0, i.t1)) << c.name;
            EXPECT_GE(i.tolerance, e.tolerance) << c.name;
            for (const topo::VertexId v : {e.start.vertex, e.end.vertex})
                EXPECT_GE(b.vertices.at(*Holders(b.vertices).of(v)).base_tolerance, i.tolerance) << c.name;
        }
        EXPECT_EQ(laid.size(), 4u) << c.name;
    }
}

TEST(Coincident, AnEdgeOnAFaceAlongWhichItsFacesCrossIsLaidOnceThroughItsFirstFacesPair) {
    // The second box is the first turned round the x axis so that its edge along x lies on the
    // first's top face. Turned an eighth, it stands on that edge: its faces rise from the top on
    // one side, the top's points beside the edge are outside it on both sides, and the edge, which
    // splits nothing there, is not laid. Turned a sixteenth the other way, its bottom dips below the
    // top and its side rises above it: the edge parts the top's points inside it from those
    // outside, and is laid once.
    struct Case {
        const char* name;
        double angle;
        bool laid;
    };
    for (const Case& k : {Case{"standing on its edge", kPi / 4, false}, Case{"dipping through the face", -kPi / 8, true}}) {
        topo::Model model;
        const topo::Body below = ops::testing::paving_box(model, {-1, -1, -1}, {2, 1, 0});
        const topo::Body cube = ops::testing::paving_box(model, {0, 0, 0}, {1, 1, 1});
        const double s = std::sin(k.angle / 2), c = std::cos(k.angle / 2);
        math::Meter meter;
        const topo::Body tilted = ok(transform(model, cube, math::Isometry({s, 0, 0, c}, {0, 0, 0}), meter)).body;
        const std::vector<topo::Body> bodies{below, tilted};
        PavingSteps b = before_coincident(model, bodies);
        const EdgeInfo& on = edge_between(b, 1, {0, 0, 0}, {1, 0, 0});
        const FaceInfo& top = flat_face_at(b, 0, 2, 0.0);
        ASSERT_NE(std::find(b.meetings.edges_on_faces.begin(), b.meetings.edges_on_faces.end(),
                            std::pair{on.edge, top.face}),
                  b.meetings.edges_on_faces.end())
            << k.name;
        ASSERT_TRUE(b.coincident()) << k.name;
        EXPECT_TRUE(b.laid.common_blocks.empty()) << k.name;
        if (!k.laid) {
            EXPECT_TRUE(b.laid.images.empty()) << k.name;
            continue;
        }
        ASSERT_EQ(b.laid.images.size(), 1u) << k.name << ": the section segments along it lay it no second time";
        const EdgeImage& i = b.laid.images[0];
        EXPECT_EQ(i.edge, on.edge) << k.name;
        EXPECT_EQ(i.operand, 1u) << k.name;
        EXPECT_EQ(i.face_operand, 0u) << k.name;
        const FacePair& pair = b.paired.pairs.at(i.pair);
        EXPECT_EQ(pair.faces[0], top.face) << k.name;
        EXPECT_EQ(pair.faces[1], b.paired.faces[1].at(b.paired.edge_faces[1].at(on.edge).front()).face)
            << k.name << ": the pair of the edge's first face";
        EXPECT_TRUE(traces(i.pcurve, top, *on.curve, i.t0, i.t1)) << k.name;
    }
}

TEST(MatchingBlock, PairsBlocksCutAtTheSameResultVertices) {
    Coinciding s;
    s.cut_both_at(0.7);
    for (const std::size_t k : {0u, 1u}) {
        const auto got = s.match(k);
        ASSERT_TRUE(got) << k;
        ASSERT_TRUE(*got) << k;
        EXPECT_EQ((*got)->edge, s.theirs.edge) << k;
        EXPECT_EQ((*got)->block, blocks_of(s.b.paves, s.theirs).at(k)) << k;
        EXPECT_FALSE((*got)->reversed) << k;
    }
    // A face whose edges overlap none of the edge's has no match.
    const auto none = matching_block(s.b.paired, s.b.meetings.overlapping_edges, s.b.paves, 0, s.mine, blocks_of(s.b.paves, s.mine).at(0), flat_face_at(s.b, 1, 2, 1.0),
                                        Holders(s.b.vertices));
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST(MatchingBlock, BlocksThatOverlapWithoutMatchingAreAKernelBug) {
    struct Case {
        const char* name;
        double mine, theirs;  // where each edge is cut, as a fraction of its range; 0 for no cut
        bool other_vertex;    // the two cuts are at different result vertices
    };
    const Case cases[] = {
        {"the other edge is cut where this one is not", 0, 0.3, false},
        {"this edge is cut where the other is not", 0.3, 0, false},
        {"the cuts are different result vertices", 0.7, 0.7, true},
    };
    for (const Case& c : cases) {
        Coinciding s;
        const std::size_t x = s.vertex_at(c.mine ? c.mine : c.theirs);
        const std::size_t y = c.other_vertex ? s.vertex_at(c.theirs) : x;
        if (c.mine) s.b.paves[s.mine.edge] = {{s.at(s.mine, c.mine), x}};
        if (c.theirs) s.b.paves[s.theirs.edge] = {{s.at(s.theirs, c.theirs), y}};
        const std::string want = "kernel bug: a piece of " + s.mine.edge.text() + " lies along the boundary of " +
                                 s.face.face.text() + " but matches no piece of it";
        const auto got = s.match(0);
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error().message(), want) << c.name;

        // The whole step fails and leaves its lists and the vertices' tolerances as they were.
        std::vector<double> floors;
        for (const VertexBuild& v : s.b.vertices) floors.push_back(v.base_tolerance);
        const auto whole = s.b.coincident();
        ASSERT_FALSE(whole) << c.name;
        EXPECT_TRUE(whole.error().get_if<OpError::Internal>()) << c.name;
        EXPECT_TRUE(s.b.laid.common_blocks.empty()) << c.name;
        EXPECT_TRUE(s.b.laid.images.empty()) << c.name;
        for (std::size_t k = 0; k < floors.size(); ++k) EXPECT_EQ(s.b.vertices[k].base_tolerance, floors[k]) << c.name;
    }
}

TEST(Coincident, AnEdgeOnAFaceMatchingABlockNoCommonBlockHoldsIsAKernelBug) {
    // The pairs of the first box's edge's faces with the second box's face z = 0 no longer count
    // as coincident, so no common block pairs the edge with the second box's edge along it.
    Coinciding s;
    const FaceInfo& bottom = flat_face_at(s.b, 0, 2, 0.0);
    const FaceInfo& front = flat_face_at(s.b, 0, 1, 0.0);
    for (const FaceInfo* f : {&bottom, &front})
        for (const FaceInfo* g : {&s.face, &flat_face_at(s.b, 1, 1, 0.0)})
            s.b.paired.pairs[s.b.paired.pair_of.at({f->face, g->face})].intersection = geom::SurfaceIntersection::Curves{};
    s.b.meetings.edges_on_faces = {{s.mine.edge, s.face.face}};
    const auto got = s.b.coincident();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "kernel bug: an edge along a face's boundary with no common block was not found");
}

TEST(Image, IsNoneOutsideTheOtherFaceAndNeedsTheFacesOperand) {
    const Boxes boxes{{{0, 0, 0}, {2, 2, 1}}, {{0.5, 0.5, 1}, {1.5, 1.5, 2}}};
    PavingSteps b = before_coincident(boxes.model, boxes.bodies);
    const FaceInfo& top = flat_face_at(b, 0, 2, 1.0);
    const FaceInfo& bottom = flat_face_at(b, 1, 2, 1.0);
    const std::size_t pair = b.paired.pair_of.at({top.face, bottom.face});
    const EdgeInfo& inner = edge_between(b, 1, {0.5, 0.5, 1}, {1.5, 0.5, 1});
    const EdgeInfo& outer = edge_between(b, 0, {0, 0, 1}, {2, 0, 1});
    const auto laid = image(b.fitter(), pair, 1, inner, bottom, top, blocks_of(b.paves, inner).at(0));
    ASSERT_TRUE(laid);
    ASSERT_TRUE(*laid);
    EXPECT_EQ((*laid)->pair, pair);
    const auto outside = image(b.fitter(), pair, 0, outer, top, bottom, blocks_of(b.paves, outer).at(0));
    ASSERT_TRUE(outside);
    EXPECT_FALSE(*outside) << "the larger face's edge lies outside the smaller face";

    b.paired.face_operands.erase(top.face);
    const auto orphan = image(b.fitter(), pair, 1, inner, bottom, top, blocks_of(b.paves, inner).at(0));
    ASSERT_FALSE(orphan);
    EXPECT_EQ(orphan.error().message(), "kernel bug: the operand of an image's face was not found");
}

TEST(Image, AboveTheModelsMaximumToleranceIsRefusedNamingTheEdge) {
    const Boxes boxes{{{0, 0, 0}, {2, 2, 1}}, {{0.5, 0.5, 1}, {1.5, 1.5, 2}}};
    PavingSteps b = before_coincident(boxes.model, boxes.bodies);
    const FaceInfo& top = flat_face_at(b, 0, 2, 1.0);
    const FaceInfo& bottom = flat_face_at(b, 1, 2, 1.0);
    const EdgeInfo& inner = edge_between(b, 1, {0.5, 0.5, 1}, {1.5, 0.5, 1});
    b.paired.precision.max_tolerance = inner.tolerance / 2;
    const auto got = image(b.fitter(), b.paired.pair_of.at({top.face, bottom.face}), 1, inner, bottom, top, blocks_of(b.paves, inner).at(0));
    ASSERT_FALSE(got);
    ASSERT_TRUE(got.error().get_if<OpError::Tolerance>());
    EXPECT_EQ(got.error().get_if<OpError::Tolerance>()->entity, forward(inner.edge));
}

TEST(PaveCoincidentEdges, PavesTheEdgesOfCoincidentFacesAtResultVerticesOnTheirInterior) {
    const Boxes boxes{{{0, 0, 0}, {2, 2, 1}}, {{0.5, 0.5, 1}, {1.5, 1.5, 2}}};
    PavingSteps b = paved_edges(boxes.model, boxes.bodies);
    ASSERT_TRUE(b.cut_sections());
    // The larger top face's edge y = 0 bounds a coincident face; its bottom edge y = 0, z = 0 does not.
    const EdgeInfo& rim = edge_between(b, 0, {0, 0, 1}, {2, 0, 1});
    const EdgeInfo& base = edge_between(b, 0, {0, 0, 0}, {2, 0, 0});
    const auto before = b.paves;
    const auto add = [&](Vec3 p, bool member) {
        VertexBuild v;
        v.points = {p};
        v.centre = p;
        v.margin = 1e-7;
        if (member) v.hits = {0};
        b.vertices.push_back(v);
        return b.vertices.size() - 1;
    };
    const double near_end = rim.start.tolerance / 2;
    const std::size_t late = add({1.5, 0, 1}, true);
    const std::size_t early = add({0.25, 0, 1}, true);
    add({1.0, 0, 1}, false);                  // unmarked: no member, ends no section edge
    add({near_end, 0, 1}, true);              // within the start vertex's tolerance
    add({1.2, 1e-3, 1}, true);                // beyond its tolerance from the edge
    add({1.0, 0, 0}, true);                   // on the bottom edge only
    b.pave_coincident_edges();
    b.pave_coincident_edges();  // once more: a vertex already paved is not paved again
    const auto t = [&](double x) { return *rim.in_range(rim.curve->project({x, 0, 1})->t); };
    // The edge runs either way along x; its paves rise in its own parameter.
    std::vector<Pave> want{{t(0.25), early}, {t(1.5), late}};
    if (want[1].t < want[0].t) std::swap(want[0], want[1]);
    EXPECT_EQ(b.paves[rim.edge], want);
    EXPECT_EQ(b.paves.count(base.edge) ? b.paves.at(base.edge) : std::vector<Pave>{},
              before.count(base.edge) ? before.at(base.edge) : std::vector<Pave>{});
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pave
