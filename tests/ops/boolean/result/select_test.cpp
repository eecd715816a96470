// tests/ops/boolean/result/select_test.cpp
#include "ops/boolean/result/select/select.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ops/boolean/result/shells/shells.h"
#include "ops/construct/primitive_box.h"
#include "support/ops/expect_ok.h"
#include "support/ops/result_build.h"
#include "support/ops/selection_fixture.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ok;
using ops::testing::Prepared;
using ops::testing::ResultBuild;
using platform::Vec3;

struct Boxes {
    topo::Model model;
    std::vector<topo::Body> bodies;
    explicit Boxes(std::vector<std::pair<Vec3, Vec3>> corners) {
        math::Meter meter;
        for (const auto& [min, max] : corners) bodies.push_back(ok(primitive_box(model, min, max, meter)).body);
    }
};

// Which operand faces were kept, in order, and how.
struct KeptFace {
    std::size_t operand = 0;
    topo::Face face;
    bool unchanged = false;
    topo::Orientation orientation = topo::Orientation::Forward;
    friend bool operator==(const KeptFace&, const KeptFace&) = default;
};

std::vector<KeptFace> kept_faces(const ResultBuild& b) {
    std::vector<KeptFace> out;
    for (const assemble::Kept& k : b.selected.kept) out.push_back({k.operand, k.face, k.unchanged, k.orientation});
    return out;
}

// Every face of the operands listed, in operand and face order, as kept whole: unchanged unless
// `changed`, turned round when `flipped`.
std::vector<KeptFace> whole(const ResultBuild& b, std::size_t operand, bool changed, bool flipped) {
    std::vector<KeptFace> out;
    for (const topo::Face& f : b.operands.faces[operand])
        out.push_back({operand, f, !changed, flipped ? topo::reversed(f.orientation) : f.orientation});
    return out;
}

std::vector<KeptFace> joined(std::vector<KeptFace> a, const std::vector<KeptFace>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Select, SolidsApartOrNestedKeepWholeFacesByTheKeepTest) {
    const std::pair<Vec3, Vec3> a{{0, 0, 0}, {1, 1, 1}}, apart{{3, 0, 0}, {4, 1, 1}}, big{{-1, -1, -1}, {3, 3, 3}};
    struct Case {
        std::string name;
        std::vector<std::pair<Vec3, Vec3>> boxes;
        Selection selection;
        // Per operand: kept, changed, flipped.
        std::vector<std::array<bool, 3>> keeps;
        std::vector<bool> outside;
    };
    const Case cases[] = {
        {"fuse apart", {a, apart}, Selection::Fuse, {{true, false, false}, {true, false, false}}, {true, true}},
        {"common apart", {a, apart}, Selection::Common, {{false, false, false}, {false, false, false}}, {true, true}},
        {"cut apart", {a, apart}, Selection::Cut, {{true, false, false}, {false, false, false}}, {true, true}},
        // The tool inside the target leaves a cavity: the tool's faces turned round and no longer
        // its own; the target's pieces lie outside the tool, the tool's none outside the target.
        {"cut a cavity", {big, a}, Selection::Cut, {{true, false, false}, {true, true, true}}, {true, false}},
        {"common nested", {a, big}, Selection::Common, {{true, false, false}, {false, false, false}}, {false, true}},
        {"fuse nested", {a, big}, Selection::Fuse, {{false, false, false}, {true, false, false}}, {false, true}},
        {"fuse of three apart", {a, apart, {{0, 3, 0}, {1, 4, 1}}}, Selection::Fuse,
         {{true, false, false}, {true, false, false}, {true, false, false}}, {true, true, true}},
    };
    // With the paving's domains the faces no other operand reaches go unseen: the same selection.
    for (const bool shared : {false, true}) {
        for (const Case& c : cases) {
            Boxes boxes(c.boxes);
            PavedDomains domains;
            Prepared p(boxes.model, boxes.bodies, c.selection, shared ? &domains : nullptr);
            math::Meter meter;
            const auto r = p.build.select(meter);
            ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
            std::vector<KeptFace> expected;
            for (std::size_t o = 0; o < c.keeps.size(); ++o)
                if (c.keeps[o][0]) expected = joined(expected, whole(p.build, o, c.keeps[o][1], c.keeps[o][2]));
            EXPECT_EQ(kept_faces(p.build), expected) << c.name;
            EXPECT_EQ(p.build.selected.outside, c.outside) << c.name;
            EXPECT_FALSE(p.build.selected.dropped_coincident) << c.name;
            // One step per face split and one per piece classified; every face whole, one piece each.
            std::size_t faces = 0;
            for (const auto& f : p.build.operands.faces) faces += f.size();
            EXPECT_EQ(meter.count(), 2 * faces) << c.name;
            // Every face has its entry, intact, listing the kept piece it is.
            ASSERT_EQ(p.build.selected.pieces_by_face.size(), faces) << c.name;
            std::size_t next = 0;
            for (std::size_t o = 0; o < c.keeps.size(); ++o)
                for (const topo::Face& f : p.build.operands.faces[o]) {
                    const auto& [intact, pieces] = p.build.selected.pieces_by_face.at(f.id);
                    EXPECT_TRUE(intact) << c.name;
                    EXPECT_EQ(pieces, c.keeps[o][0] ? std::vector<std::size_t>{next++} : std::vector<std::size_t>{})
                        << c.name;
                }
        }
    }
}

TEST(Select, FacesNoOtherOperandReachesGoUnseenWhenTheKeepTestDropsThem) {
    const std::pair<Vec3, Vec3> a{{0, 0, 0}, {1, 1, 1}}, apart{{3, 0, 0}, {4, 1, 1}}, big{{-1, -1, -1}, {3, 3, 3}};
    struct Case {
        std::string name;
        std::vector<std::pair<Vec3, Vec3>> boxes;
        Selection selection;
        std::vector<std::uint8_t> unseen;  // per operand, for each of its faces
    };
    const Case cases[] = {
        {"fuse apart: every face is kept", {a, apart}, Selection::Fuse, {0, 0}},
        {"common apart: no face reaches the other box", {a, apart}, Selection::Common, {1, 1}},
        {"cut apart: the target is kept, the tool unseen", {a, apart}, Selection::Cut, {0, 1}},
        {"cut a cavity: the tool lies in the target's box", {big, a}, Selection::Cut, {0, 0}},
        // Each face of the big box is a slab beside the small box, which lies within its box.
        {"common nested", {a, big}, Selection::Common, {0, 1}},
        {"cut of a target inside the tool", {a, big}, Selection::Cut, {0, 1}},
        // The tool apart reaches neither the target nor the other tool.
        {"cut with one tool apart and one around", {a, apart, {{-1, -1, -1}, {2, 2, 2}}}, Selection::Cut, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        Boxes boxes(c.boxes);
        PavedDomains domains;
        Prepared p(boxes.model, boxes.bodies, c.selection, &domains);
        std::vector<topo::Face> faces;
        std::vector<std::size_t> owners;
        std::vector<std::uint8_t> expected;
        for (std::size_t o = 0; o < p.build.operands.faces.size(); ++o)
            for (const topo::Face& f : p.build.operands.faces[o]) {
                faces.push_back(f);
                owners.push_back(o);
                expected.push_back(c.unseen[o]);
            }
        EXPECT_EQ(unseen_faces(p.build.setup, faces, owners), expected) << c.name;
        // Without the paving's face boxes nothing goes unseen.
        p.build.setup.paved = nullptr;
        EXPECT_TRUE(unseen_faces(p.build.setup, faces, owners).empty()) << c.name;
    }
}

TEST(Select, KeptPiecesCarryTheFacesOwnLoops) {
    Boxes boxes({{{0, 0, 0}, {1, 1, 1}}, {{3, 0, 0}, {4, 1, 1}}});
    Prepared p(boxes.model, boxes.bodies, Selection::Fuse);
    math::Meter meter;
    ASSERT_TRUE(p.build.select(meter).has_value());
    for (const assemble::Kept& k : p.build.selected.kept) {
        const topo::record::Face& face = **boxes.model.face(k.face.id);
        ASSERT_EQ(k.loops.size(), face.loops.size());
        ASSERT_EQ(k.loops[0].size(), face.loops[0].coedges.size());
        EXPECT_TRUE(k.partners.empty());
        // Each use runs along its edge's one sub-edge, on the coedge's own pcurve.
        for (const PieceUse& use : k.loops[0]) {
            const auto* on = std::get_if<ERef::Operand>(&use.eref.value);
            ASSERT_NE(on, nullptr);
            EXPECT_EQ(on->sub, 0u);
        }
    }
}

TEST(Select, TheMeterStopsItAtTheFaceOrPieceOverItsBudget) {
    for (std::uint64_t budget : {0u, 5u, 12u, 23u}) {
        Boxes boxes({{{0, 0, 0}, {1, 1, 1}}, {{3, 0, 0}, {4, 1, 1}}});
        Prepared p(boxes.model, boxes.bodies, Selection::Fuse);
        math::Meter meter(budget);
        const auto r = p.build.select(meter);
        ASSERT_FALSE(r.has_value()) << budget;
        const auto* stop = r.error().get_if<OpError::Interrupted>();
        ASSERT_NE(stop, nullptr) << r.error().message();
        EXPECT_EQ(meter.count(), budget);
    }
}

TEST(Select, ShellsOfSolidsApartComeInTheOrderOfTheirFirstPiece) {
    Boxes boxes({{{0, 0, 0}, {1, 1, 1}}, {{3, 0, 0}, {4, 1, 1}}});
    Prepared p(boxes.model, boxes.bodies, Selection::Fuse);
    math::Meter meter;
    ASSERT_TRUE(p.build.select(meter).has_value());
    const auto groups = shells(p.build.setup, p.build.realised, p.build.selected);
    ASSERT_TRUE(groups.has_value()) << groups.error().message();
    EXPECT_EQ(*groups, (std::vector<ShellPieces>{{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}}));
    // A common of the same keeps nothing and drops no coincident piece.
    Prepared none(boxes.model, boxes.bodies, Selection::Common);
    ASSERT_TRUE(none.build.select(meter).has_value());
    const auto empty = shells(none.build.setup, none.build.realised, none.build.selected);
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().message(), "degenerate result: the result has no material (" +
                                           topo::text(boxes.bodies[0]) + ", " + topo::text(boxes.bodies[1]) + ")");
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

// The face of `body` through `point`, forward: how partners are named.
topo::FaceId face_at(const Boxes& b, std::size_t operand, Vec3 point) {
    return ops::testing::face_through(b.model, b.bodies[operand], point).id;
}

TEST(Select, CoincidentPiecesAreKeptOnceOrDroppedByTheirDirections) {
    const std::pair<Vec3, Vec3> unit{{0, 0, 0}, {1, 1, 1}};
    struct Case {
        std::string name;
        std::pair<Vec3, Vec3> second;
        Selection selection;
        std::size_t kept;   // operand 0's pieces first, then operand 1's
        std::size_t kept_of_second;
        std::size_t partnered;  // kept pieces standing for a face of the other operand
        bool dropped_coincident;
    };
    const std::pair<Vec3, Vec3> beside{{1, 0, 0}, {2, 1, 1}}, corner{{1, 1, 0}, {2, 2, 1}};
    const Case cases[] = {
        // Every piece of two equal boxes lies on a face of the other, pointing the same way.
        {"equal fuse", unit, Selection::Fuse, 6, 0, 6, true},
        {"equal common", unit, Selection::Common, 6, 0, 6, true},
        {"equal cut", unit, Selection::Cut, 0, 0, 0, true},
        // Boxes sharing the face x = 1 from opposite sides; the faces at y = 0, y = 1, z = 0 and
        // z = 1 of each only touch the other's along an edge.
        {"beside fuse", beside, Selection::Fuse, 10, 5, 0, true},
        {"beside cut", beside, Selection::Cut, 6, 0, 1, true},
        {"beside common", beside, Selection::Common, 0, 0, 0, true},
        // Boxes meeting along the edge x = 1, y = 1 only: nothing lies on a face of the other.
        {"edge common", corner, Selection::Common, 0, 0, 0, false},
        {"edge fuse", corner, Selection::Fuse, 12, 6, 0, false},
    };
    for (const Case& c : cases) {
        Boxes boxes({unit, c.second});
        Prepared p(boxes.model, boxes.bodies, c.selection);
        math::Meter meter;
        const auto r = p.build.select(meter);
        ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
        const std::vector<assemble::Kept>& kept = p.build.selected.kept;
        EXPECT_EQ(kept.size(), c.kept) << c.name;
        std::size_t of_second = 0, partnered = 0;
        for (const assemble::Kept& k : kept) {
            of_second += k.operand == 1 ? 1 : 0;
            if (k.partners.empty()) continue;
            ++partnered;
            // The partner is the other operand's face through the piece's point.
            const geom::Surface& surface = **boxes.model.surface((*boxes.model.face(k.face.id))->surface);
            const platform::Vec3 point = surface.point(k.uv.x, k.uv.y);
            EXPECT_EQ(k.partners, (std::vector<topo::FaceId>{face_at(boxes, 1 - k.operand, point)})) << c.name;
            EXPECT_EQ(k.orientation, k.face.orientation) << c.name;
        }
        EXPECT_EQ(of_second, c.kept_of_second) << c.name;
        EXPECT_EQ(partnered, c.partnered) << c.name;
        EXPECT_EQ(p.build.selected.dropped_coincident, c.dropped_coincident) << c.name;
    }
}

TEST(Select, PiecesAlongACommonBlockRunOnItsStandingSubEdge) {
    // Boxes sharing the face x = 1: its four edges coincide pairwise, each pair one common block
    // standing on the first box's edge. The second box's faces beside the shared one are kept in
    // a fuse, each running along one such edge, which is then the first box's.
    Boxes boxes({{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}}});
    Prepared p(boxes.model, boxes.bodies, Selection::Fuse);
    ASSERT_EQ(p.build.realised.alias_of.size(), 4u);
    math::Meter meter;
    ASSERT_TRUE(p.build.select(meter).has_value());
    const std::set<topo::EdgeId> firsts(p.build.operands.edges[0].begin(), p.build.operands.edges[0].end());
    std::size_t across = 0;
    for (const assemble::Kept& k : p.build.selected.kept)
        for (const std::vector<PieceUse>& loop : k.loops)
            for (const PieceUse& use : loop) {
                EXPECT_FALSE(p.build.realised.alias_of.contains(use.eref)) << "a merged sub-edge is used";
                const auto* on = std::get_if<ERef::Operand>(&use.eref.value);
                if (k.operand == 1 && on && firsts.contains(on->edge)) ++across;
            }
    EXPECT_EQ(across, 4u);
}

TEST(Select, NothingKeptReportsNoThicknessOnlyAfterACoincidentDrop) {
    struct Case {
        std::pair<Vec3, Vec3> second;
        Selection selection;
        std::string reason;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {1, 1, 1}}, Selection::Cut, "the result has no thickness"},
        {{{1, 0, 0}, {2, 1, 1}}, Selection::Common, "the result has no thickness"},
        {{{1, 1, 0}, {2, 2, 1}}, Selection::Common, "the result has no material"},
    };
    for (const Case& c : cases) {
        Boxes boxes({{{0, 0, 0}, {1, 1, 1}}, c.second});
        Prepared p(boxes.model, boxes.bodies, c.selection);
        math::Meter meter;
        ASSERT_TRUE(p.build.select(meter).has_value()) << c.reason;
        const auto groups = shells(p.build.setup, p.build.realised, p.build.selected);
        ASSERT_FALSE(groups.has_value()) << c.reason;
        const auto* d = groups.error().get_if<OpError::Degenerate>();
        ASSERT_NE(d, nullptr) << groups.error().message();
        EXPECT_EQ(d->reason.text(), c.reason);
        EXPECT_EQ(d->entities, (std::vector<topo::Shape>{boxes.bodies[0], boxes.bodies[1]}));
    }
}

TEST(Select, PiecesOnTheFacesOfTwoOperandsAreKeptOnlyFromTheLowest) {
    // Three equal boxes: each piece lies on a face of both others, all pointing the same way.
    struct Case {
        Selection selection;
        std::size_t kept;
    };
    const Case cases[] = {{Selection::Fuse, 6}, {Selection::Common, 6}, {Selection::Cut, 0}};
    for (const Case& c : cases) {
        const std::pair<Vec3, Vec3> unit{{0, 0, 0}, {1, 1, 1}};
        Boxes boxes({unit, unit, unit});
        Prepared p(boxes.model, boxes.bodies, c.selection);
        math::Meter meter;
        const auto r = p.build.select(meter);
        ASSERT_TRUE(r.has_value()) << r.error().message();
        ASSERT_EQ(p.build.selected.kept.size(), c.kept);
        EXPECT_TRUE(p.build.selected.dropped_coincident);
        for (const assemble::Kept& k : p.build.selected.kept) {
            EXPECT_EQ(k.operand, 0u);
            EXPECT_EQ(k.orientation, k.face.orientation);
            const geom::Surface& surface = **boxes.model.surface((*boxes.model.face(k.face.id))->surface);
            const platform::Vec3 point = surface.point(k.uv.x, k.uv.y);
            EXPECT_EQ(k.partners, (std::vector<topo::FaceId>{face_at(boxes, 1, point), face_at(boxes, 2, point)}));
        }
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
