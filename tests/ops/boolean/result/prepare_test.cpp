// tests/ops/boolean/result/prepare_test.cpp
#include "ops/boolean/result/prepare.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ops/boolean/pave/build.h"
#include "platform/fault.h"
#include "support/ops/expect_ok.h"
#include "support/ops/query_fixture.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ok;
using platform::Vec3;

// Two boxes overlapping in [1, 2]³, so that their faces cross and the paving has section curves.
// The model is declared first because the initialisers of both bodies build into it.
struct TwoBoxes {
    topo::Model model;
    topo::Body a = ops::testing::made_box(model, {0, 0, 0}, {2, 2, 2}).body;
    // The handle is reversed so that the tests can tell whether a list keeps the orientation of
    // the operand or falls back to that of the stored body.
    topo::Body b = ops::testing::made_box(model, {1, 1, 1}, {3, 3, 3}).body.reversed();

    // The order of this array sets the operand indices used below: a is operand 0 and b is operand
    // 1.
    Interferences paving() {
        const topo::Body bodies[] = {a, b};
        math::Meter meter;
        return ok(pave::build(model, bodies, meter));
    }
};

// The expected lists are computed afresh from each body. Vertices follow the order of the closure,
// whereas edges and faces follow that of the walk, so the comparisons pin the order as well as the
// content.
TEST(ResultOperands, ListEachOperandsClosureVerticesWalkEdgesAndFacesAndTheShellOfEachFace) {
    TwoBoxes t;
    const Interferences paving = t.paving();
    const Operands o = ok(operands(t.model, paving));
    ASSERT_EQ(o.bodies, paving.operands);
    ASSERT_EQ(o.vertices.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const topo::Body body = o.bodies[i];
        const topo::Closure closure = topo::closure(t.model, body).value();
        EXPECT_EQ(o.closures[i], closure);
        EXPECT_EQ(o.vertices[i], closure.vertices);
        const topo::Walk walk = topo::walk(t.model, body).value();
        // The sizes must agree before the loop indexes both lists by k; edges are compared by id
        // alone.
        ASSERT_EQ(o.edges[i].size(), walk.edges.size());
        for (std::size_t k = 0; k < walk.edges.size(); ++k) EXPECT_EQ(o.edges[i][k], walk.edges[k].id);
        EXPECT_EQ(o.faces[i], walk.faces) << "faces keep the orientation the walk gives them";
        // A box has six faces and one shell, so each face must map to the closure's first shell.
        ASSERT_EQ(o.face_shells[i].size(), 6u);
        for (const auto& [face, shell] : o.face_shells[i]) EXPECT_EQ(shell, closure.shells.front());
    }
    EXPECT_EQ(o.faces[1].front().orientation, topo::Orientation::Reversed) << "the reversed handle turns its faces";
}

// The body is discarded after the paving was built, so the paving still names an operand that no
// longer resolves.
TEST(ResultOperands, AStaleOperandIsTheUnresolvedErrorAndTheModelIsLeft) {
    TwoBoxes t;
    const Interferences paving = t.paving();
    ASSERT_TRUE(t.model.discard_unshared(t.b));
    // Measured after the discard, so that a difference at the end could come only from the call
    // under test.
    const topo::Lengths before = t.model.lengths();
    const auto o = operands(t.model, paving);
    ASSERT_FALSE(o);
    EXPECT_EQ(o.error().message(), topo::NotFound{t.b.id}.message());
    EXPECT_EQ(t.model.lengths(), before);
}

// Two selections start from one paving on one model. Each must get its own copies of the geometry,
// equal in value to the paving's but under ids of their own.
TEST(ResultStart, AddsThePavingsGeometryAfreshForEachSelection) {
    TwoBoxes t;
    const Interferences paving = t.paving();
    // Without section curves the loops below would have nothing to compare and would pass
    // trivially.
    ASSERT_FALSE(paving.section_curves.empty());
    const Operands o = ok(operands(t.model, paving));
    const SelectionSetup first = start(t.model, paving, o, Selection::Common);
    const SelectionSetup second = start(t.model, paving, o, Selection::Cut);
    for (const SelectionSetup* setup : {&first, &second}) {
        const AddedCurves& added = setup->added;
        ASSERT_EQ(added.section_curves.size(), paving.section_curves.size());
        for (std::size_t i = 0; i < paving.section_curves.size(); ++i)
            EXPECT_EQ(**t.model.curve(added.section_curves[i]), paving.section_curves[i].curve);
        ASSERT_EQ(added.section_pcurves.size(), paving.section_edges.size());
        // This list has an entry for each section edge, even one with no shared section, so it can
        // be indexed like section_pcurves.
        ASSERT_EQ(added.shared_pcurves.size(), paving.section_edges.size());
        for (std::size_t i = 0; i < paving.section_edges.size(); ++i) {
            EXPECT_EQ(**t.model.curve2(added.section_pcurves[i][0]), paving.section_edges[i].pcurves[0]);
            EXPECT_EQ(**t.model.curve2(added.section_pcurves[i][1]), paving.section_edges[i].pcurves[1]);
        }
        EXPECT_EQ(setup->operands.vertices, o.vertices);
        EXPECT_EQ(setup->operands.faces, o.faces);
        // Comparing addresses shows that the setup refers to o itself, so the operand lists must
        // outlive every setup started from them.
        EXPECT_EQ(&setup->operands, &o) << "the operand lists are borrowed, not copied";
        EXPECT_EQ(setup->precision, t.model.precision());
    }
    EXPECT_EQ(first.selection, Selection::Common);
    EXPECT_EQ(second.selection, Selection::Cut);
    // The set begins with the first selection's ids, so an insert fails if the second selection
    // reuses one of them or repeats one of its own.
    std::set<topo::CurveId> curves(first.added.section_curves.begin(), first.added.section_curves.end());
    for (topo::CurveId c : second.added.section_curves) EXPECT_TRUE(curves.insert(c).second) << "a curve added twice";
    EXPECT_NE(first.added.section_pcurves, second.added.section_pcurves);
}

// The paving is filled by hand with three distinct curves, so that a copy put in the wrong place
// shows up as the wrong value.
TEST(ResultStart, CopiesSharedImageAndBlockCurvesInTheirListsOrder) {
    topo::Model model;
    const geom::Curve2 u = geom::Line2{{0, 0}, {1, 0}}, v = geom::Line2{{0, 0}, {0, 1}}, w = geom::Line2{{1, 1}, {1, 0}};
    Interferences paving;
    SectionEdge edge{{u, v}, {SharedSection{w, 0, topo::FaceId{4, 0}}, SharedSection{u, 0, topo::FaceId{5, 0}}}};
    paving.section_edges = {edge};
    EdgeImage image;
    image.pcurve = v;
    // The same image is listed twice to check that equal curves still get separate ids, one for
    // each list position.
    paving.images = {image, image};
    CommonBlock block;
    block.pcurves = {{topo::Curve2Id{7, 0}, w}, {topo::Curve2Id{8, 0}, u}};
    // The second block has no pcurves; it must still get an empty list, or later blocks would no
    // longer match their index.
    paving.common_blocks = {block, CommonBlock{}};
    const AddedCurves added = add_curves(model, paving);
    ASSERT_EQ(added.shared_pcurves.size(), 1u);
    ASSERT_EQ(added.shared_pcurves[0].size(), 2u);
    EXPECT_EQ(**model.curve2(added.shared_pcurves[0][0]), w);
    EXPECT_EQ(**model.curve2(added.shared_pcurves[0][1]), u);
    ASSERT_EQ(added.image_pcurves.size(), 2u);
    EXPECT_NE(added.image_pcurves[0], added.image_pcurves[1]);
    ASSERT_EQ(added.block_pcurves.size(), 2u) << "one list per block, empty ones too";
    ASSERT_EQ(added.block_pcurves[0].size(), 2u);
    EXPECT_TRUE(added.block_pcurves[1].empty());
    // The first member of each pair is the id the block already named, carried over unchanged; the
    // second is the id of the new copy.
    EXPECT_EQ(added.block_pcurves[0][0].first, (topo::Curve2Id{7, 0}));
    EXPECT_EQ(**model.curve2(added.block_pcurves[0][0].second), w);
    EXPECT_EQ(added.block_pcurves[0][1].first, (topo::Curve2Id{8, 0}));
    EXPECT_EQ(**model.curve2(added.block_pcurves[0][1].second), u);
    // Two section, two shared, two image and two block pcurves make eight. The curve u is used
    // three times and is added three times, so equal curves are not merged.
    EXPECT_EQ(model.arena<topo::IdKind::Curve2>().len(), 2u + 2u + 2u + 2u);
}

// Slots and references are parallel lists: entry k of one belongs to entry k of the other, and the
// built map turns the slot into an id. The slots are listed out of order here, so pairing by slot
// number instead of list position would fail.
TEST(BuiltRefs, PairEachSpecsReferenceWithItsBuiltEntity) {
    topo::Built built;
    built.vertices.emplace(topo::VertexRef{0}, topo::VertexId{10, 0});
    built.vertices.emplace(topo::VertexRef{1}, topo::VertexId{3, 0});
    built.edges.emplace(topo::EdgeRef{0}, topo::EdgeId{20, 0});
    built.edges.emplace(topo::EdgeRef{1}, topo::EdgeId{21, 0});
    built.faces.emplace(topo::FaceRef{0}, topo::FaceId{30, 0});
    built.faces.emplace(topo::FaceRef{1}, topo::FaceId{31, 0});
    built.faces.emplace(topo::FaceRef{2}, topo::FaceId{32, 0});
    const topo::VertexRef vslots[] = {topo::VertexRef{1}, topo::VertexRef{0}};
    // Slot 1 was built as vertex 3, so paving(0) maps to 3, and slot 0 as vertex 10, so operand
    // vertex 3 maps to 10. The operand's id 3 is a key from the input side and must not be taken
    // for the built vertex 3.
    const VRef vrefs[] = {VRef::paving(0), VRef::operand(topo::VertexId{3, 0})};
    EXPECT_EQ(built_vertices(vslots, vrefs, built),
              (std::map<VRef, topo::VertexId>{{VRef::paving(0), topo::VertexId{3, 0}},
                                              {VRef::operand(topo::VertexId{3, 0}), topo::VertexId{10, 0}}}));
    const topo::EdgeRef eslots[] = {topo::EdgeRef{0}, topo::EdgeRef{1}};
    const ERef erefs[] = {ERef::operand(topo::EdgeId{2, 0}, 1), ERef::paving(4)};
    EXPECT_EQ(built_edges(eslots, erefs, built),
              (std::map<ERef, topo::EdgeId>{{ERef::operand(topo::EdgeId{2, 0}, 1), topo::EdgeId{20, 0}},
                                            {ERef::paving(4), topo::EdgeId{21, 0}}}));
    const std::vector<std::vector<topo::FaceRef>> fslots = {{topo::FaceRef{2}}, {topo::FaceRef{0}, topo::FaceRef{1}}};
    // Faces are nested by shell and keyed by piece index. Shell 0 pairs piece 5 with slot 2,
    // giving face 32; shell 1 pairs piece 1 with slot 0 and piece 0 with slot 1, giving faces 30
    // and 31.
    const std::vector<std::vector<std::size_t>> shells = {{5}, {1, 0}};
    EXPECT_EQ(built_faces(fslots, shells, built),
              (std::map<std::size_t, topo::FaceId>{
                  {5, topo::FaceId{32, 0}}, {1, topo::FaceId{30, 0}}, {0, topo::FaceId{31, 0}}}));
}

// A mismatch must throw rather than yield a shorter map, which would silently leave some
// references without an entity.
TEST(BuiltRefs, ListsOfUnequalLengthsOrAnUnmappedSlotAreBrokenInvariants) {
    topo::Built built;
    built.vertices.emplace(topo::VertexRef{0}, topo::VertexId{10, 0});
    built.edges.emplace(topo::EdgeRef{0}, topo::EdgeId{20, 0});
    built.faces.emplace(topo::FaceRef{0}, topo::FaceId{30, 0});
    // Both entries name a slot that was built, so the throws for this list come from the unequal
    // lengths and not from a failed lookup.
    const topo::VertexRef two_vertices[] = {topo::VertexRef{0}, topo::VertexRef{0}};
    const topo::VertexRef unmapped_vertex[] = {topo::VertexRef{1}};
    const VRef one_vref[] = {VRef::paving(0)};
    EXPECT_THROW(built_vertices(two_vertices, one_vref, built), InternalFault);
    EXPECT_THROW(built_vertices(std::span<const topo::VertexRef>(two_vertices).first(1), {}, built), InternalFault);
    // The lengths agree here, one and one, so what is refused is slot 1, which the built map does
    // not hold.
    EXPECT_THROW(built_vertices(unmapped_vertex, one_vref, built), InternalFault);
    const topo::EdgeRef one_edge[] = {topo::EdgeRef{0}};
    const ERef two_erefs[] = {ERef::paving(0), ERef::paving(1)};
    EXPECT_THROW(built_edges(one_edge, two_erefs, built), InternalFault);
    const std::vector<std::vector<topo::FaceRef>> one_shell = {{topo::FaceRef{0}}};
    const std::vector<std::vector<std::size_t>> two_shells = {{0}, {1}};
    // This has as many shells as one_shell but two pieces against its single face, so the lengths
    // must be checked inside each shell as well as across the outer lists.
    const std::vector<std::vector<std::size_t>> two_pieces = {{0, 1}};
    EXPECT_THROW(built_faces(one_shell, two_shells, built), InternalFault);
    EXPECT_THROW(built_faces(one_shell, two_pieces, built), InternalFault);
    const std::vector<std::vector<topo::FaceRef>> unmapped_face = {{topo::FaceRef{3}}};
    const std::vector<std::vector<std::size_t>> one_piece = {{0}};
    EXPECT_THROW(built_faces(unmapped_face, one_piece, built), InternalFault);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
