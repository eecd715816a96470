// tests/ops/boolean/pave/build_test.cpp
#include "ops/boolean/pave/build.h"
#include "ops/boolean/pave/merge/merge.h"
#include "ops/boolean/pave/operands.h"
#include "ops/boolean/pave/pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "ops/construct/primitive_box.h"
#include "platform/try.h"
#include "support/geom/nurbs_surface_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ok;
using platform::Vec3;

// The helper spends a meter of its own on the construction, so the steps a test later reads from
// its meter are the paving's alone.
topo::Body box(topo::Model& model, Vec3 min, Vec3 max) {
    math::Meter meter;
    return ok(primitive_box(model, min, max, meter)).body;
}

// A face without loops and with tolerance 0: its box is the single point `at`.
FaceInfo point_face(topo::Model& model, Vec3 at) {
    // The plane passes through `at` with its normal along z. With no loops to bound the face, `at`
    // is the point its box is taken from.
    const topo::SurfaceId plane = model.add_surface(geom::Plane{*math::Frame::from_z(at, {0, 0, 1})});
    return *FaceInfo::of(model, model.push_face({plane, {}, 0.0}));
}

// Two such points stand in for an operand whose overall bounds run from the first to the second,
// which lets the box logic be tested without building a body. The order given is the order of the
// faces.
std::vector<FaceInfo> point_faces(topo::Model& model, std::initializer_list<Vec3> points) {
    std::vector<FaceInfo> out;
    for (const Vec3& p : points) out.push_back(point_face(model, p));
    return out;
}

// Two rules are pinned here: where the operands' bounds meet, the overlap is widened on all sides
// by the length of its own diagonal; where they are apart on even one axis, the result is the box
// around both.
TEST(Region, GrowsTheOverlapByItsDiagonalOrUnitesDisjointBounds) {
    topo::Model model;
    // Operand `a` spans the unit cube in all the cases below.
    const auto a = point_faces(model, {{0, 0, 0}, {1, 1, 1}});
    // Touching along the plane x = 1, the bounds share a unit square with no thickness. Its
    // diagonal is sqrt(2), and that margin is also added along x, where the overlap itself has no
    // width.
    const double r2 = std::sqrt(2.0);
    struct Case {
        const char* name;
        std::vector<FaceInfo> b;
        math::Aabb want;
    };
    // In the first case [0, 1] and [0.5, 2] overlap in [0.5, 1] on each axis, a cube of side 0.5
    // with diagonal sqrt(3 * 0.25) = sqrt(0.75). At a shared corner the diagonal is 0, so the
    // point stays a point. The last case overlaps fully in x and y, yet the gap from z = 1 to z =
    // 2 is enough to give the union.
    const Case cases[] = {
        {"overlapping", point_faces(model, {{0.5, 0.5, 0.5}, {2, 2, 2}}),
         {{0.5 - std::sqrt(0.75), 0.5 - std::sqrt(0.75), 0.5 - std::sqrt(0.75)},
          {1 + std::sqrt(0.75), 1 + std::sqrt(0.75), 1 + std::sqrt(0.75)}}},
        {"touching along a plane", point_faces(model, {{1, 0, 0}, {2, 1, 1}}), {{1 - r2, -r2, -r2}, {1 + r2, 1 + r2, 1 + r2}}},
        {"touching at a corner", point_faces(model, {{1, 1, 1}, {2, 2, 2}}), {{1, 1, 1}, {1, 1, 1}}},
        {"disjoint", point_faces(model, {{2, 2, 2}, {3, 3, 3}}), {{0, 0, 0}, {3, 3, 3}}},
        {"apart in z only", point_faces(model, {{0, 0, 2}, {1, 1, 3}}), {{0, 0, 0}, {1, 1, 3}}},
    };
    for (const Case& c : cases) {
        const math::Aabb got = region(a, c.b);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got.min[k], c.want.min[k], 1e-15) << c.name << " axis " << k;
            EXPECT_NEAR(got.max[k], c.want.max[k], 1e-15) << c.name << " axis " << k;
        }
    }
    // The comparison is exact, without the slack used above: the zero box is a fixed answer and
    // nothing is computed from `a`.
    EXPECT_EQ(region(a, {}), (math::Aabb{{0, 0, 0}, {0, 0, 0}})) << "an operand without faces has the zero box";
}

TEST(Candidates, PairFacesOfDifferentOperandsWhoseBoxesMeetInRecordOrder) {
    topo::Model model;
    // The point (1, 0, 0) occurs in all three operands, (0, 0, 0) in the first and last, and (5,
    // 5, 5) in one alone, so that face must appear in no candidate.
    const std::vector<std::vector<FaceInfo>> faces = {
        point_faces(model, {{0, 0, 0}, {1, 0, 0}}),
        point_faces(model, {{1, 0, 0}, {5, 5, 5}}),
        point_faces(model, {{0, 0, 0}, {1, 0, 0}}),
    };
    // An entry reads as operand, face position, later operand, face position: {0, 1, 1, 0} pairs
    // face 1 of operand 0 with face 0 of operand 1. Operand pairs come in the order (0, 1), (0,
    // 2), (1, 2), and the face positions ascend within them.
    const std::vector<Candidate> want = {{0, 1, 1, 0}, {0, 0, 2, 0}, {0, 1, 2, 1}, {1, 0, 2, 1}};
    EXPECT_EQ(candidates(faces), want);
}

TEST(ThirdFaces, AreThoseEveryFaceOfTheLaterOperandsGivesInOrder) {
    // Five operands of scattered boxes, some flat, one not a number; every pair of faces of two
    // operands is a pair, as well as pairs naming no face.
    topo::Model model;
    // A fixed seed gives the same boxes on each run, so a failure can be repeated and the count
    // checked at the end does not drift.
    std::uint64_t state = 11;
    const auto next = [&state] {
        // The unsigned product wraps modulo 2^64, which is well defined. Dropping the low 11 bits
        // leaves 53, as many as a double holds exactly, so the quotient lies in [0, 1).
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
    };
    std::vector<std::vector<FaceInfo>> faces(5);
    for (std::size_t o = 0; o < faces.size(); ++o)
        for (int i = 0; i < 12; ++i) {
            FaceInfo f = point_face(model, {0, 0, 0});
            // For i = 0, 4 and 8 the box is flat in the plane z = 1. Flat boxes of different
            // operands can then meet with no thickness at all, so touching has to count as
            // meeting.
            const Vec3 lo{4 * next(), 4 * next(), i % 4 == 0 ? 1.0 : 4 * next()};
            f.bounds = {lo, {lo.x + 3 * next(), lo.y + 3 * next(), i % 4 == 0 ? 1.0 : lo.z + 3 * next()}};
            // A NaN compares false with any number, so an ordering by x cannot place this box. The
            // expected lists ask `intersects` directly, and the result has to agree with its
            // answer here too.
            if (o == 2 && i == 5) f.bounds.min.x = std::numeric_limits<double>::quiet_NaN();
            faces[o].push_back(std::move(f));
        }
    // The two lists run in parallel: entry k names two operands and, in `positions`, a face of
    // each. Ten operand pairs with 12 * 12 face pairs give 1440 entries.
    std::vector<OperandPair> operands;
    std::vector<std::array<std::size_t, 2>> positions;
    for (std::size_t a = 0; a < faces.size(); ++a)
        for (std::size_t b = a + 1; b < faces.size(); ++b)
            for (std::size_t i = 0; i < faces[a].size(); ++i)
                for (std::size_t j = 0; j < faces[b].size(); ++j) operands.push_back({a, b}), positions.push_back({i, j});
    // Operand 0 has 12 faces, so position 99 names none. The entry has to stay last, because the
    // loop below leaves out the final entry and would otherwise index past the end.
    operands.push_back({0, 1}), positions.push_back({99, 0});
    const auto got = third_faces(faces, operands, positions);
    ASSERT_EQ(got.size(), operands.size());
    std::size_t found = 0;
    for (std::size_t k = 0; k + 1 < operands.size(); ++k) {
        const auto [a, b] = operands[k];
        const FaceInfo& fa = faces[a][positions[k][0]];
        const FaceInfo& fb = faces[b][positions[k][1]];
        std::vector<const FaceInfo*> want;
        // Starting after `b` means three faces of operands a < b < o are looked for from the pair
        // (a, b) and not again from (a, o) or (b, o).
        for (std::size_t o = b + 1; o < faces.size(); ++o)
            for (const FaceInfo& s : faces[o])
                if (s.bounds.intersects(fa.bounds) && s.bounds.intersects(fb.bounds)) want.push_back(&s);
        found += want.size();
        // The lists hold addresses of elements of `faces`, so this compares identity as well as
        // order, and `faces` must not be changed once `third_faces` has been called.
        ASSERT_EQ(got[k], want) << k;
    }
    // Without this floor the comparison could pass on lists that are all empty.
    EXPECT_GT(found, 200u);
    EXPECT_TRUE(got.back().empty()) << "a pair naming no face";
}

// The result maps each element to the smallest index in its group, and an element linked to
// nothing is its own root.
TEST(Components, RootsEveryGroupAtItsSmallestMember) {
    struct Case {
        const char* name;
        std::size_t n;
        std::vector<std::pair<std::size_t, std::size_t>> links;
        std::vector<std::size_t> want;
    };
    // In the first case 0 and 1 are not linked to each other and join through 2. In the chain, 1,
    // 2 and 3 are connected before 0 is reached through 3, so a root already given as 1 or 2 has
    // to come down to 0.
    const Case cases[] = {
        {"through a later element", 3, {{0, 2}, {1, 2}}, {0, 0, 0}},
        {"two groups", 5, {{1, 3}, {3, 4}}, {0, 1, 2, 1, 1}},
        {"a chain joined late", 4, {{2, 3}, {1, 2}, {0, 3}}, {0, 0, 0, 0}},
        {"none", 0, {}, {}},
    };
    for (const Case& c : cases) {
        // The predicate answers the same either way round, so the expected roots do not depend on
        // the order in which `components` passes its two indices.
        const auto linked = [&c](std::size_t i, std::size_t j) {
            for (const auto& [a, b] : c.links)
                if ((a == i && b == j) || (a == j && b == i)) return true;
            return false;
        };
        EXPECT_EQ(components(c.n, linked), c.want) << c.name;
    }
}

TEST(PaveBuild, OneOperandOrNoneGivesItsBoundsAndChargesNothing) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {1, 2, 3});
    for (const std::vector<topo::Body>& operands : {std::vector<topo::Body>{}, std::vector<topo::Body>{a}}) {
        // With a budget of 0 the first charged step would stop the build, so success itself shows
        // that nothing was charged.
        math::Meter meter(0);
        const Interferences out = ok(build(model, operands, meter));
        EXPECT_EQ(out.operands, operands);
        ASSERT_EQ(out.bounds.size(), operands.size());
        if (!operands.empty()) {
            // The bounds are widened by the face tolerances, hence the slack around the box's
            // exact corners.
            EXPECT_NEAR(out.bounds[0].max.z, 3.0, 1e-6);
            EXPECT_NEAR(out.bounds[0].min.x, 0.0, 1e-6);
        }
        EXPECT_TRUE(out.pairs.empty());
        EXPECT_EQ(meter.count(), 0u);
        EXPECT_FALSE(meter.stop());
    }
}

TEST(PaveBuild, IntersectsEveryPairOfFacesWhoseBoxesMeet) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {2, 2, 2});
    const topo::Body b = box(model, {1, 1, 1}, {3, 3, 3});
    const topo::Body operands[] = {a, b};
    // Gathering the operands separately gives the candidate list the build is expected to follow,
    // entry for entry and in the same order.
    const Operands gathered = ok(gather(model, operands));
    const std::vector<Candidate> listed = candidates(gathered.faces);
    math::Meter meter;
    const Interferences out = ok(build(model, operands, meter));
    ASSERT_EQ(out.pairs.size(), listed.size());
    ASSERT_FALSE(listed.empty());
    // Two boxes of six faces give 36 possible pairs.
    EXPECT_LT(listed.size(), 36u) << "faces whose boxes are apart are not paired";
    std::size_t crossing = 0;
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const FacePair& pair = out.pairs[k];
        EXPECT_EQ(pair.operands, (std::array<std::size_t, 2>{0, 1}));
        EXPECT_EQ(pair.faces[0], gathered.faces[0][listed[k].i].face);
        EXPECT_EQ(pair.faces[1], gathered.faces[1][listed[k].j].face);
        crossing += meet_curves(pair.intersection, geom::MeetKind::Crossing).size();
    }
    EXPECT_GT(crossing, 0u);
    EXPECT_EQ(meter.count(), listed.size() + ops::testing::meeting_edge_face_pairs(gathered) + out.hits.size())
        << "planes and lines meet in closed form: one step per face pair and per edge-face pair, and the merge "
           "one per candidate (the hits, on no operand vertex)";
    EXPECT_EQ(out.bounds.size(), 2u);
}

TEST(PaveBuild, StopsAtTheBudgetAndLeavesTheCallersMeterAsItWas) {
    topo::Model model;
    const topo::Body operands[] = {box(model, {0, 0, 0}, {2, 2, 2}), box(model, {1, 1, 1}, {3, 3, 3})};
    struct Case {
        std::uint64_t budget, already;
    };
    // The three cases stop at the first step, after some of the work (3 of 5 steps are left), and
    // with the budget spent before the call.
    for (const Case c : {Case{0, 0}, Case{5, 2}, Case{3, 3}}) {
        math::Meter meter(c.budget);
        for (std::uint64_t i = 0; i < c.already; ++i) ASSERT_TRUE(meter.tick());
        const auto out = build(model, operands, meter);
        ASSERT_FALSE(out) << "budget " << c.budget;
        const auto* stop = out.error().get_if<OpError::Interrupted>();
        ASSERT_NE(stop, nullptr);
        // The record carries the caller's whole budget, 5 in the second case, and not the 3 steps
        // that were left.
        EXPECT_EQ(stop->record, (math::Interrupted{c.budget, math::StopCause::Budget})) << "budget " << c.budget;
        // Steps the paving took before it stopped are not charged: the count is still what the
        // caller had ticked.
        EXPECT_EQ(meter.count(), c.already);
        EXPECT_FALSE(meter.stop());
    }
}

TEST(PaveBuild, PairsNoFacesOfDisjointOperands) {
    topo::Model model;
    const topo::Body operands[] = {box(model, {0, 0, 0}, {1, 1, 1}), box(model, {5, 5, 5}, {6, 6, 6})};
    math::Meter meter(0);
    const Interferences out = ok(build(model, operands, meter));
    EXPECT_TRUE(out.pairs.empty());
    EXPECT_EQ(meter.count(), 0u);
    // Nothing meets, so every later list is empty too; the bounds are still each operand's.
    EXPECT_TRUE(out.hits.empty());
    EXPECT_TRUE(out.crossings.empty());
    EXPECT_TRUE(out.section_crossings.empty());
    EXPECT_TRUE(out.triple_points.empty());
    EXPECT_TRUE(out.vertices.empty());
    EXPECT_TRUE(out.section_curves.empty());
    EXPECT_TRUE(out.section_edges.empty());
    EXPECT_TRUE(out.contacts.empty());
    EXPECT_TRUE(out.edges_on_faces.empty());
    EXPECT_TRUE(out.paves.empty());
    ASSERT_EQ(out.bounds.size(), 2u);
    EXPECT_NEAR(out.bounds[1].min.x, 5.0, 1e-6);
    EXPECT_NEAR(out.bounds[0].max.y, 1.0, 1e-6);
}

TEST(PaveBuild, OnSuccessTheCallersMeterGainsEveryStepCharged) {
    topo::Model model;
    const topo::Body operands[] = {box(model, {0, 0, 0}, {2, 2, 2}), box(model, {1, 1, 1}, {3, 3, 3})};
    // A meter without a budget measures what this paving costs, and the budgets below are derived
    // from that count.
    math::Meter fresh;
    ASSERT_TRUE(build(model, operands, fresh));
    ASSERT_GT(fresh.count(), 0u);
    // The second budget is the exact fit: four steps already taken plus the cost of the paving.
    // Spending the last step of a budget is not a stop.
    for (const std::optional<std::uint64_t> budget : {std::optional<std::uint64_t>{}, std::optional{fresh.count() + 4}}) {
        math::Meter meter(budget);
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(meter.tick());
        ASSERT_TRUE(build(model, operands, meter));
        EXPECT_EQ(meter.count(), fresh.count() + 4) << "the paving continues the caller's count";
        EXPECT_FALSE(meter.stop());
    }
    // One step short of what it needs stops it, and the caller keeps its four steps.
    math::Meter short_by_one(fresh.count() + 3);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(short_by_one.tick());
    const auto stopped = build(model, operands, short_by_one);
    ASSERT_FALSE(stopped);
    const auto* stop = stopped.error().get_if<OpError::Interrupted>();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->record, (math::Interrupted{fresh.count() + 3, math::StopCause::Budget}));
    EXPECT_EQ(short_by_one.count(), 4u);
}

TEST(PaveBuild, BoxesTouchingAtACornerAreClippedToThatPoint) {
    topo::Model model;
    const topo::Body operands[] = {box(model, {0, 0, 0}, {1, 1, 1}), box(model, {1, 1, 1}, {2, 2, 2})};
    const Operands gathered = ok(gather(model, operands));
    const math::Aabb corner{{1, 1, 1}, {1, 1, 1}};
    const math::Aabb clip = gathered.region(0, 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(clip.min[k], 1.0, 1e-6) << "axis " << k;
        EXPECT_NEAR(clip.max[k], 1.0, 1e-6) << "axis " << k;
        EXPECT_LE(clip.max[k] - clip.min[k], 2e-6) << "only the face tolerances widen the point, axis " << k;
    }
    // The three faces of each box at the corner pair with each other, and nothing else does.
    const std::vector<Candidate> listed = candidates(gathered.faces);
    // Three faces of one box and three of the other reach the corner, and 3 * 3 = 9.
    EXPECT_EQ(listed.size(), 9u);
    for (const Candidate& c : listed) {
        EXPECT_TRUE(gathered.faces[0][c.i].bounds.intersects(corner));
        EXPECT_TRUE(gathered.faces[1][c.j].bounds.intersects(corner));
    }
    math::Meter meter;
    const Interferences out = ok(build(model, operands, meter));
    EXPECT_EQ(out.pairs.size(), 9u);
    EXPECT_TRUE(out.section_edges.empty()) << "no section runs beyond the corner";
    // The two corner vertices merge into one result vertex there, and no edge is paved.
    ASSERT_EQ(out.vertices.size(), 1u);
    const SectionVertex& v = out.vertices[0];
    EXPECT_LT((v.point - corner.min).norm(), 1e-12);
    // Each box's own vertex at the corner, read from its edge records.
    const auto corner_vertex = [&](std::size_t o) {
        for (const EdgeInfo& e : gathered.edges[o]) {
            if (e.start.point == corner.min) return e.start.vertex;
            if (e.end.point == corner.min) return e.end.vertex;
        }
        throw std::runtime_error("no vertex at the corner");
    };
    std::vector<topo::VertexId> want = {corner_vertex(0), corner_vertex(1)};
    // The merged vertex lists its operand vertices in ascending order, so the expected ids are
    // sorted before the comparison.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(v.vertices, want);
    EXPECT_TRUE(out.paves.empty());
}

TEST(PaveBuild, FailsWithAnOperandThatDoesNotResolve) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {1, 1, 1});
    // The handle keeps the index of a real body but carries the next generation, so it names a
    // body the model does not hold.
    const topo::Body stale{topo::BodyId{a.id.index, a.id.generation + 1}, topo::Orientation::Forward};
    const topo::Body operands[] = {a, stale};
    math::Meter meter;
    const auto out = build(model, operands, meter);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message(), topo::NotFound{stale.id}.message() );
}

TEST(PaveBuild, OwnerMapsKeepTheLaterOperandOfARepeatedBody) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {1, 1, 1});
    const topo::Body b = box(model, {0, 0, 0}, {1, 1, 1});
    // `a` stands at positions 0 and 2, while `b` has the same shape but faces and edges of its
    // own.
    const topo::Body operands[] = {a, b, a};
    const Operands gathered = ok(gather(model, operands));
    ASSERT_EQ(gathered.faces.size(), 3u);
    // The faces gathered for position 0 are those of position 2 as well, and the map holds one
    // operand per face, so the later entry wins and 2 is found. `b` is listed once and keeps 1.
    for (const FaceInfo& f : gathered.faces[0]) EXPECT_EQ(gathered.face_operands.at(f.face), 2u);
    for (const FaceInfo& f : gathered.faces[1]) EXPECT_EQ(gathered.face_operands.at(f.face), 1u);
    for (const EdgeInfo& e : gathered.edges[0]) EXPECT_EQ(gathered.edge_operands.at(e.edge), 2u);
    // Every two operands have a region, the body met twice with itself too.
    ASSERT_EQ(gathered.boxes.size(), 3u);
    EXPECT_EQ(gathered.region(0, 2), region(gathered.faces[0], gathered.faces[2]));
    EXPECT_EQ(gathered.region(1, 2), region(gathered.faces[1], gathered.faces[2]));
}

TEST(PaveBuild, NamesTheFacesOfAPairWithoutAClosedFormAndLeavesTheMeter) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {1, 1, 1});
    // A solid of one face without loops on a NURBS sheet: its box is the sheet's point at (0, 0),
    // a corner of the box.
    const topo::SurfaceId sheet = model.add_surface(geom::testing::nurbs_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    const topo::FaceId face = model.push_face({sheet, {}, 1e-7});
    // Shell and body are pushed by hand from the bottom up, since each record holds the id of the
    // one before it.
    const topo::ShellId shell = model.push_shell({{topo::Face{face, topo::Orientation::Forward}}});
    const topo::Body b{model.push_body({topo::record::BodyKind::Solid, {topo::Shell{shell, topo::Orientation::Forward}}, {}, {}}),
                       topo::Orientation::Forward};
    const topo::Body operands[] = {a, b};
    const Operands gathered = ok(gather(model, operands));
    // The error has to name the first candidate in order. The second operand has a single face, so
    // just the box's face needs looking up.
    const Candidate first = candidates(gathered.faces).front();
    math::Meter meter(100);
    const auto out = build(model, operands, meter);
    ASSERT_FALSE(out);
    const topo::Shape fa(topo::Face{gathered.faces[0][first.i].face, topo::Orientation::Forward});
    const topo::Shape fb(topo::Face{face, topo::Orientation::Forward});
    EXPECT_EQ(out.error().message(),
              "no closed form for " + fa.text() + " (plane surface) against " + fb.text() + " (NURBS surface)");
    // A geometry failure treats the meter as a budget stop does: no step of the failed paving
    // reaches the caller.
    EXPECT_EQ(meter.count(), 0u);
}

TEST(PaveBuild, TickStopsAtTheBudgetWithItsRecord) {
    // A step's tick, as every paving step takes one: the meter's stop becomes the step's error.
    const auto tick = [](math::Meter& meter) -> std::expected<void, OpError> {
        NORVE_TRY(meter.tick());
        return {};
    };
    // With a budget of 1 the first tick is allowed and the second stops, and the message gives the
    // budget, not the number of attempts.
    math::Meter meter(1);
    EXPECT_TRUE(tick(meter));
    const auto stopped = tick(meter);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().message(), "interrupted: the budget of 1 steps is spent");
}

}  // namespace
}  // namespace norve::ops::boolean::pave
