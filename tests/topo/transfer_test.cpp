/*
 * Checks how bodies move between models and how their storage is released: import copies a body's
 * closure and returns an id map, while retain and the discard functions free slots. Most tests
 * start from two_faces, whose body shares parts with two separate square bodies, so that sharing
 * and leftovers show up in the counts. Expected ids and totals follow from the order in which that
 * fixture pushes its records. Failing calls are checked for leaving the model's lengths unchanged.
 * The last tests cover IdMap lookup and inversion alone.
 */
#include <gtest/gtest.h>

#include "support/topo/model_fixture.h"
#include "topo/idmap.h"
#include "topo/model.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using namespace testing;
using enum Orientation;

// Two squares sharing one surface, in one body of two shells: the source of most imports.
struct TwoFaces {
    // All ids below refer to this model. Squares a and b keep their own shells and bodies beside
    // the combined body.
    TestModel model;
    Square a, b;
    BodyId body;
};

// The push order fixes the ids used by the tests: the unused curve takes curve 0, so square a's
// curves are 1 to 4, and the combined body comes third as body 2. The second face is a copy of b's
// record moved onto a's surface, so b's own face and surface stay outside the combined body while
// b's edges, vertices and curves are inside it.
TwoFaces two_faces() {
    TwoFaces t;
    t.model.add_curve({100});  // geometry no body uses
    t.a = push_square(t.model);
    t.b = push_square(t.model, Reversed);
    record::Face second = **t.model.face(t.b.face);
    second.surface = t.a.surface;
    const FaceId f = t.model.push_face(second);
    const ShellId s = t.model.push_shell({{Face{t.a.face, Forward}, Face{f, Reversed}}});
    // The free edge and free vertex are already used by the second face, so they must not be
    // copied or counted a second time.
    t.body = t.model.push_body({record::BodyKind::Sheet, {Shell{s, Forward}}, {Edge{t.b.e[0], Reversed}}, {t.b.v[1]}});
    return t;
}

TEST(Import, FreshModelGetsDenseIdsInSourceOrder) {
    TwoFaces t = two_faces();
    TestModel target;
    auto imported = target.import(t.model, Body{t.body, Forward});
    ASSERT_TRUE(imported.has_value());
    const auto& [body, map] = *imported;
    EXPECT_EQ(body, (Body{BodyId{0, 0}, Forward}));
    // Walks a map in ascending source order and expects the targets 0, 1, 2 and so on, all of
    // generation 0. It reads the first entry before the loop, so the map must not be empty. The
    // return value is the number of entries.
    auto dense = [](const auto& m) {
        std::uint32_t next = 0;
        auto prev = m.begin()->first;
        for (const auto& [source, target] : m) {
            EXPECT_EQ(target.index, next++);
            EXPECT_EQ(target.generation, 0u);
            EXPECT_LE(prev, source);
            prev = source;
        }
        return next;
    };
    EXPECT_EQ(dense(map.vertices), 8u);
    EXPECT_EQ(dense(map.edges), 8u);
    EXPECT_EQ(dense(map.faces), 2u);
    EXPECT_EQ(dense(map.shells), 1u);
    EXPECT_EQ(dense(map.bodies), 1u);
    EXPECT_EQ(dense(map.curves), 8u);
    EXPECT_EQ(dense(map.surfaces), 1u);  // two faces on one surface: one copy
    EXPECT_EQ(dense(map.curve2s), 8u);
    EXPECT_EQ(target.arena<IdKind::Surface>().len(), 1u);
    EXPECT_EQ(map.curves.count(CurveId{0, 0}), 0u);  // the unused curve stays behind
    // Records are renumbered through the map and keep everything else.
    const record::Face& second = **target.face(FaceId{1, 0});
    EXPECT_EQ(second.surface, (SurfaceId{0, 0}));
    // Square b's own face can stand in for the imported one here, because the copy in the body
    // differs from it in the surface alone.
    const record::Face& source_second = **t.model.face(t.b.face);
    ASSERT_EQ(second.loops.size(), 1u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(second.loops[0].coedges[i].edge, map.edges.at(source_second.loops[0].coedges[i].edge));
        EXPECT_EQ(second.loops[0].coedges[i].pcurve, map.curve2s.at(source_second.loops[0].coedges[i].pcurve));
    }
    const record::Body& b = **target.body(body.id);
    EXPECT_EQ(b.kind, record::BodyKind::Sheet);
    EXPECT_EQ(b.free_edges, (std::vector<Edge>{Edge{map.edges.at(t.b.e[0]), Reversed}}));
    EXPECT_EQ(b.free_vertices, (std::vector<VertexId>{map.vertices.at(t.b.v[1])}));
    EXPECT_EQ((*target.shell(b.shells[0].id))->faces[1].orientation, Reversed);
    // The indices were kept up as the records were pushed.
    TestModel rebuilt = target.clone();
    // Rebuilding from the records on a clone gives the reference value; the target's own indices
    // were updated during the import and must equal it.
    rebuilt.rebuild_indices();
    EXPECT_EQ(rebuilt.indices(), target.indices());
    EXPECT_EQ(target.edge_uses(map.edges.at(t.a.e[0]))->size(), 1u);
    // Walks of the copy match the source's through the map.
    const Walk before = *walk(t.model, Body{t.body, Reversed});
    const Walk after = *walk(target, Body{body.id, Reversed});
    ASSERT_EQ(before.edges.size(), after.edges.size());
    for (std::size_t i = 0; i < before.edges.size(); ++i)
        EXPECT_EQ(*map.map(Shape(before.edges[i])), Shape(after.edges[i]));
}

TEST(Import, FillsFreeSlotsFirstAndTwiceGivesTwoCopies) {
    TwoFaces t = two_faces();
    TestModel target;
    const Square old = push_square(target);
    // The target's vertices occupy slots 0 to 3, and two of them are freed. The first three
    // imported vertices then get slots 1 and 2 with generation 1, and next the new slot 4 with
    // generation 0. The raised generation keeps the old ids of those slots from matching the new
    // vertices.
    ASSERT_TRUE(target.free_slot<IdKind::Vertex>(old.v[2].index));
    ASSERT_TRUE(target.free_slot<IdKind::Vertex>(old.v[1].index));
    target.rebuild_indices();
    auto first = target.import(t.model, Body{t.body, Reversed});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->first.orientation, Reversed);
    auto it = first->second.vertices.begin();
    EXPECT_EQ((it++)->second, (VertexId{1, 1}));
    EXPECT_EQ((it++)->second, (VertexId{2, 1}));
    EXPECT_EQ((it++)->second, (VertexId{4, 0}));
    auto second = target.import(t.model, Body{t.body, Forward});
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second->first.id, first->first.id);
    // The two imports share no faces even though the source is the same, so repeating an import
    // gives an independent copy and does not reuse the first.
    for (const auto& [source, copy] : second->second.faces) EXPECT_NE(copy, first->second.faces.at(source));
    auto keys = [](const IdMap& m) {
        std::vector<EdgeId> out;
        for (const auto& [k, v] : m.edges) out.push_back(k);
        return out;
    };
    EXPECT_EQ(keys(first->second), keys(second->second));
}

TEST(Import, FailuresLeaveTheTargetAsItWas) {
    // Each case damages the source in one way and names the id the import must report. The lambdas
    // capture nothing, which lets them convert to a plain function pointer.
    struct Case { const char* name; void (*spoil)(TwoFaces&); AnyId failure; };
    const Case cases[] = {
        {"freed body", [](TwoFaces& t) { t.model.free_slot<IdKind::Body>(t.body.index); }, BodyId{2, 0}},
        {"freed curve",
         [](TwoFaces& t) { t.model.free_slot<IdKind::Curve>(t.a.c[2].index); }, CurveId{3, 0}},
        {"freed pcurve",
         [](TwoFaces& t) { t.model.free_slot<IdKind::Curve2>(t.b.p[0].index); }, Curve2Id{4, 0}},
        // A dead vertex is left out of the closure, so the edge that names it finds no copy.
        {"freed vertex",
         [](TwoFaces& t) { t.model.free_slot<IdKind::Vertex>(t.b.v[2].index); }, VertexId{6, 0}},
        {"freed surface",
         [](TwoFaces& t) { t.model.free_slot<IdKind::Surface>(t.a.surface.index); }, SurfaceId{0, 0}},
    };
    for (const auto& c : cases) {
        TwoFaces t = two_faces();
        c.spoil(t);
        TestModel target;
        // The target is given content and a free edge slot beforehand, so leftovers of a partial
        // import have something to disturb: existing index entries or the arena lengths.
        push_square(target);
        target.free_slot<IdKind::Edge>(1);
        target.rebuild_indices();
        const Lengths before = target.lengths();
        const Indices indices = target.indices();
        auto r = target.import(t.model, Body{t.body, Forward});
        ASSERT_FALSE(r.has_value()) << c.name;
        ASSERT_NE(r.error().not_found(), nullptr);
        EXPECT_EQ(r.error().not_found()->id, c.failure) << c.name;
        EXPECT_EQ(target.lengths(), before) << c.name;
        EXPECT_EQ(target.indices(), indices) << c.name;
    }
}

TEST(Import, FromItselfIsRefused) {
    TwoFaces t = two_faces();
    // Passing the model as its own source raises InternalFault and does not return an error value.
    // What counts is the object and not its contents, as the clone below, with the same ids, is
    // accepted.
    EXPECT_THROW((void)t.model.import(t.model, Body{t.body, Forward}), InternalFault);
    // A copy of the model is another model and may be the source.
    const TestModel copy = t.model.clone();
    EXPECT_TRUE(t.model.import(copy, Body{t.body, Forward}).has_value());
}

// Counts the slots that hold a value across all eight arenas; a freed slot is visited with a null
// pointer and adds nothing. This is the same unit in which retain reports what it freed.
std::uint64_t live_slots(const TestModel& m) {
    std::uint64_t n = 0;
    auto count = [&](const auto& arena) { arena.slots([&](auto, auto, const auto* v) { n += v != nullptr; }); };
    count(m.arena<IdKind::Vertex>());
    count(m.arena<IdKind::Edge>());
    count(m.arena<IdKind::Face>());
    count(m.arena<IdKind::Shell>());
    count(m.arena<IdKind::Body>());
    count(m.arena<IdKind::Curve>());
    count(m.arena<IdKind::Surface>());
    count(m.arena<IdKind::Curve2>());
    return n;
}

TEST(Retain, EmptyKeepFreesEverything) {
    TwoFaces t = two_faces();
    const std::uint64_t live = live_slots(t.model);
    EXPECT_EQ(*t.model.retain({}), live);
    EXPECT_EQ(live_slots(t.model), 0u);
    // Nothing is left to free, so the second call returns 0: the result counts slots freed by this
    // call and not slots that are empty.
    EXPECT_EQ(*t.model.retain({}), 0u);
    EXPECT_EQ(t.model.indices().vertex_edges.size(), t.model.arena<IdKind::Vertex>().len());
}

TEST(Retain, KeepsWhatKeptBodiesReachAndFreesTheRest) {
    TwoFaces t = two_faces();
    // The same body is listed twice with opposite orientations, which must neither change what is
    // reached nor count anything double.
    const Body keep[] = {Body{t.a.body, Reversed}, Body{t.a.body, Forward}};
    const std::uint64_t live = live_slots(t.model);
    // The kept square's 20 slots stay; everything else goes, the unused curve included.
    EXPECT_EQ(*t.model.retain(keep), live - 20);
    EXPECT_EQ(live_slots(t.model), 20u);
    EXPECT_FALSE(t.model.contains(CurveId{0, 0}));
    for (VertexId v : t.a.v) EXPECT_TRUE(t.model.contains(v));
    EXPECT_TRUE(t.model.contains(t.a.surface));
    EXPECT_FALSE(t.model.contains(t.body));
    EXPECT_FALSE(t.model.contains(t.b.e[0]));
    EXPECT_EQ(t.model.vertex_edges(t.a.v[0])->size(), 2u);
    // Before the call the face also belonged to the combined body's shell. That shell is gone, so
    // the face's remaining shell is its own.
    EXPECT_EQ(*t.model.face_shells(t.a.face).value().begin(), t.a.shell);
}

TEST(Retain, DeadKeptBodyFreesNothing) {
    TwoFaces t = two_faces();
    // The dead id comes after a live one, so all kept bodies have to be resolved before the first
    // slot is freed.
    const Body keep[] = {Body{t.a.body, Forward}, Body{BodyId{9, 0}, Forward}};
    const Lengths before = t.model.lengths();
    EXPECT_EQ(t.model.retain(keep).error(), (NotFound{BodyId{9, 0}}));
    EXPECT_EQ(t.model.lengths(), before);
}

TEST(Discard, FreesTheBodyAndWhatTheKeptBodiesDoNotReach) {
    struct Case { const char* name; bool keep_a, keep_self; std::size_t freed; };
    // The totals are 37, 19 and 0. Keeping square a saves its 18 reachable slots below the shell
    // (16 for vertices, edges and both kinds of curve, plus face and surface). Keeping the body
    // itself saves everything, so the keep list wins over the request to discard.
    const Case cases[] = {
        // The body reaches square a's face (with its 4 edges, 4 vertices, 4 curves, 4 pcurves and
        // the surface), square b's edges, vertices and geometry, a face copy and its shell.
        {"nothing kept", false, false, 4 + 4 + 4 + 4 + 1 + 1 + 4 + 4 + 4 + 4 + 1 + 1 + 1},
        {"square a kept", true, false, 4 + 4 + 4 + 4 + 1 + 1 + 1},
        {"itself kept", false, true, 0},
    };
    for (const auto& c : cases) {
        TwoFaces t = two_faces();
        std::vector<Body> keep;
        if (c.keep_a) keep.push_back(Body{t.a.body, Forward});
        if (c.keep_self) keep.push_back(Body{t.body, Reversed});
        // Only bodies in the keep list protect what they reach. Square b is never listed, so its
        // edges and vertices go in the first two cases although its face record stays; a caller
        // must list each body that has to remain whole.
        auto freed = t.model.discard(Body{t.body, Forward}, keep);
        ASSERT_TRUE(freed.has_value()) << c.name;
        EXPECT_EQ(*freed, c.freed) << c.name;
        EXPECT_EQ(t.model.contains(t.body), c.keep_self) << c.name;
        EXPECT_EQ(t.model.contains(t.a.face), c.keep_a || c.keep_self) << c.name;
        EXPECT_TRUE(t.model.contains(CurveId{0, 0})) << c.name;  // reached by no closure
        EXPECT_TRUE(t.model.contains(t.b.face)) << c.name;       // square b's own face is not in the body
    }
}

TEST(Discard, UnsharedKeepsEveryOtherBodyWhole) {
    TwoFaces t = two_faces();
    auto freed = t.model.discard_unshared(Body{t.body, Forward});
    ASSERT_TRUE(freed.has_value());
    EXPECT_EQ(*freed, 3u);  // the face copy, its shell and the body; squares a and b stay whole
    // Closures leave out dead parts, so full counts for both squares show that their edges, plane
    // curves and surfaces are all still alive.
    for (const Square& s : {t.a, t.b}) {
        const Closure c = *closure(t.model, Body{s.body, Forward});
        EXPECT_EQ(c.edges.size(), 4u);
        EXPECT_EQ(c.curve2s.size(), 4u);
        EXPECT_EQ(c.surfaces.size(), 1u);
    }
    EXPECT_EQ(t.model.discard_unshared(Body{t.body, Forward}).error(), NotFound{t.body});
}

TEST(Discard, DeadBodiesFailBeforeAnythingIsFreed) {
    TwoFaces t = two_faces();
    const Lengths before = t.model.lengths();
    EXPECT_EQ(t.model.discard(Body{BodyId{8, 0}, Forward}, {}).error(), (NotFound{BodyId{8, 0}}));
    // Slot 0 holds a live body of generation 0, so this id fails on its generation alone. An index
    // within range is not enough to name a body.
    const Body keep[] = {Body{BodyId{0, 3}, Forward}};
    EXPECT_EQ(t.model.discard(Body{t.body, Forward}, keep).error(), (NotFound{BodyId{0, 3}}));
    EXPECT_EQ(t.model.lengths(), before);
}

// Each kind has its own table, and index and generation must both match. Curve 4 does not answer
// for face 4, and edge {4, 1} does not answer for a vertex with the same numbers.
TEST(IdMap, MapsByKindAndKeepsOrientation) {
    IdMap m;
    m.faces.emplace(FaceId{3, 0}, FaceId{0, 0});
    m.edges.emplace(EdgeId{4, 1}, EdgeId{1, 2});
    m.curves.emplace(CurveId{4, 0}, CurveId{9, 9});
    EXPECT_EQ(m.map_entity(FaceId{3, 0}), EntityId(FaceId{0, 0}));
    EXPECT_EQ(m.map_entity(EdgeId{3, 0}), std::nullopt);
    EXPECT_EQ(m.map_entity(FaceId{4, 0}), std::nullopt);
    EXPECT_EQ(m.map(Shape(Edge{{4, 1}, Reversed})), Shape(Edge{{1, 2}, Reversed}));
    EXPECT_EQ(m.map(Shape(Vertex{{4, 1}, Reversed})), std::nullopt);
}

TEST(IdMap, InverseKeepsTheGreatestSourcePerTarget) {
    IdMap m;
    // Vertices 3 and 7 both map to 1, so the inverse has room for one of them and keeps 7. For the
    // plane curves the index is equal and the generation decides, so {0, 2} wins over {0, 1}.
    m.vertices = {{VertexId{3, 0}, VertexId{1, 0}}, {VertexId{7, 0}, VertexId{1, 0}}, {VertexId{5, 0}, VertexId{0, 0}}};
    m.curve2s = {{Curve2Id{0, 1}, Curve2Id{2, 0}}, {Curve2Id{0, 2}, Curve2Id{2, 0}}};
    const IdMap inv = m.inverse();
    EXPECT_EQ(inv.vertices, (std::map<VertexId, VertexId>{{VertexId{0, 0}, VertexId{5, 0}}, {VertexId{1, 0}, VertexId{7, 0}}}));
    EXPECT_EQ(inv.curve2s, (std::map<Curve2Id, Curve2Id>{{Curve2Id{2, 0}, Curve2Id{0, 2}}}));
    IdMap distinct;
    distinct.bodies = {{BodyId{0, 0}, BodyId{4, 1}}, {BodyId{2, 0}, BodyId{3, 0}}};
    distinct.surfaces = {{SurfaceId{1, 0}, SurfaceId{0, 0}}};
    // Inverting twice gives the map back here because no two sources share a target. With shared
    // targets, as above, the smaller sources would be lost.
    EXPECT_EQ(distinct.inverse().inverse(), distinct);
    EXPECT_EQ(IdMap{}.inverse(), IdMap{});
}

}  // namespace
}  // namespace norve::topo
