// tests/ops/edit/rewrite_test.cpp
#include "ops/edit/rewrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "check/check.h"
#include "geom/curve.h"
#include "geom/surface.h"
#include "ops/construct/primitive_box.h"
#include "support/ops/box_fixture.h"
#include "support/ops/corner_cut_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/flux_fixture.h"
#include "support/ops/kept_fixture.h"
#include "topo/walk.h"

namespace norve::ops::edit {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using topo::Orientation;
using testing::corner_cut;
using testing::CornerCut;
using testing::line_of;
using testing::ok;
using testing::point_of;
using testing::stored_loops;

// Tolerance given to the vertices, edges and added face that the tests write out by hand instead
// of taking from a fixture.
constexpr double kTol = 1e-7;

// Unwraps the primitive's result and keeps only its body. The default is a cube of side 2 with a
// corner at the origin, so its volume is 8, the figure the corner cut test subtracts from.
topo::Body box(topo::Model& model, Vec3 min = {0, 0, 0}, Vec3 max = {2, 2, 2}) {
    math::Meter meter;
    return ok(primitive_box(model, min, max, meter)).body;
}

// An empty string means the fast check had nothing to report, so tests compare against "" and a
// failure prints the findings themselves.
std::string fast_report(const topo::Model& model, topo::Body body) {
    return check::check(model, body, check::Level::Fast).text();
}

// Copies the recorded replacements of one shape into a vector, so that a test can compare them in
// order and gtest can print them. The result is empty when nothing was recorded for the shape.
std::vector<topo::Shape> modified(const topo::Provenance& p, topo::Shape origin) {
    const auto list = p.modified_from(topo::Origin(origin));
    return {list.begin(), list.end()};
}

// Stored loops run as the face record holds them, while specs run as the face is used. For a
// reversed face each loop is therefore walked backwards with every use flipped: a, b, c becomes c,
// b, a, and each pcurve stays with its edge.
TEST(StoredToSpec, TurnsReversedLoopsRound) {
    const topo::Curve2Id p0{0, 0}, p1{1, 0}, p2{2, 0};
    const StoredUse a{topo::EdgeKey::Spec{0}, p0, Orientation::Forward};
    // The middle use starts out reversed and names a kept edge, so the cases show the flip going
    // both ways and both kinds of edge key passing through unchanged.
    const StoredUse b{topo::EdgeKey::Kept{topo::EdgeId{7, 1}}, p1, Orientation::Reversed};
    const StoredUse c{topo::EdgeKey::Spec{2}, p2, Orientation::Forward};
    using F = Orientation;
    struct Case {
        std::vector<StoredLoop> loops;
        Orientation face;
        std::vector<std::vector<topo::UseSpec>> want;
    };
    // Only the uses inside a loop change order, not the loops themselves: on a reversed face {a,
    // b}, {c} becomes {b, a}, {c}. The single-use loop is still flipped, and no loops give no
    // specs.
    const Case cases[] = {
        {{{a, b, c}}, F::Forward, {{{a.edge, p0, F::Forward}, {b.edge, p1, F::Reversed}, {c.edge, p2, F::Forward}}}},
        {{{a, b, c}}, F::Reversed, {{{c.edge, p2, F::Reversed}, {b.edge, p1, F::Forward}, {a.edge, p0, F::Reversed}}}},
        {{{b}}, F::Reversed, {{{b.edge, p1, F::Forward}}}},
        {{{a, b}, {c}}, F::Reversed, {{{b.edge, p1, F::Forward}, {a.edge, p0, F::Reversed}}, {{c.edge, p2, F::Reversed}}}},
        {{}, F::Reversed, {}},
    };
    for (const Case& k : cases) EXPECT_EQ(stored_to_spec(k.loops, k.face), k.want) << ::testing::PrintToString(k.face);
}

// With nothing to change, the body and its shell still get new records, but these refer to the
// same faces, edges and vertices as before. Comparing the closures' id lists proves the sharing,
// since a copied face would have another id.
TEST(RewriteUnverified, EmptyRewriteKeepsEveryFace) {
    topo::Model model;
    const topo::Body input = box(model);
    const topo::Closure before = *topo::closure(model, input);
    const Rewritten made = ok(rewrite_unverified(model, input, Rewrite{}));
    const topo::Closure after = *topo::closure(model, made.body);
    EXPECT_NE(made.body.id, input.id);
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_EQ(after.edges, before.edges);
    EXPECT_EQ(after.vertices, before.vertices);
    EXPECT_TRUE(made.vertices.empty() && made.edges.empty() && made.faces.empty());
    // Must hold before the shell is indexed below, hence an assertion that stops the test.
    ASSERT_EQ(after.shells.size(), 1u);
    // The whole provenance map is compared, so an entry for a face, edge or vertex that was merely
    // kept would fail here. Only the shell and the body are recorded as modified.
    const topo::Provenance::Map want{{topo::Origin(topo::Shell{before.shells[0]}), {topo::Shell{after.shells[0]}}},
                                     {topo::Origin(topo::Body{input.id}), {made.body}}};
    EXPECT_EQ(made.provenance.modified(), want) << made.provenance.text();
    EXPECT_TRUE(made.provenance.deleted().empty());
    EXPECT_TRUE(made.provenance.generated().empty());
    EXPECT_EQ(fast_report(model, made.body), "");
}

// Faces the rewrite names without rebuilding them (only a surface), or that are not the body's,
// leave the body as an empty rewrite does.
TEST(RewriteUnverified, IgnoresSurfacesWithoutLoopsAndFacesOfOtherBodies) {
    topo::Model model;
    const topo::Body input = box(model);
    // Lies apart from the first box, from x = 5 to 6, but in the same model, so its face ids
    // resolve without belonging to the input body.
    const topo::Body other = box(model, {5, 0, 0}, {6, 1, 1});
    const topo::Closure before = *topo::closure(model, input);
    const topo::FaceId foreign = topo::closure(model, other)->faces.front();
    Rewrite rewrite;
    // This face has a surface but no entry in the loops. It is the loops that ask for a rebuild,
    // so the face must keep its id.
    rewrite.surfaces.emplace(before.faces[2], (*model.face(foreign))->surface);
    // The opposite case: the loops are complete, but the face is not one that the walk over the
    // input body meets.
    rewrite.loops.emplace(foreign, stored_loops(model, foreign));
    const Rewritten made = ok(rewrite_unverified(model, input, std::move(rewrite)));
    const topo::Closure after = *topo::closure(model, made.body);
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_TRUE(made.provenance.deleted().empty());
    EXPECT_EQ(made.provenance.modified().size(), 2u);  // the shell and the body
}

// A rebuilt face gets a new id, with the new surface when one is given; a reversed body handle
// reverses it, and its stored loops come back as they were either way.
TEST(RewriteUnverified, RebuildsANamedFace) {
    struct Case {
        bool reversed_handle;
        bool new_surface;
    };
    // The new surface is tried only with the forward handle; the two flags are varied one at a
    // time against the plain rebuild.
    for (const Case k : {Case{false, false}, Case{false, true}, Case{true, false}}) {
        topo::Model model;
        const topo::Body input = box(model);
        const topo::Closure before = *topo::closure(model, input);
        const topo::FaceId face = before.faces[3];
        // A copy, because adding the surface and running the rewrite both change the model, and
        // the old record is still compared afterwards.
        const topo::record::Face old = **model.face(face);
        // The same geometry under a second id. The face stays valid on it, while the id tells
        // which of the two surfaces the rebuilt face took.
        const topo::SurfaceId copy = model.add_surface(geom::Surface(**model.surface(old.surface)));
        Rewrite rewrite;
        rewrite.loops.emplace(face, stored_loops(model, face));
        if (k.new_surface) rewrite.surfaces.emplace(face, copy);
        const topo::Body handle = k.reversed_handle ? input.reversed() : input;
        const Rewritten made = ok(rewrite_unverified(model, handle, std::move(rewrite)));

        const topo::Closure after = *topo::closure(model, made.body);
        ASSERT_EQ(after.faces.size(), 6u);
        std::vector<topo::FaceId> added;
        // Leaves the ids that only the new body has. Both inputs must be sorted for this, which
        // relies on the closure listing its faces in id order. One id is expected, since the other
        // five faces are shared.
        std::set_difference(after.faces.begin(), after.faces.end(), before.faces.begin(), before.faces.end(),
                            std::back_inserter(added));
        ASSERT_EQ(added.size(), 1u);
        const topo::record::Face& rebuilt = **model.face(added[0]);
        // The same loop, whichever use the builder stores first.
        ASSERT_EQ(rebuilt.loops.size(), 1u);
        // A copy, since it is rotated below while the model's own record must stay as it is.
        auto coedges = rebuilt.loops[0].coedges;
        // Finds where the old first coedge ended up, so the loop can be turned to start there. A
        // loop stored as c, d, a, b is rotated to a, b, c, d and then compared use by use, which
        // still catches a wrong order or orientation.
        const auto first = std::find(coedges.begin(), coedges.end(), old.loops[0].coedges.front());
        ASSERT_NE(first, coedges.end());
        std::rotate(coedges.begin(), first, coedges.end());
        EXPECT_EQ(coedges, old.loops[0].coedges);
        EXPECT_EQ(rebuilt.surface, k.new_surface ? copy : old.surface);
        EXPECT_EQ(modified(made.provenance, topo::Face{face}), std::vector<topo::Shape>{topo::Face{added[0]}});
        EXPECT_TRUE(made.provenance.deleted().empty());

        // Gives a face's orientation as seen through the body handle, so a reversed handle counts.
        // A face that is not in the body throws, which fails the test instead of returning a
        // made-up value.
        auto use_of = [&](topo::Body body, topo::FaceId id) {
            const std::vector<topo::Face> faces = *topo::faces(model, body);
            for (const topo::Face& f : faces)
                if (f.id == id) return f.orientation;
            throw std::runtime_error("face not in body");
        };
        // Each body is asked through its own handle: the rebuilt face must be used in the result
        // the same way round as the old face was through the handle passed in.
        EXPECT_EQ(use_of(made.body, added[0]), use_of(handle, face));
        if (!k.reversed_handle) {
            EXPECT_EQ(fast_report(model, made.body), "");
        }
    }
}

// One box edge split at its middle: the two faces using it are rebuilt with both halves.
TEST(RewriteUnverified, RecordsSplitEdgesByTheirParents) {
    struct Case {
        bool edge_parent;
        bool vertex_parent;  // the middle vertex names the edge's start, which the body still holds
    };
    for (const Case k : {Case{true, false}, Case{false, false}, Case{true, true}}) {
        topo::Model model;
        const topo::Body input = box(model);
        const topo::Closure before = *topo::closure(model, input);
        const topo::EdgeId e = before.edges[4];
        // Copied before the rewrite adds to the model; its start vertex is still needed in the
        // checks at the end.
        const topo::record::Edge edge = **model.edge(e);
        const Vec3 middle = (point_of(model, edge.start) + point_of(model, edge.end)) * 0.5;
        // The curve parameter of the midpoint. Both halves stay on the edge's own curve and split
        // its range there, into [lo, t] and [t, hi], so they meet at the new vertex and the
        // direction is unchanged.
        const double t = line_of(model, edge).parameter(middle);
        const topo::CurveId curve = *edge.geometry.curve();
        const std::optional<topo::EdgeId> parent = k.edge_parent ? std::optional(e) : std::nullopt;
        Rewrite rewrite;
        // The first entry in the list, which is what VertexKey::Spec{0} in the two edges and the
        // key 0 in vertex_parents refer to.
        rewrite.vertices.push_back(topo::VertexSpec::New{middle, kTol});
        if (k.vertex_parent) rewrite.vertex_parents.emplace(0, edge.start);
        // Edge 0 runs from the old start to the middle and edge 1 from the middle to the old end.
        // Their positions in this list are the numbers that the EdgeKey::Spec values below use.
        rewrite.edges.push_back({topo::EdgeSpec::New{topo::record::EdgeGeometry::Curve{curve, *math::Interval::make(edge.geometry.range().lo(), t)},
                                                     topo::VertexKey::Kept{edge.start}, topo::VertexKey::Spec{0}, kTol},
                                 parent});
        rewrite.edges.push_back({topo::EdgeSpec::New{topo::record::EdgeGeometry::Curve{curve, *math::Interval::make(t, edge.geometry.range().hi())},
                                                     topo::VertexKey::Spec{0}, topo::VertexKey::Kept{edge.end}, kTol},
                                 parent});
        std::vector<topo::FaceId> faces;
        // Copied out of the model. A box edge has two uses, in two different faces, so each face
        // gets its own entry in the rewrite's loops.
        const auto uses = *model.edge_uses(e);
        for (const topo::CoedgeRef& use : uses) {
            std::vector<StoredLoop> loops = stored_loops(model, use.face);
            StoredLoop& loop = loops.at(use.loop_index);
            // Copied before its slot is overwritten, because the second half needs its pcurve and
            // orientation as well.
            const StoredUse old = loop.at(use.coedge_index);
            // A forward use meets half 0 and then half 1. A reversed use comes from the edge's
            // end, so it must list half 1 first, or the loop would not connect at the middle
            // vertex.
            const bool forward = old.orientation == Orientation::Forward;
            const StoredUse first{topo::EdgeKey::Spec{forward ? 0u : 1u}, old.pcurve, old.orientation};
            const StoredUse second{topo::EdgeKey::Spec{forward ? 1u : 0u}, old.pcurve, old.orientation};
            loop[use.coedge_index] = first;
            // Inserted straight after the first half, so the rest of the loop keeps its order: p,
            // e, q, r becomes p, first, second, q, r.
            loop.insert(loop.begin() + static_cast<std::ptrdiff_t>(use.coedge_index) + 1, second);
            rewrite.loops.emplace(use.face, std::move(loops));
            faces.push_back(use.face);
        }
        std::sort(faces.begin(), faces.end());
        const Rewritten made = ok(rewrite_unverified(model, input, std::move(rewrite)));

        EXPECT_EQ(fast_report(model, made.body), "");
        ASSERT_EQ(made.vertices.size(), 1u);
        ASSERT_EQ(made.edges.size(), 2u);
        EXPECT_EQ(point_of(model, made.vertices[0]), middle);
        const topo::Provenance& p = made.provenance;
        // With a parent the old edge is modified into both halves, in the order of the rewrite's
        // edges. Without one nothing links them to it, so the edge, no longer in the body, counts
        // as deleted.
        if (k.edge_parent) {
            EXPECT_EQ(modified(p, topo::Edge{e}), (std::vector<topo::Shape>{topo::Edge{made.edges[0]}, topo::Edge{made.edges[1]}}));
            EXPECT_FALSE(p.is_deleted(topo::Edge{e}));
        } else {
            EXPECT_TRUE(modified(p, topo::Edge{e}).empty());
            EXPECT_TRUE(p.is_deleted(topo::Edge{e}));
        }
        // Holds even in the case that names the start vertex as a parent: a vertex the body still
        // holds is not recorded as modified.
        EXPECT_TRUE(modified(p, topo::Vertex{edge.start}).empty());
        EXPECT_EQ(p.deleted().size(), k.edge_parent ? 0u : 1u);
        // Two faces, eleven edges left alone, the shell and the body; no vertex.
        EXPECT_EQ(p.modified().size(), (k.edge_parent ? 1u : 0u) + 2u + 2u) << p.text();
        for (topo::FaceId f : faces) EXPECT_EQ(modified(p, topo::Face{f}).size(), 1u);
        EXPECT_TRUE(p.generated().empty());
    }
}

TEST(RewriteUnverified, CutsACornerOffABox) {
    topo::Model model;
    const topo::Body input = box(model);
    // The cut goes through points 1 along each of the three edges that leave the corner at the
    // origin. Only the rewrite is moved out below; the corner, edge and face ids in the fixture
    // are still needed for the checks.
    CornerCut cut = corner_cut(model, input, {0, 0, 0}, 1.0);
    const Rewritten made = ok(rewrite_unverified(model, input, std::move(cut.rewrite)));

    EXPECT_EQ(fast_report(model, made.body), "");
    const testing::Measure m = testing::measure(model, made.body);
    // The piece removed is a tetrahedron with three perpendicular legs of length 1, so its volume
    // is 1 / 6 of the cube of side 1.
    EXPECT_NEAR(m.volume, 8.0 - 1.0 / 6.0, 1e-12);
    const topo::Closure after = *topo::closure(model, made.body);
    // The triangle adds one face to the box's 6, its three sides add to the 12 edges, and the
    // corner gives way to three vertices, 8 - 1 + 3. Euler's formula still holds: 10 - 15 + 7 = 2.
    EXPECT_EQ(after.faces.size(), 7u);
    EXPECT_EQ(after.edges.size(), 15u);
    EXPECT_EQ(after.vertices.size(), 10u);

    ASSERT_EQ(made.vertices.size(), 3u);
    ASSERT_EQ(made.edges.size(), 6u);
    ASSERT_EQ(made.faces.size(), 1u);
    // The search relies on the closure's faces being sorted. It shows that the id reported for the
    // added face is one the new body really holds.
    EXPECT_TRUE(std::binary_search(after.faces.begin(), after.faces.end(), made.faces[0]));
    const topo::Provenance& p = made.provenance;
    // The corner is modified into its three replacements, in the order of the rewrite's vertices.
    EXPECT_EQ(modified(p, topo::Vertex{cut.corner}),
              (std::vector<topo::Shape>{topo::Vertex{made.vertices[0]}, topo::Vertex{made.vertices[1]},
                                        topo::Vertex{made.vertices[2]}}));
    // The first three new edges are the shortened box edges, in the same order as the fixture's
    // list of the edges they replace; the triangle's sides come after them.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(modified(p, topo::Edge{cut.edges[k]}), std::vector<topo::Shape>{topo::Edge{made.edges[k]}});
    for (topo::FaceId f : cut.faces) EXPECT_EQ(modified(p, topo::Face{f}).size(), 1u);
    // Corner, three edges, three faces, the shell, the body; the triangle and the cut edges are
    // the caller's to record.
    EXPECT_EQ(p.modified().size(), 9u) << p.text();
    // The corner has left the body, but it has replacements on record, so it is modified and not
    // deleted.
    EXPECT_TRUE(p.deleted().empty());
    EXPECT_TRUE(p.generated().empty());
    // Skips the three shortened edges and looks at the triangle's sides, which must not appear as
    // the output of any record.
    for (topo::EdgeId e : std::span(made.edges).subspan(3))
        for (const topo::Shape& s : p.outputs()) EXPECT_NE(s, topo::Shape(topo::Edge{e}));
}

// The cavity's corner at (1, 1, 1) cut off: the triangle joins the cavity's shell, the second,
// reversed because it faces into the cavity, against its plane's normal; the cut corner becomes
// material.
TEST(RewriteUnverified, AddsAReversedFaceToACavity) {
    topo::Model model;
    const testing::PieceInputs in = testing::cavity_cut(model);
    const topo::Body input = testing::build_pieces(model, ok(in.run(model))).built.body;
    const auto shells_before = (*model.body(input.id))->shells;  // a copy: the rewrite changes the model
    ASSERT_EQ(shells_before.size(), 2u);
    CornerCut cut = corner_cut(model, input, {1, 1, 1}, 0.5, 1);
    ASSERT_EQ(cut.rewrite.added.size(), 1u);
    EXPECT_EQ(cut.rewrite.added[0].orientation, Orientation::Reversed);
    const Rewritten made = ok(rewrite_unverified(model, input, std::move(cut.rewrite)));

    EXPECT_EQ(fast_report(model, made.body), "");
    // The uncut body has a volume of 63. The cut has legs of 0.5, so it adds 0.5 * 0.5 * 0.5 / 6 =
    // 0.125 / 6 of material, where the same cut on an outer corner would take it away.
    EXPECT_NEAR(testing::flux_volume(model, made.body), 63.0 + 0.125 / 6.0, 1e-9);
    const auto& shells_after = (*model.body(made.body.id))->shells;
    ASSERT_EQ(shells_after.size(), 2u);
    // The first shell keeps its six faces, which shows that the added face went to the shell it
    // named and not to the first one.
    EXPECT_EQ((*model.shell(shells_after[0].id))->faces.size(), 6u);
    const auto& cavity = (*model.shell(shells_after[1].id))->faces;
    ASSERT_EQ(cavity.size(), 7u);
    ASSERT_EQ(made.faces.size(), 1u);
    // An added face goes after the shell's existing six, with the orientation its spec gave.
    EXPECT_EQ(cavity.back(), (topo::Face{made.faces[0], Orientation::Reversed}));
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_EQ(modified(made.provenance, topo::Shell{shells_before[k].id}),
                  std::vector<topo::Shape>{topo::Shell{shells_after[k].id}});
    // The three cavity faces around the corner are each replaced by one rebuilt face.
    for (topo::FaceId f : cut.faces) EXPECT_EQ(modified(made.provenance, topo::Face{f}).size(), 1u);
}

// A box with a cavity: the cavity's faces are used reversed in their shell, so a rebuilt one
// takes its stored loops the other way round; the shells pair by position.
TEST(RewriteUnverified, RebuildsAFaceOfACavity) {
    topo::Model model;
    const testing::PieceInputs in = testing::cavity_cut(model);
    const topo::Body input = testing::build_pieces(model, ok(in.run(model))).built.body;
    const auto shells_before = (*model.body(input.id))->shells;  // a copy: the rewrite changes the model
    ASSERT_EQ(shells_before.size(), 2u);
    const topo::Face inner = (*model.shell(shells_before[1].id))->faces[2];
    // The premise of the test: with a forward face the loops would need no turning and the checks
    // below would prove little.
    ASSERT_EQ(inner.orientation, Orientation::Reversed);

    Rewrite rewrite;
    // The loops are passed exactly as stored. Turning them to suit the reversed use is left to the
    // rewrite, so a caller must not do it beforehand.
    rewrite.loops.emplace(inner.id, stored_loops(model, inner.id));
    const Rewritten made = ok(rewrite_unverified(model, input, std::move(rewrite)));
    EXPECT_EQ(fast_report(model, made.body), "");
    // Nothing moved, so the volume must be that of the input.
    EXPECT_NEAR(testing::flux_volume(model, made.body), 63.0, 1e-9);

    const auto& shells_after = (*model.body(made.body.id))->shells;
    ASSERT_EQ(shells_after.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_EQ(modified(made.provenance, topo::Shell{shells_before[k].id}),
                  std::vector<topo::Shape>{topo::Shell{shells_after[k].id}});
    const auto& cavity = (*model.shell(shells_after[1].id))->faces;
    ASSERT_EQ(cavity.size(), 6u);
    // The rebuilt face takes the old one's place in the shell, at index 2, and keeps its reversed
    // use.
    EXPECT_EQ(modified(made.provenance, topo::Face{inner.id}), std::vector<topo::Shape>{topo::Face{cavity[2].id}});
    EXPECT_EQ(cavity[2].orientation, Orientation::Reversed);
}

TEST(RewriteUnverified, FailuresLeaveTheModelAsItWas) {
    struct Case {
        const char* name;
        // A function instead of a finished rewrite, because each case gets a fresh model and the
        // ids must come from that model's own box.
        std::function<Rewrite(topo::Model&, const topo::Closure&)> rewrite;
        std::string message;  // the whole message, or its start when it ends in "..."
    };
    const Case cases[] = {
        {"added face past the shells",
         [](topo::Model& model, const topo::Closure& c) {
             Rewrite r;
             // The 1 is the index of the shell to join. A plain box has one shell, at index 0, so
             // this is the first index out of range.
             r.added.push_back({stored_loops(model, c.faces[0]), 1, (*model.face(c.faces[0]))->surface, kTol,
                                Orientation::Forward});
             return r;
         },
         "kernel bug: the shell an added face joins was not found"},
        {"parent of a vertex not made",
         [](topo::Model&, const topo::Closure& c) {
             Rewrite r;
             // Names new vertex 0 while the rewrite's list of vertices is empty.
             r.vertex_parents.emplace(0, c.vertices[0]);
             return r;
         },
         "kernel bug: the new vertex a parent names was not found"},
        {"loop missing a use",
         [](topo::Model& model, const topo::Closure& c) {
             Rewrite r;
             std::vector<StoredLoop> loops = stored_loops(model, c.faces[1]);
             // Takes one of the four uses away, so the loop no longer closes and the dropped edge
             // is left with a single use.
             loops[0].pop_back();
             r.loops.emplace(c.faces[1], std::move(loops));
             return r;
         },
         "kernel bug: the builder refused: ..."},
    };
    for (const Case& k : cases) {
        topo::Model model;
        const topo::Body input = box(model);
        const topo::Closure closure = *topo::closure(model, input);
        // Built before the lengths are taken, so that the comparison covers only what happens
        // inside the transaction.
        Rewrite rewrite = k.rewrite(model, closure);
        const topo::Lengths before = model.lengths();
        // The failed result returned by the lambda is what makes the transaction undo its changes.
        // The checks below therefore cover the rewrite and the transaction together, not the
        // rewrite alone.
        auto result = model.transaction([&] { return rewrite_unverified(model, input, std::move(rewrite)); });
        ASSERT_FALSE(result) << k.name;
        const std::string message = result.error().message();
        // Drops the three dots and compares only the start, since the rest of the message is the
        // builder's own wording.
        if (k.message.ends_with("...")) EXPECT_TRUE(message.starts_with(k.message.substr(0, k.message.size() - 3))) << message;
        else EXPECT_EQ(message, k.message) << k.name;
        // Equal lengths mean that no record added before the failure stayed behind, and the one
        // body left is the input box.
        EXPECT_EQ(model.lengths(), before) << k.name;
        EXPECT_EQ(topo::bodies(model).size(), 1u) << k.name;
    }
}

TEST(RewriteUnverified, RefusesABodyThatDoesNotResolve) {
    topo::Model model;
    // The model is empty, so no id can resolve in it; the index 4 is what the message shows as b4.
    const topo::Body gone{topo::BodyId{4, 0}, Orientation::Forward};
    auto result = rewrite_unverified(model, gone, Rewrite{});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "b4 does not resolve in this model");
    // The error also carries its kind, so a caller can tell an unresolved body from other failures
    // without reading the text.
    EXPECT_NE(result.error().get_if<OpError::Unresolved>(), nullptr);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::edit
