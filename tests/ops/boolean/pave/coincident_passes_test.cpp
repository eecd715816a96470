// tests/ops/boolean/pave/coincident_passes_test.cpp: the coincident step's tolerance raises, its
// refusals, the walk over edges lying on faces, and which edges it paves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "math/axis.h"
#include "ops/boolean/pave/coincident/coincident.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/construct/transform.h"
#include "support/numbers.h"
#include "support/ops/coincident_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"
#include "topo/walk.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;
using ops::testing::before_coincident;
using ops::testing::Boxes;
using ops::testing::Coinciding;
using ops::testing::edge_between;
using ops::testing::edge_record_of;
using ops::testing::flat_face_at;
using ops::testing::ok;
using ops::testing::PavingSteps;
using platform::Vec3;

TEST(Holders, GiveTheFirstResultVertexHoldingEachOperandVertex) {
    const topo::VertexId a{11, 0}, b{12, 0}, c{13, 0}, d{14, 0};
    std::vector<VertexBuild> vertices(4);
    vertices[0].vertices = {c};
    vertices[1].vertices = {a, b};
    vertices[3].vertices = {a, c};
    const Holders holders(vertices);
    EXPECT_EQ(holders.of(a), 1u);
    EXPECT_EQ(holders.of(b), 1u);
    EXPECT_EQ(holders.of(c), 0u);
    EXPECT_EQ(holders.of(d), std::nullopt);
    EXPECT_EQ(Holders(std::vector<VertexBuild>{}).of(a), std::nullopt);
}

// The floors of the result vertices' tolerances.
std::vector<double> floors(const PavingSteps& b) {
    std::vector<double> out;
    for (const VertexBuild& v : b.vertices) out.push_back(v.base_tolerance);
    return out;
}

// Runs the coincident step and checks that it alone raises exactly the result vertices `ends` to
// `wanted`: each stands below it before the step and at it after; every other stays below it.
void expect_raised_to(PavingSteps& b, const std::set<std::size_t>& ends, double wanted, const std::string& name) {
    for (const std::size_t v : ends)
        ASSERT_LT(b.vertices.at(v).tolerance(*b.paired.model), wanted) << name << ": vertex " << v << " before the step";
    ASSERT_TRUE(b.coincident()) << name;
    for (std::size_t k = 0; k < b.vertices.size(); ++k) {
        if (ends.contains(k))
            EXPECT_EQ(b.vertices[k].base_tolerance, wanted) << name << ": vertex " << k;
        else
            EXPECT_LT(b.vertices[k].base_tolerance, wanted) << name << ": vertex " << k;
    }
}

TEST(Coincident, RaisesTheResultVerticesAtACommonBlocksEndsToItsToleranceExactly) {
    constexpr double kWide = 1e-4;
    for (const bool cut : {false, true}) {
        const std::string name = cut ? "blocks ending at a pave" : "blocks between operand vertices";
        Coinciding s;
        std::set<std::size_t> ends;
        if (cut) ends.insert(s.cut_both_at(0.7));
        const Holders holders(s.b.vertices);
        for (const topo::VertexId v : {s.mine.start.vertex, s.mine.end.vertex}) {
            ASSERT_TRUE(holders.of(v)) << name;
            ends.insert(*holders.of(v));
        }
        // Only the first box's record of the edge is wider: the blocks on it take its tolerance.
        edge_record_of(s.b, 0, s.mine.edge).tolerance = kWide;
        expect_raised_to(s.b, ends, kWide, name);
        std::size_t wide = 0;
        for (const CommonBlock& c : s.b.laid.common_blocks) {
            if (c.standing_edge != s.mine.edge) continue;
            ++wide;
            EXPECT_EQ(c.merged_edge, s.theirs.edge) << name;
            EXPECT_EQ(c.tolerance, kWide) << name;
        }
        EXPECT_EQ(wide, cut ? 2u : 1u) << name;
    }
}

TEST(Coincident, RaisesTheResultVerticesAtAnImagesEndsToItsToleranceExactly) {
    constexpr double kWide = 1e-4;
    const Boxes boxes{{{0, 0, 0}, {2, 2, 1}}, {{0.5, 0.5, 1}, {1.5, 1.5, 2}}};
    PavingSteps b = before_coincident(boxes.model, boxes.bodies);
    const EdgeInfo& inner = edge_between(b, 1, {0.5, 0.5, 1}, {1.5, 0.5, 1});
    const Holders holders(b.vertices);
    std::set<std::size_t> ends;
    for (const topo::VertexId v : {inner.start.vertex, inner.end.vertex}) {
        ASSERT_TRUE(holders.of(v));
        ends.insert(*holders.of(v));
    }
    edge_record_of(b, 1, inner.edge).tolerance = kWide;
    expect_raised_to(b, ends, kWide, "an image");
    std::size_t wide = 0;
    for (const EdgeImage& i : b.laid.images) {
        if (i.edge != inner.edge) continue;
        ++wide;
        EXPECT_EQ(i.tolerance, kWide);
    }
    EXPECT_EQ(wide, 1u);
}

TEST(Coincident, ACommonBlockAboveTheModelsMaximumToleranceIsRefusedNamingTheMergedEdge) {
    constexpr double kWide = 1e-4;
    struct Case {
        const char* name;
        double ceiling;
        bool refused;
    };
    for (const Case c : {Case{"above the ceiling", kWide / 2, true}, Case{"at the ceiling", kWide, false}}) {
        Coinciding s;
        edge_record_of(s.b, 0, s.mine.edge).tolerance = kWide;
        s.b.paired.precision.max_tolerance = c.ceiling;
        const std::vector<double> before = floors(s.b);
        const auto got = s.b.coincident();
        ASSERT_EQ(got.has_value(), !c.refused) << c.name;
        if (!c.refused) {
            EXPECT_EQ(s.b.laid.common_blocks.size(), 12u) << c.name;
            continue;
        }
        const auto* refusal = got.error().get_if<OpError::Tolerance>();
        ASSERT_NE(refusal, nullptr) << c.name << ": " << got.error().message();
        EXPECT_EQ(refusal->entity, forward(s.theirs.edge)) << c.name;
        EXPECT_EQ(refusal->wanted, kWide) << c.name;
        EXPECT_TRUE(s.b.laid.common_blocks.empty()) << c.name;
        EXPECT_TRUE(s.b.laid.images.empty()) << c.name;
        EXPECT_EQ(floors(s.b), before) << c.name;
    }
}

TEST(Coincident, AFaceOfTheMergedEdgeThatDoesNotResolveIsRefused) {
    Coinciding s;
    const std::vector<double> before = floors(s.b);
    // The build's records stay; the model it reads faces from knows none of them.
    const topo::Model other;
    s.b.paired.model = &other;
    const auto got = s.b.coincident();
    ASSERT_FALSE(got);
    ASSERT_NE(got.error().get_if<OpError::Unresolved>(), nullptr) << got.error().message();
    std::set<std::string> faces;
    for (const FaceInfo& f : s.b.paired.faces[1]) faces.insert(f.face.text() + " does not resolve in this model");
    EXPECT_TRUE(faces.contains(got.error().message())) << got.error().message();
    EXPECT_TRUE(s.b.laid.common_blocks.empty());
    EXPECT_EQ(floors(s.b), before);
}

TEST(Image, AMidpointTheOtherFaceCannotProjectIsAGeometryFaultNamingTheProjection) {
    // The box's edge along x at y = 0, z = 1 has its midpoint on the cylinder's axis.
    topo::Model model;
    math::Meter meter;
    const topo::Body cylinder =
        ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1.0, 2.0, meter)).body;
    const topo::Body box = ops::testing::paving_box(model, {-1, 0, 1}, {1, 1, 1.5});
    const std::vector<topo::Body> bodies{box, cylinder};
    PavingSteps b = ops::testing::gathered(model, bodies);
    const EdgeInfo& edge = edge_between(b, 0, {-1, 0, 1}, {1, 0, 1});
    const FaceInfo* lateral = nullptr;
    for (const FaceInfo& f : b.paired.faces[1])
        if (f.surface->kind() == geom::SurfaceKind::Cylinder) lateral = &f;
    ASSERT_NE(lateral, nullptr);
    const auto got = image(b.fitter(), 0, 0, edge, b.paired.faces[0].front(), *lateral, blocks_of(b.paves, edge).at(0));
    ASSERT_FALSE(got);
    const auto* internal = got.error().get_if<OpError::Internal>();
    ASSERT_NE(internal, nullptr) << got.error().message();
    const auto* geometry = std::get_if<Fault::Geometry>(&internal->fault.value);
    ASSERT_NE(geometry, nullptr) << got.error().message();
    const auto* ambiguous = geometry->error.get_if<geom::GeomError::Ambiguous>();
    ASSERT_NE(ambiguous, nullptr) << got.error().message();
    EXPECT_EQ(ambiguous->locus, geom::AmbiguousLocus::Axis);
    EXPECT_NEAR((ambiguous->point - Vec3{0, 0, 1}).norm(), 0.0, 1e-12);
}

TEST(Image, AMidpointOnTheOtherFacesBoundaryBandIsLaidOnlyWhenTheLoopsWindAroundIt) {
    // A box standing on the larger box's top face with its bottom edge along x at y = y0, just
    // off the top face's boundary y = 0 by a fraction of the face's tolerance, either way.
    struct Case {
        const char* name;
        double offset;  // y0 in units of the face's tolerance
        check::DomainSide side;
        bool laid;
    };
    const Case cases[] = {
        {"outside the band", -4, check::DomainSide::Outside, false},
        {"on the band, outside the loops", -0.25, check::DomainSide::On, false},
        {"on the band, inside the loops", 0.25, check::DomainSide::On, true},
        {"inside", 4, check::DomainSide::Inside, true},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body large = ops::testing::paving_box(model, {0, 0, 0}, {2, 2, 1});
        const double band = ok(model.face(topo::faces(model, large).value().front().id))->tolerance;
        const double y0 = c.offset * band;
        const topo::Body small = ops::testing::paving_box(model, {0.5, y0, 1}, {1.5, 1, 2});
        const std::vector<topo::Body> bodies{large, small};
        PavingSteps b = ops::testing::gathered(model, bodies);
        const FaceInfo& top = flat_face_at(b, 0, 2, 1.0);
        const FaceInfo& bottom = flat_face_at(b, 1, 2, 1.0);
        const EdgeInfo& edge = edge_between(b, 1, {0.5, y0, 1}, {1.5, y0, 1});
        const auto foot = top.surface->project({1.0, y0, 1});
        ASSERT_TRUE(foot) << c.name;
        ASSERT_EQ(top.domain.side(foot->uv).side, c.side) << c.name;
        const auto got = image(b.fitter(), 0, 1, edge, bottom, top, blocks_of(b.paves, edge).at(0));
        ASSERT_TRUE(got) << c.name << ": " << got.error().message();
        EXPECT_EQ(got->has_value(), c.laid) << c.name;
    }
}

TEST(Coincident, AnEdgeOnAFaceItsFacesTouchAlongATangentCurveThroughItsMiddleIsNotLaid) {
    // The cylinder's seam, the line x = 1, y = 0, lies on the box's face x = 1, which the
    // cylinder's side touches along it. With the same curve counted as a crossing, the seam is
    // still not laid: the face's points beside it are outside the cylinder on both sides, so it
    // splits nothing there.
    for (const bool tangent : {true, false}) {
        const char* name = tangent ? "a tangent curve" : "a crossing curve";
        topo::Model model;
        math::Meter meter;
        const topo::Body cylinder =
            ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1.0, 2.0, meter)).body;
        const topo::Body box = ops::testing::paving_box(model, {1, -2, -1}, {3, 2, 3});
        const std::vector<topo::Body> bodies{cylinder, box};
        PavingSteps b = before_coincident(model, bodies);
        const EdgeInfo& seam = edge_between(b, 0, {1, 0, 0}, {1, 0, 2});
        const FaceInfo& side = flat_face_at(b, 1, 0, 1.0);
        ASSERT_NE(std::find(b.meetings.edges_on_faces.begin(), b.meetings.edges_on_faces.end(), std::pair{seam.edge, side.face}),
                  b.meetings.edges_on_faces.end())
            << name;
        const std::size_t lateral = b.paired.edge_faces[0].at(seam.edge).front();
        const auto pair = b.paired.pair_of.find({b.paired.faces[0][lateral].face, side.face});
        ASSERT_NE(pair, b.paired.pair_of.end()) << name;
        auto* section = std::get_if<geom::SurfaceIntersection::Curves>(&b.paired.pairs[pair->second].intersection.value);
        ASSERT_NE(section, nullptr) << name;
        std::size_t tangents = 0;
        for (geom::MeetCurve& curve : section->curves) {
            if (curve.kind != geom::MeetKind::Tangent) continue;
            ++tangents;
            if (!tangent) curve.kind = geom::MeetKind::Crossing;
        }
        ASSERT_EQ(tangents, 1u) << name;
        ASSERT_TRUE(b.coincident()) << name;
        std::size_t laid = 0;
        for (const EdgeImage& i : b.laid.images) laid += i.edge == seam.edge ? 1 : 0;
        EXPECT_EQ(laid, 0u) << name;
    }
}

TEST(PaveCoincidentEdges, PavesAtVerticesOfAnyMeetingOnTheEdgesOfCoincidentFacesOrLyingOnAFace) {
    enum class Mark { Hit, Crossing, OperandVertex, SectionEnd, None };
    struct Case {
        const char* name;
        bool rim;  // on the top face's edge y = 0, z = 1, else on the bottom edge y = 0, z = 0
        Mark mark;
        bool on_face, owner_known;  // the bottom edge listed as lying on the smaller box's face
        bool paved;
        double off = 0.0;      // how far off the edge the vertex lies, along y
        double margin = 1e-7;  // its own tolerance
    };
    const Case cases[] = {
        {"a hit's vertex", true, Mark::Hit, false, true, true},
        {"a crossing's vertex", true, Mark::Crossing, false, true, true},
        {"an operand vertex's", true, Mark::OperandVertex, false, true, true},
        {"a section edge's end", true, Mark::SectionEnd, false, true, true},
        {"a vertex of no meeting", true, Mark::None, false, true, false},
        // Far beyond the edge's tolerance, within its own: the vertex passes by the edge.
        {"a vertex of a wide tolerance off the edge", true, Mark::Hit, false, true, true, 5e-4, 1e-3},
        {"a vertex off the edge beyond its tolerance", true, Mark::Hit, false, true, false, 5e-4, 4e-4},
        {"an edge lying on a face", false, Mark::Hit, true, true, true},
        {"an edge lying on a face, of no known operand", false, Mark::Hit, true, false, false},
        {"an edge on no coincident face and lying on none", false, Mark::Hit, false, true, false},
    };
    for (const Case& c : cases) {
        const Boxes boxes{{{0, 0, 0}, {2, 2, 1}}, {{0.5, 0.5, 1}, {1.5, 1.5, 2}}};
        PavingSteps b = ops::testing::paved_edges(boxes.model, boxes.bodies);
        ASSERT_TRUE(b.cut_sections()) << c.name;
        const EdgeInfo& edge = c.rim ? edge_between(b, 0, {0, 0, 1}, {2, 0, 1}) : edge_between(b, 0, {0, 0, 0}, {2, 0, 0});
        const Vec3 p{1.0, c.off, c.rim ? 1.0 : 0.0};
        VertexBuild v;
        v.points = {p};
        v.centre = p;
        v.margin = c.margin;
        if (c.mark == Mark::Hit) v.hits = {0};
        if (c.mark == Mark::Crossing) v.crossings = {0};
        if (c.mark == Mark::OperandVertex) v.vertices = {topo::VertexId{99999, 0}};  // resolves nowhere: its point is p
        const std::size_t at = b.vertices.size();
        b.vertices.push_back(v);
        if (c.mark == Mark::SectionEnd) {
            SectionEdge e;
            e.vertices = {at, at};
            b.sections.edges.push_back(e);
        }
        if (c.on_face) b.meetings.edges_on_faces.emplace_back(edge.edge, flat_face_at(b, 1, 2, 1.0).face);
        if (!c.owner_known) b.paired.edge_operands.erase(edge.edge);
        b.pave_coincident_edges();
        const std::vector<Pave>& list = b.paves[edge.edge];
        const auto paved = std::find_if(list.begin(), list.end(), [&](const Pave& q) { return q.vertex == at; });
        ASSERT_EQ(paved != list.end(), c.paved) << c.name;
        if (c.paved) {
            EXPECT_EQ(paved->t, *edge.in_range(edge.curve->project(p)->t)) << c.name;
        }
    }
}

TEST(Coincident, AnEdgeOnAFaceMatchingABlockACommonBlockPairsEitherWayRoundIsNotLaid) {
    // The pair of the two boxes' bottom faces no longer counts as coincident, so the edge of
    // either box lying on the other's bottom face is walked as an edge on a face; its block
    // matches the other box's, which the front faces' common block pairs it with.
    for (const bool merged : {false, true}) {
        const char* name = merged ? "the merged edge on the face" : "the standing edge on the face";
        Coinciding s;
        const FaceInfo& bottom = flat_face_at(s.b, 0, 2, 0.0);
        s.b.paired.pairs[s.b.paired.pair_of.at({bottom.face, s.face.face})].intersection = geom::SurfaceIntersection::Curves{};
        s.b.meetings.edges_on_faces = {merged ? std::pair{s.theirs.edge, bottom.face} : std::pair{s.mine.edge, s.face.face}};
        const auto got = s.b.coincident();
        ASSERT_TRUE(got) << name << ": " << got.error().message();
        EXPECT_EQ(s.b.laid.common_blocks.size(), 12u) << name;
        EXPECT_TRUE(s.b.laid.images.empty()) << name;
    }
}

TEST(Coincident, ASectionBlockIsLaidUnlessAnImageLaysItOnTheSameFace) {
    // The second box is the first turned a sixteenth round the x axis, its edge along x on the
    // first's top face, its bottom dipping below the top and its side rising above it (so that the
    // edge parts the top); the edge gets a section block on the pair of its second face with the top.
    struct Case {
        const char* name;
        bool on_face;  // the edge also listed as lying on the top face
    };
    for (const Case c : {Case{"laid through the edge on the face", true}, Case{"laid by its section block", false}}) {
        topo::Model model;
        const topo::Body below = ops::testing::paving_box(model, {-1, -1, -1}, {2, 1, 0});
        const topo::Body cube = ops::testing::paving_box(model, {0, 0, 0}, {1, 1, 1});
        const double sine = std::sin(-kPi / 16), cosine = std::cos(-kPi / 16);
        math::Meter meter;
        const topo::Body tilted =
            ok(transform(model, cube, math::Isometry({sine, 0, 0, cosine}, {0, 0, 0}), meter)).body;
        const std::vector<topo::Body> bodies{below, tilted};
        PavingSteps b = before_coincident(model, bodies);
        const EdgeInfo& on = edge_between(b, 1, {0, 0, 0}, {1, 0, 0});
        const FaceInfo& top = flat_face_at(b, 0, 2, 0.0);
        const std::vector<std::size_t>& beside = b.paired.edge_faces[1].at(on.edge);
        ASSERT_EQ(beside.size(), 2u) << c.name;
        const std::size_t first = b.paired.pair_of.at({top.face, b.paired.faces[1][beside[0]].face});
        const std::size_t second = b.paired.pair_of.at({top.face, b.paired.faces[1][beside[1]].face});
        ASSERT_TRUE(b.sections.blocks.empty()) << c.name;
        b.sections.blocks = {{blocks_of(b.paves, on).at(0), second, 1, on.edge}};
        if (!c.on_face) b.meetings.edges_on_faces.clear();
        ASSERT_TRUE(b.coincident()) << c.name;
        ASSERT_EQ(b.laid.images.size(), 1u) << c.name;
        EXPECT_EQ(b.laid.images[0].edge, on.edge) << c.name;
        EXPECT_EQ(b.laid.images[0].pair, c.on_face ? first : second) << c.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pave
