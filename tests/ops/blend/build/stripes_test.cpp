// tests/ops/blend/build/stripes_test.cpp
#include "ops/blend/build/stripes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <variant>

#include "ops/blend/ends/face_end.h"
#include "ops/blend/joins/corner.h"
#include "ops/blend/joins/miter.h"
#include "platform/overload.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;
using topo::EdgeId;

// The contacts' parameters each end gives, as the driver hands them to `contacts`.
std::array<double, 2> end_params(const EndKind& end, const Joins& joins) {
    // Returns one parameter per side of the stripe. A face end carries its own pair; a miter or
    // corner end only holds indices into joins, where .at throws if the entry is not there.
    return std::visit(platform::Overload{
                          [](const EndKind::Face& face) { return face->params; },
                          [&](const EndKind::Miter& m) { return joins.miters.at(m.miter).params.at(m.slot); },
                          [&](const EndKind::Corner& c) { return joins.corners.at(c.corner).params.at(c.slot); },
                      },
                      end.value);
}

// The blend of `stripe` with the two ends given.
Blend blend_of(const topo::Model& model, const BlendOn& on, const Stripe& stripe, std::array<EndKind, 2> ends,
               const Joins& joins = {}) {
    // Read before ends is moved into the Blend below. Indexed by end first, then by side.
    const std::array<std::array<double, 2>, 2> params{end_params(ends[0], joins), end_params(ends[1], joins)};
    std::array<Contact, 2> made = ok(contacts(model, stripe, params, on.ctx.check_samples, *on.meter, 1e-12));
    return Blend{stripe, std::move(ends), std::move(made)};
}

// The blend of the edge from `from` to `to`, ended across the faces beyond both its vertices.
Blend face_ended(const topo::Model& model, topo::Body body, const BlendOn& on, Vec3 from, Vec3 to) {
    // The last argument of face_end picks the stripe's end: true for end 0, false for end 1,
    // matching their places in the array.
    const Stripe s = ok(stripe(on.ctx, edge_between(model, body, from, to)));
    return blend_of(model, on, s,
                    {EndKind{EndKind::Face{ok(face_end(on.ctx, *on.meter, s, true))}},
                     EndKind{EndKind::Face{ok(face_end(on.ctx, *on.meter, s, false))}}});
}

// The reference points into the blend and dies when that end is replaced, so tests that alter an
// end copy it first. std::get throws for a miter or corner end.
const End& face_of(const Blend& blend, std::size_t e) { return std::get<EndKind::Face>(blend.ends[e].value).get(); }

const topo::VertexSpec::New& vertex_spec(const Plan& plan, std::size_t i) {
    return std::get<topo::VertexSpec::New>(plan.rewrite.vertices.at(i).value);
}
const topo::EdgeSpec::New& edge_at(const Plan& plan, std::size_t i) {
    // A blend's new edges replace no model edge, so the optional next to the spec must be empty.
    // The blended edge gives way through the face edits instead.
    EXPECT_FALSE(plan.rewrite.edges.at(i).second.has_value()) << i;
    return std::get<topo::EdgeSpec::New>(plan.rewrite.edges.at(i).first.value);
}
topo::VertexKey spec(std::size_t i) { return topo::VertexKey::Spec{i}; }

// Each corner vertex of the blend face lies where its side's contact edge ends.
void expect_corners_on_contacts(const Plan& plan, const Blend& blend, const StripeMade& made, const char* name) {
    // The two indexings run opposite ways: vertices are stored by end then side, while a contact
    // is chosen by side and its range by end.
    for (std::size_t i = 0; i < 2; ++i) {
        const Contact& c = blend.contacts[i];
        for (std::size_t e = 0; e < 2; ++e)
            EXPECT_LT((vertex_spec(plan, made.corner_vertices[e][i]).point - c.curve.point(c.range[e])).norm(), 1e-7)
                << name << " end " << e << " side " << i;
    }
}

// Follows one box edge through the whole plan: vertices, edges, cuts and face edits are each
// counted and traced back to the blend they came from.
TEST(AddStripes, AOneEdgeBlendWithFaceEndsMakesItsCornersContactsEndsCutsAndEdits) {
    // Both kinds share every expectation, since the layout of the plan does not depend on the
    // shape of the cross-section.
    for (const BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
        const char* name = kind == BlendKind::Fillet ? "fillet" : "chamfer";
        topo::Model model;
        const topo::Body box = testing::unit_box(model);
        const BlendOn on(model, box, 0.2, kind);
        const Blend blend = face_ended(model, box, on, {0, 0, 1}, {1, 0, 1});
        Plan plan;
        // Joins and drafted parts can be empty because neither end of this blend refers to them.
        const std::vector<StripeMade> made = ok(add_stripes(model, plan, {blend}, {}, {}));
        ASSERT_EQ(made.size(), 1u);
        const StripeMade& m = made[0];
        // Corners first (end 0 before end 1, side 0 before side 1), then the contacts, then one
        // end edge per end.
        EXPECT_EQ(m.corner_vertices, (std::array<std::array<std::size_t, 2>, 2>{{{0, 1}, {2, 3}}})) << name;
        EXPECT_EQ(m.contacts, (std::array<std::size_t, 2>{0, 1})) << name;
        EXPECT_EQ(m.end_edges, (std::array<std::vector<std::size_t>, 2>{{{2}, {3}}})) << name;
        EXPECT_TRUE(m.extra_vertices.empty());
        EXPECT_EQ(m.face, 0u);
        ASSERT_EQ(plan.rewrite.vertices.size(), 4u) << name;
        ASSERT_EQ(plan.rewrite.edges.size(), 4u) << name;
        expect_corners_on_contacts(plan, blend, m, name);
        for (std::size_t i = 0; i < 2; ++i) {
            const Contact& c = blend.contacts[i];
            const topo::EdgeSpec::New& contact = edge_at(plan, i);
            EXPECT_EQ(**model.curve(*contact.geometry.curve()), c.curve) << name;
            EXPECT_EQ(contact.geometry.range().lo(), c.range[0]);
            EXPECT_EQ(contact.geometry.range().hi(), c.range[1]);
            // A contact runs from end 0 to end 1 along its side, so side 1 goes from vertex 1 to
            // vertex 3.
            EXPECT_EQ(contact.start, spec(i));
            EXPECT_EQ(contact.end, spec(2 + i));
            EXPECT_EQ(contact.tolerance, c.tolerance);
        }
        std::size_t insertions = 0;
        for (std::size_t e = 0; e < 2; ++e) {
            const End& end = face_of(blend, e);
            // At a box vertex only one face lies beyond the blended edge, so the end crosses it in
            // a single piece.
            ASSERT_EQ(end.pieces.size(), 1u);
            const Piece& piece = end.pieces[0];
            const topo::EdgeSpec::New& section = edge_at(plan, 2 + e);
            EXPECT_EQ(**model.curve(*section.geometry.curve()), piece.curve) << name;
            // A forward piece runs from side 0 to side 1. At end 1 that is vertex 2 to vertex 3,
            // and 3 to 2 when the piece is not forward.
            EXPECT_EQ(section.start, spec(piece.forward ? 2 * e : 2 * e + 1)) << name;
            EXPECT_EQ(section.end, spec(piece.forward ? 2 * e + 1 : 2 * e)) << name;
            EXPECT_EQ(section.tolerance, piece.tolerance);
            // Each side edge at the end vertex is cut there, at that side's corner vertex.
            for (std::size_t k = 0; k < 2; ++k) {
                const Trim& trim = end.trims[k];
                const Cuts& cuts = plan.cuts.at(trim.edge);
                // at_start tells which end of the side edge touches the blend's vertex. The far
                // end must stay uncut, as this blend does not reach it.
                const std::optional<Cut>& cut = trim.at_start ? cuts.start : cuts.end;
                const std::optional<Cut>& other = trim.at_start ? cuts.end : cuts.start;
                // The cut shares the corner vertex with the contact edge: end 1, side 0 gives
                // vertex 2.
                EXPECT_EQ(cut, (Cut{2 * e + k, trim.t})) << name;
                EXPECT_FALSE(other.has_value()) << name;
            }
            // The section is inserted at the end vertex into the face it crosses.
            const FaceEdit& edit = plan.edits.at(piece.face);
            // The crossed face does not contain the blended edge, so it gains an edge and has none
            // replaced.
            EXPECT_TRUE(edit.replaced.empty()) << name;
            ASSERT_EQ(edit.insertions.size(), 1u) << name;
            const Insertion& insertion = edit.insertions.at(end.vertex);
            EXPECT_EQ(insertion.key, topo::EdgeKey(topo::EdgeKey::Spec{2 + e}));
            EXPECT_EQ(**model.curve2(insertion.pcurve), piece.on_face) << name;
            // The section begins at side 0's corner, so the edge it follows in the face is the one
            // that side 0's trim cuts.
            EXPECT_EQ(insertion.arriving, end.trims[0].edge);
            EXPECT_EQ(insertion.reversed_when, piece.forward);
            EXPECT_FALSE(insertion.bridge);
            insertions += edit.insertions.size();
        }
        EXPECT_EQ(insertions, 2u);
        // Two side edges at each of the two ends. The blended edge has no entry, because it is
        // replaced and not shortened.
        EXPECT_EQ(plan.cuts.size(), 4u) << name;
        // The blended edge gives way to each side's contact edge in that side's face.
        for (std::size_t i = 0; i < 2; ++i) {
            const FaceEdit& edit = plan.edits.at(blend.contacts[i].face);
            ASSERT_EQ(edit.replaced.size(), 1u) << name;
            const Replacement& r = edit.replaced.at(blend.stripe.edge);
            EXPECT_EQ(r.key, topo::EdgeKey(topo::EdgeKey::Spec{i}));
            EXPECT_EQ(**model.curve2(r.pcurve), blend.contacts[i].on_face) << name;
            EXPECT_TRUE(edit.insertions.empty());
        }
        // The two faces crossed at the ends plus the two faces beside the blended edge.
        EXPECT_EQ(plan.edits.size(), 4u) << name;
    }
}

// Sets side 0's tolerance by hand at each end and leaves side 1 as computed, so that the two sides
// can be checked apart.
TEST(AddStripes, BothVerticesOfAContactEdgeCarryTheLargerEndTolerance) {
    struct Case {
        double end0, end1;
    };
    // The larger value sits at either end in turn: 1e-5 and 3e-5 must give 3e-5 at both vertices.
    // The last row shows that a tiny tolerance is kept and not raised to some minimum.
    const Case cases[] = {{1e-5, 3e-5}, {3e-5, 1e-5}, {2e-5, 2e-5}, {1e-12, 1e-12}};
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body box = testing::unit_box(model);
        const BlendOn on(model, box, 0.2);
        Blend blend = face_ended(model, box, on, {0, 0, 1}, {1, 0, 1});
        const std::array<double, 2> side0{c.end0, c.end1};
        for (std::size_t e = 0; e < 2; ++e) {
            // A copy, because the assignment below replaces the end this was read from.
            End end = face_of(blend, e);
            end.tolerances[0] = side0[e];
            blend.ends[e] = EndKind{EndKind::Face{std::move(end)}};
        }
        Plan plan;
        const StripeMade made = ok(add_stripes(model, plan, {blend}, {}, {})).at(0);
        // Side 1's own maximum, which must not pick up the values set for side 0.
        const double side1 = std::max(face_of(blend, 0).tolerances[1], face_of(blend, 1).tolerances[1]);
        for (std::size_t e = 0; e < 2; ++e) {
            EXPECT_EQ(vertex_spec(plan, made.corner_vertices[e][0]).tolerance, std::max(c.end0, c.end1)) << c.end0;
            EXPECT_EQ(vertex_spec(plan, made.corner_vertices[e][1]).tolerance, side1) << c.end0;
        }
    }
}

// The unit box with a roof over the diagonal from (0, 0, 1) to (1, 1, 1): the vertical edge at
// the origin ends below the ridge, two faces across.
topo::Body roofed_box(topo::Model& model) {
    // The corners at 0.8 make the two roof triangles slope away from the ridge; at height 1 they
    // would lie in one plane and form no ridge.
    return testing::polyhedron(
        model, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0.8}, {1, 1, 1}, {0, 1, 0.8}},
        {{0, 3, 2, 1}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
}

// One end of the vertical edge is an ordinary single-piece end, the other spans both roof faces
// and has to cut the ridge between them.
TEST(AddStripes, AFanEndCutsTheEdgeItCrossesAndMakesOneEdgePerFace) {
    topo::Model model;
    const topo::Body body = roofed_box(model);
    const BlendOn on(model, body, 0.2);
    const Blend blend = face_ended(model, body, on, {0, 0, 0}, {0, 0, 1});
    // Which end is at the roof depends on the direction of the stored edge, so it is found by its
    // crossing: if end 0 has none, the fan is end 1.
    const std::size_t fan = face_of(blend, 0).crossings.empty() ? 1 : 0;
    const End& end = face_of(blend, fan);
    ASSERT_EQ(end.crossings.size(), 1u);
    ASSERT_TRUE(face_of(blend, 1 - fan).crossings.empty());
    Plan plan;
    const StripeMade made = ok(add_stripes(model, plan, {blend}, {}, {})).at(0);
    // The crossing's vertex follows the four corners; the two pieces meet there.
    EXPECT_EQ(made.extra_vertices, std::vector<std::size_t>{4});
    // Compared exactly: the vertex takes the crossing's point and tolerance unchanged.
    EXPECT_EQ(vertex_spec(plan, 4).point, end.crossings[0].point);
    EXPECT_EQ(vertex_spec(plan, 4).tolerance, end.crossings[0].tolerance);
    ASSERT_EQ(made.end_edges[fan].size(), 2u);
    EXPECT_EQ(made.end_edges[1 - fan].size(), 1u);
    expect_corners_on_contacts(plan, blend, made, "fan");
    // The vertices in order from side 0 to side 1. Piece j joins chain[j] to chain[j + 1], so both
    // pieces share vertex 4.
    const std::array<std::size_t, 3> chain{made.corner_vertices[fan][0], 4, made.corner_vertices[fan][1]};
    // The first piece follows the side edge that trim 0 cuts, the second follows the ridge, where
    // the first one stopped.
    const std::array<EdgeId, 2> arriving{end.trims[0].edge, end.crossings[0].trim.edge};
    for (std::size_t j = 0; j < 2; ++j) {
        const Piece& piece = end.pieces[j];
        const topo::EdgeSpec::New& edge = edge_at(plan, made.end_edges[fan][j]);
        EXPECT_EQ(edge.start, spec(piece.forward ? chain[j] : chain[j + 1])) << j;
        EXPECT_EQ(edge.end, spec(piece.forward ? chain[j + 1] : chain[j])) << j;
        // Both faces use the same vertex as key, but each holds its own insertion with its own
        // piece of the end.
        const Insertion& insertion = plan.edits.at(piece.face).insertions.at(end.vertex);
        EXPECT_EQ(insertion.key, topo::EdgeKey(topo::EdgeKey::Spec{made.end_edges[fan][j]}));
        EXPECT_EQ(insertion.arriving, arriving[j]) << j;
    }
    const Trim& ridge = end.crossings[0].trim;
    // The ridge is cut at the vertex shared by the two pieces, so the shortened ridge meets the
    // blend exactly where they join.
    const Cuts& cut = plan.cuts.at(ridge.edge);
    EXPECT_EQ(ridge.at_start ? cut.start : cut.end, (Cut{4, ridge.t}));
    // Two side edges at each end, and the ridge.
    EXPECT_EQ(plan.cuts.size(), 5u);
}

// An edge end has room for one cut only, so a second cut at the same end must be reported and not
// overwrite the first.
TEST(AddStripes, AnEdgeEndCutTwiceIsAFault) {
    // The fan's crossing lands on the side edge its trim 0 cuts, or trim 1 repeats trim 0.
    const std::function<void(End&)> breaks[] = {
        [](End& end) { end.crossings.at(0).trim = end.trims[0]; },
        [](End& end) { end.trims[1] = end.trims[0]; },
    };
    // Every row builds a fresh model and plan, so one broken end cannot influence the next.
    for (std::size_t row = 0; row < std::size(breaks); ++row) {
        topo::Model model;
        const topo::Body body = roofed_box(model);
        const BlendOn on(model, body, 0.2);
        Blend blend = face_ended(model, body, on, {0, 0, 0}, {0, 0, 1});
        const std::size_t fan = face_of(blend, 0).crossings.empty() ? 1 : 0;
        End end = face_of(blend, fan);
        // The end is valid up to here; only its trims are altered, so the refusal can come from
        // nothing but the repeated cut.
        breaks[row](end);
        blend.ends[fan] = EndKind{EndKind::Face{std::move(end)}};
        Plan plan;
        const auto refused = add_stripes(model, plan, {blend}, {}, {});
        ASSERT_FALSE(refused.has_value()) << row;
        // The fault comes back as an ordinary error value with this exact text, in both rows.
        EXPECT_EQ(refused.error().message(), "kernel bug: one cut per end of a corner edge was not found") << row;
    }
}

// The joins and the finished corner are filled in by hand, so the test needs no corner to be
// computed.
TEST(AddStripes, ACornerEndTakesTheCornersVerticesByFaceAndItsArc) {
    // The box edge's end vertex closed by a corner where the stripe is slot 1 and its sides lie
    // on corner faces 2 and 0.
    topo::Model model;
    const topo::Body box = testing::unit_box(model);
    const BlendOn on(model, box, 0.2);
    const Stripe s = ok(stripe(on.ctx, edge_between(model, box, {0, 0, 1}, Vec3{1, 0, 1})));
    Joins joins;
    // The reference stays valid only while nothing more is added to joins.corners.
    Corner& corner = joins.corners.emplace_back();
    corner.edges[1] = s.edge;
    // Side 0 of the stripe lies on corner face 2 and side 1 on corner face 0. The reversed order
    // exposes code that takes the vertices by side.
    corner.sides[1] = {2, 0};
    // The contacts need parameters at this end too, so those of a plain face end at the same
    // vertex are used.
    corner.params[1] = ok(face_end(on.ctx, *on.meter, s, false)).params;
    joins.corner_at.emplace(s.vertices[1], 0);
    Drafted drafted;
    CornerMade& cm = drafted.corners.emplace_back();
    // Numbers beyond what this plan creates, so they can be recognised in the result. They are
    // only passed on as indices.
    cm.vertices = {10, 11, 12};
    cm.edges = {20, 21, 22};
    const Blend blend = blend_of(model, on, s,
                                 {EndKind{EndKind::Face{ok(face_end(on.ctx, *on.meter, s, true))}},
                                  ok(EndKind::at_corner(0, corner.edges, s.edge))},
                                 joins);
    Plan plan;
    const StripeMade made = ok(add_stripes(model, plan, {blend}, joins, drafted)).at(0);
    // Only the face end makes vertices and a section edge.
    EXPECT_EQ(plan.rewrite.vertices.size(), 2u);
    // Two contacts and the face end's section; the corner's arc already exists.
    EXPECT_EQ(plan.rewrite.edges.size(), 3u);
    // Looked up by corner face: sides {2, 0} pick vertices[2] = 12 and vertices[0] = 10.
    EXPECT_EQ(made.corner_vertices[1], (std::array<std::size_t, 2>{12, 10}));
    // The arc is chosen by slot: slot 1 gives edges[1] = 21.
    EXPECT_EQ(made.end_edges[1], std::vector<std::size_t>{21});
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(edge_at(plan, made.contacts[i]).end, spec(made.corner_vertices[1][i]));
    // Both cuts come from the face end; the corner end adds none here.
    EXPECT_EQ(plan.cuts.size(), 2u);
}

// Two stripes meet at (1, 0, 1) and share one miter. The far end of each is a face end, so every
// blend mixes two kinds of end.
TEST(AddStripes, AMiterEndTakesTheMitersVerticesAndEdges) {
    // The box corner (1, 0, 1) closes two blends of one width; the obtuse prism's corner two of
    // different widths, the wider one (slot 0) also closed by the trim arc.
    struct Case {
        const char* name;
        std::function<topo::Body(topo::Model&)> make;
        std::array<Vec3, 2> edge_a, edge_b;
        bool trimmed;
    };
    const Case cases[] = {
        {"box corner", testing::unit_box, {Vec3{0, 0, 1}, Vec3{1, 0, 1}}, {Vec3{1, 0, 1}, Vec3{1, 1, 1}}, false},
        {"obtuse corner",
         [](topo::Model& model) {
             // At (1, 0) the base turns from the direction (-1, 0) to (0.3, 1), an angle of about
             // 107 degrees.
             return testing::polyhedron(
                 model, {{0, 0, 0}, {1, 0, 0}, {1.3, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1.3, 1, 1}, {0, 1, 1}},
                 {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
         },
         {Vec3{0, 0, 1}, Vec3{1, 0, 1}},
         {Vec3{1, 0, 0}, Vec3{1, 0, 1}},
         true},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = c.make(model);
        const BlendOn on(model, body, 0.2);
        const topo::VertexId at = testing::vertex_at(model, *on.view, {1, 0, 1});
        const std::array<Stripe, 2> stripes{ok(stripe(on.ctx, edge_between(model, body, c.edge_a[0], c.edge_a[1]))),
                                            ok(stripe(on.ctx, edge_between(model, body, c.edge_b[0], c.edge_b[1])))};
        Joins joins;
        // The order of the stripes fixes their slots: stripes[0] is slot 0 and stripes[1] is slot
        // 1 in the miter's params, sides and trim.
        joins.miters.push_back(ok(miter(on.ctx, *on.meter, stripes[0], stripes[1], at)));
        joins.miter_at.emplace(at, 0);
        const Miter& m = joins.miters[0];
        // Checks that the shape really gives the intended case before the expectations below
        // depend on it.
        ASSERT_EQ(m.trim.has_value(), c.trimmed) << c.name;
        // The miter's vertices and edges as its insertion makes them: its start, its end, then
        // the trim point; the section edge, then the trim arc.
        Plan plan;
        Drafted drafted;
        MiterMade& mm = drafted.miters.emplace_back();
        // These vertices really go into the plan, because the corner check later reads their
        // points back by index.
        mm.start = add_vertex(plan, m.start, m.start_tolerance);
        mm.end = add_vertex(plan, m.end, m.end_tolerance);
        // The edge numbers 0 and 1 are set by hand with no edge added for them, so they serve only
        // to follow the numbers into end_edges.
        mm.edge = 0;
        if (m.trim) mm.trim = std::pair{add_vertex(plan, m.trim->end, m.trim->end_tolerance), std::size_t{1}};
        std::vector<Blend> blends;
        for (std::size_t k = 0; k < 2; ++k) {
            const Stripe& s = stripes[k];
            // The stored edge may run towards the shared vertex or away from it. The miter goes to
            // whichever end touches it, and the face end to the other.
            const bool at_start = s.vertices[0] == at;
            const EndKind miter_end = EndKind::at_miter(0, m.edges[0], s.edge);
            const EndKind face{EndKind::Face{ok(face_end(on.ctx, *on.meter, s, !at_start))}};
            blends.push_back(blend_of(model, on, s, at_start ? std::array{miter_end, face} : std::array{face, miter_end},
                                      joins));
        }
        // Counted after the miter's own vertices, so the difference below belongs to the blends
        // alone.
        const std::size_t before = plan.rewrite.vertices.size();
        const std::vector<StripeMade> made = ok(add_stripes(model, plan, blends, joins, drafted));
        // Two face ends make two vertices each; the miter ends make none.
        EXPECT_EQ(plan.rewrite.vertices.size(), before + 4) << c.name;
        for (std::size_t k = 0; k < 2; ++k) {
            // The index of the miter end, found in the same way as when the blend was built.
            const std::size_t e = blends[k].stripe.vertices[0] == at ? 0 : 1;
            expect_corners_on_contacts(plan, blends[k], made[k], c.name);
            // The trim arc closes only the stripe in its slot; the other stripe ends on the
            // section edge alone.
            const bool trimmed_here = m.trim && m.trim->slot == k;
            std::vector<std::size_t> expected{0};
            // End edges are listed from side 0 to side 1. When m.sides[k] is 0 the section edge
            // comes first and the arc second, giving {0, 1}; otherwise the order is {1, 0}.
            if (trimmed_here) expected = m.sides[k] == 0 ? std::vector<std::size_t>{0, 1} : std::vector<std::size_t>{1, 0};
            EXPECT_EQ(made[k].end_edges[e], expected) << c.name << " blend " << k;
        }
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
