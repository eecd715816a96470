/*
 * Builds small solids and sheets from lists of vertex, edge and face specs, and checks either the
 * staged counts or the exact error that refuses them. A World supplies a model with one curve, one
 * surface and one pcurve, and assembly_of turns vertex cycles into specs that share edges, which
 * several refusal cases then edit in one place. The specs go to assemble_shells, Builder::assemble
 * or Builder::assemble_sheet, which yield a builder together with slots that map specs to staged
 * refs. Some tests then move the builder into finish, the step that writes to the model. The last
 * test counts how often a poll is asked and stops the work at each of those asks.
 */
#include "topo/build/assembly.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "support/topo/model_fixture.h"
#include "support/topo/print_build_error.h"

namespace norve::topo {

namespace NORVE_TEST_NAMESPACE {

using testing::TestModel;
using BE = BuildError;
constexpr Orientation kF = Orientation::Forward;
constexpr Orientation kR = Orientation::Reversed;

// Geometry every spec may name: curve 0, surface 0, pcurve 0.
struct World {
    // Must stay declared before the ids: members are initialised in declaration order, and the
    // constructor calls into the model to make them.
    TestModel model;
    CurveId curve;
    SurfaceId surface;
    Curve2Id pcurve;
    World() : curve(model.add_curve({1})), surface(model.add_surface({1})), pcurve(model.add_curve2({"p"})) {}
};

// The range is 0 to 1 whatever vertices the edge joins, and the edges built here may share one
// curve.
record::EdgeGeometry on_curve(CurveId c) { return record::EdgeGeometry::Curve{c, testing::range(0, 1)}; }

// Faces as vertex cycles: each step from a to b uses the edge {min, max}, forward when a < b;
// edges are numbered in order of first appearance, shells by position. A cycle of one vertex
// uses a closed edge of its own (keyed by the cycle's position).
struct Cycles {
    // How many vertex specs to make, not derived from the cycles. The numbers in the cycles must
    // stay below it; a larger count leaves vertices that no edge uses, as in the refused cube
    // given 9 instead of 8.
    std::uint64_t vertices;
    std::vector<std::vector<std::vector<std::vector<int>>>> shells;  // shell → face → loop → cycle
};

// Traced for kPillow: the cycle 0, 1, 2 makes e0 {0,1} and e1 {1,2}, both forward, and e2 {0,2},
// which is reversed because the step runs from 2 to 0. The second cycle 0, 2, 1 adds no edges and
// uses e2 forward, then e1 and e0 reversed. Every edge is thus used once each way, which is what
// makes the result closed.
Assembly assembly_of(const World& w, const Cycles& c) {
    Assembly a;
    // The points lie in a row on the x axis, so they do not form the shape a case is named after.
    // The expected counts come from how the specs are connected.
    for (std::uint64_t i = 0; i < c.vertices; ++i) a.vertices.push_back(VertexSpec::New{{double(i), 0, 0}, 1e-7});
    // One map serves all the shells, so two shells that name the same vertex pair share an edge.
    // Tests that need separate shells give them different vertex numbers.
    std::map<std::pair<int, int>, std::uint64_t> edges;
    auto edge = [&](int x, int y) {
        const auto key = std::pair{std::min(x, y), std::max(x, y)};
        // The current edge count is the index the new spec will get. If the key is already there,
        // emplace changes nothing and the earlier index is returned.
        auto [it, fresh] = edges.emplace(key, a.edges.size());
        if (fresh)
            a.edges.push_back(EdgeSpec::New{on_curve(w.curve), VertexKey::Spec{std::uint64_t(key.first)},
                                            VertexKey::Spec{std::uint64_t(key.second)}, 1e-7});
        return it->second;
    };
    for (const auto& shell : c.shells) {
        // Added before the faces are visited, so a shell without faces still takes its place in
        // the list; the EmptyShell{1} case depends on that. The reference stays valid because
        // nothing else is appended to a.shells inside this pass.
        auto& faces = a.shells.emplace_back();
        for (const auto& face : shell) {
            FaceSpec::New spec{{}, w.surface, 1e-7, kF};
            for (const auto& cycle : face) {
                auto& uses = spec.loops.emplace_back();
                for (std::size_t k = 0; k < cycle.size(); ++k) {
                    // The modulo closes the cycle by joining the last vertex to the first. With
                    // one vertex it gives x == y, so the edge starts and ends there and counts as
                    // forward.
                    const int x = cycle[k], y = cycle[(k + 1) % cycle.size()];
                    uses.push_back({EdgeKey::Spec{edge(x, y)}, w.pcurve, x <= y ? kF : kR});
                }
            }
            faces.push_back(std::move(spec));
        }
    }
    return a;
}

using Faces = std::vector<std::vector<std::vector<int>>>;
// The corners of an edge differ in one bit of their numbers. Neighbouring faces run their common
// edge in opposite directions: 0 to 4 in the first face, 4 to 0 in the third. Reordering a cycle
// can break this and turn an accepted case into a refusal.
const Faces kCube = {{{0, 4, 6, 2}}, {{1, 3, 7, 5}}, {{0, 1, 5, 4}}, {{2, 6, 7, 3}}, {{0, 2, 3, 1}}, {{4, 5, 7, 6}}};
// The cube without its face 4, 5, 7, 6, so the four edges of that face are left with one use each.
const Faces kOpenCube = {{{0, 4, 6, 2}}, {{1, 3, 7, 5}}, {{0, 1, 5, 4}}, {{2, 6, 7, 3}}, {{0, 2, 3, 1}}};
// Vertices 0 to 7 are the outer box and 8 to 15 the walls of the hole. Two faces carry a second
// loop where the hole passes through, hence 12 loops on 10 faces.
const Faces kHoledCube = {
    {{0, 4, 6, 2}}, {{1, 3, 7, 5}}, {{0, 1, 5, 4}}, {{2, 6, 7, 3}},
    {{0, 2, 3, 1}, {8, 9, 11, 10}}, {{4, 5, 7, 6}, {12, 14, 15, 13}},
    {{10, 14, 12, 8}}, {{13, 15, 11, 9}}, {{12, 13, 9, 8}}, {{11, 15, 14, 10}},
};
const Faces kPillow = {{{0, 1, 2}}, {{0, 2, 1}}};

// Works on a copy, so the shared constants keep their numbers. Shifting kCube by 8 gives vertices
// 8 to 15, which have no vertex or edge in common with the first box.
Faces shifted(const Faces& faces, int by) {
    Faces out = faces;
    for (auto& f : out)
        for (auto& l : f)
            for (int& v : l) v += by;
    return out;
}

// The counts are listed as vertices, edges, faces, loops, shells and genus.
struct Accepted { const char* name; Cycles cycles; bool sheet; Counts counts; };

TEST(Assemble, AcceptsClosedSurfacesAndSheetsWithTheirGenus) {
    // For a closed body V - E + 2F - L equals 2(S - G). The holed box gives 16 - 24 + 20 - 12 = 0,
    // so its single shell has genus 1; two boxes give 16 - 24 + 24 - 12 = 4, which is two shells
    // of genus 0. The open box gives 1, and its one boundary supplies the other 1 needed to reach
    // 2.
    const Accepted cases[] = {
        {"box", {8, {kCube}}, false, {8, 12, 6, 6, 1, 0}},
        {"box with a square hole", {16, {kHoledCube}}, false, {16, 24, 10, 12, 1, 1}},
        {"open box as a sheet", {8, {kOpenCube}}, true, {8, 12, 5, 5, 1, 0}},
        {"pillow", {3, {kPillow}}, false, {3, 3, 2, 2, 1, 0}},
        {"two boxes in two shells", {16, {kCube, shifted(kCube, 8)}}, false, {16, 24, 12, 12, 2, 0}},
        {"a box is a sheet too", {8, {kCube}}, true, {8, 12, 6, 6, 1, 0}},
    };
    for (const auto& c : cases) {
        World w;
        auto got = assemble_shells(w.model, assembly_of(w, c.cycles), c.sheet, 1e-6);
        ASSERT_TRUE(got) << c.name << ": " << got.error().message();
        const auto& [builder, slots] = *got;
        EXPECT_EQ(builder.counts(), c.counts) << c.name;
        EXPECT_EQ(builder.tolerance(), 1e-6);
        // The slots hold one entry per vertex spec and one list of faces per shell spec.
        EXPECT_EQ(slots.vertices.size(), c.cycles.vertices) << c.name;
        EXPECT_EQ(slots.faces.size(), c.cycles.shells.size()) << c.name;
    }
}

TEST(Assemble, AnnulusAndWholeSphereFaces) {
    World w;
    // One face, two loops, each one closed edge at its own vertex.
    Assembly annulus;
    annulus.vertices = {VertexSpec::New{{0, 0, 0}, 1e-7}, VertexSpec::New{{1, 0, 0}, 1e-7}};
    annulus.edges = {EdgeSpec::New{on_curve(w.curve), VertexKey::Spec{0}, VertexKey::Spec{0}, 1e-7},
                     EdgeSpec::New{on_curve(w.curve), VertexKey::Spec{1}, VertexKey::Spec{1}, 1e-7}};
    // Neither closed edge is used a second time, so the same specs pass as a sheet and are refused
    // as a solid at edge 0, the first with a single use.
    annulus.shells = {{FaceSpec::New{{{{EdgeKey::Spec{0}, w.pcurve, kF}}, {{EdgeKey::Spec{1}, w.pcurve, kR}}},
                                     w.surface, 1e-7, kF}}};
    auto sheet = Builder::assemble_sheet(w.model, annulus, 1e-7);
    ASSERT_TRUE(sheet) << sheet.error().message();
    EXPECT_EQ(sheet->first.genus(), 0u);
    auto solid = Builder::assemble(w.model, annulus, 1e-7);
    ASSERT_FALSE(solid);
    EXPECT_EQ(solid.error(), BuildError(BE::UseCount{EdgeRef{0}, 1}));

    Assembly sphere;
    // A face with no loops covers its whole surface, so a shell can be closed without any vertex
    // or edge: 0 - 0 + 2 - 0 = 2, genus 0.
    sphere.shells = {{FaceSpec::New{{}, w.surface, 1e-7, kF}}};
    auto whole = Builder::assemble(w.model, sphere, 1e-7);
    ASSERT_TRUE(whole) << whole.error().message();
    EXPECT_EQ(whole->first.counts(), (Counts{0, 0, 1, 0, 1, 0}));
    auto finished = std::move(whole->first).finish(w.model, record::BodyKind::Solid);
    ASSERT_TRUE(finished) << finished.error().message();
}

// A spec list edited after building from cycles.
struct Refused {
    const char* name;
    // Takes the World so that the specs use ids from the same model they are later assembled
    // against.
    std::function<Assembly(World&)> make;
    bool sheet;
    BuildError expected;
};

TEST(Assemble, RefusesInStepOrder) {
    // The inner lambda captures the cycles by value, because it runs from the table long after the
    // parameter of the outer one is gone.
    auto from = [](Cycles c) { return [c](World& w) { return assembly_of(w, c); }; };
    // Some inputs break more than one rule, so the expected error also fixes the order of the
    // checks. Moving a check inside the assembly can change which error a case reports.
    const Refused cases[] = {
        {"open box as a solid: the rim edge with the smallest ref", from({8, {kOpenCube}}), false,
         BE::UseCount{EdgeRef{1}, 1}},
        {"no shells, no edges", [](World&) { return Assembly{}; }, false, BE::NoFace{}},
        {"no shells, one edge",
         [](World& w) {
             // There is no face here either, yet the unused edge is what gets reported: edge uses
             // are counted before the lack of faces is noticed. With no edges at all, the case
             // above gets NoFace.
             Assembly a;
             a.vertices = {VertexSpec::New{{}, 1e-7}};
             a.edges = {EdgeSpec::New{on_curve(w.curve), VertexKey::Spec{0}, VertexKey::Spec{0}, 1e-7}};
             return a;
         },
         false, BE::UseCount{EdgeRef{0}, 0}},
        {"two boxes in one shell", from({16, {[] {
                                                 // The second box becomes faces 6 to 11 of the same
                                                 // shell. It shares no edge with the first, so face 6
                                                 // is the first one that cannot be reached from face
                                                 // 0.
                                                 Faces f = kCube;
                                                 for (auto& g : shifted(kCube, 8)) f.push_back(g);
                                                 return f;
                                             }()}}),
         false, BE::Disconnected{FaceRef{6}, FaceRef{0}}},
        {"a vertex spec no edge uses: the whole builder's counts", from({9, {kCube}}), false,
         BE::NotWholeGenus{{9, 12, 6, 6, 1, 0}}},
        {"vertex key past the specs",
         [](World& w) {
             // The pillow has vertex specs 0 to 2, so key 3 is the first one past the end.
             Assembly a = assembly_of(w, {3, {kPillow}});
             std::get<EdgeSpec::New>(a.edges[1].value).end = VertexKey::Spec{3};
             return a;
         },
         false, BE::MissingSpec{EntityKind::Vertex, 3}},
        {"edge key past the specs",
         [](World& w) {
             Assembly a = assembly_of(w, {3, {kPillow}});
             std::get<FaceSpec::New>(a.shells[0][1].value).loops[0][2].edge = EdgeKey::Spec{3};
             return a;
         },
         false, BE::MissingSpec{EntityKind::Edge, 3}},
        {"an empty shell between two good ones", from({6, {kPillow, {}, shifted(kPillow, 3)}}), false,
         BE::EmptyShell{1}},
        {"uses that do not chain: the first junction in canonical rotation",
         [](World& w) {
             // Turning e2 forward makes it run from 0 to 2. That breaks two junctions, e1 to e2
             // and e2 to e0, and both end at vertex 2 where the next use starts at vertex 0.
             Assembly a = assembly_of(w, {3, {kPillow}});
             // Face 0 runs e0+ (0→1), e1+ (1→2), e2- (2→0); make the last use run forward.
             std::get<FaceSpec::New>(a.shells[0][0].value).loops[0][2].orientation = kF;
             return a;
         },
         false, BE::OpenLoop{FaceRef{0}, 0, 0, VertexRef{2}, VertexRef{0}}},
        {"a curve edge twice the same way",
         [](World& w) {
             // Every edge still has two uses, so the use count passes and the direction check is
             // the one that refuses.
             Assembly a = assembly_of(w, {3, {kPillow}});
             // Both faces run the same cycle: every use chains, and e0 is used forward twice.
             std::get<FaceSpec::New>(a.shells[0][1].value).loops = std::get<FaceSpec::New>(a.shells[0][0].value).loops;
             return a;
         },
         false, BE::SameDirection{EdgeRef{0}}},
        {"a degenerate edge used twice",
         [](World& w) {
             Assembly a = assembly_of(w, {3, {kPillow}});
             a.edges.push_back(EdgeSpec::New{record::EdgeGeometry::Degenerate{testing::range(0, 1)}, VertexKey::Spec{0},
                                             VertexKey::Spec{0}, 1e-7});
             // The new edge is number 3, after the pillow's 0 to 2. Its two uses run opposite ways
             // and each loop closes at vertex 0, so a curve edge used like this would pass the
             // count and direction checks; a degenerate edge may have only one use.
             auto& loops = std::get<FaceSpec::New>(a.shells[0][0].value).loops;
             loops.push_back({{EdgeKey::Spec{3}, w.pcurve, kF}});
             loops.push_back({{EdgeKey::Spec{3}, w.pcurve, kR}});
             return a;
         },
         false, BE::UseCount{EdgeRef{3}, 2}},
        {"an odd V - E - L - B", [](World& w) {
             // One face whose loop runs two closed edges at one vertex, each used once.
             Assembly a;
             a.vertices = {VertexSpec::New{{}, 1e-7}};
             for (int i = 0; i < 2; ++i)
                 a.edges.push_back(EdgeSpec::New{on_curve(w.curve), VertexKey::Spec{0}, VertexKey::Spec{0}, 1e-7});
             // The expected counts hold one face and one loop more than this spec. They give 1 - 2
             // + 4 - 2 = 1, which is odd and so cannot be twice a whole number.
             a.shells = {{FaceSpec::New{{{{EdgeKey::Spec{0}, w.pcurve, kF}, {EdgeKey::Spec{1}, w.pcurve, kF}}},
                                        w.surface, 1e-7, kF}}};
             return a;
         },
         true, BE::NotWholeGenus{{1, 2, 2, 2, 1, 0}}},
        {"two shells sharing a vertex but no edge", from({5, {kPillow, {{{0, 3, 4}}, {{0, 4, 3}}}}}), false,
         BE::VertexInShells{VertexRef{0}, 0, 1}},
        {"an edge of two shells", [](World& w) {
             Assembly a = assembly_of(w, {3, {kPillow}});
             // The face is copied into a new shell before pop_back removes it from the first one;
             // the other order would lose it. Each shell then holds one triangle, and all three
             // edges are used by both.
             a.shells.push_back({a.shells[0][1]});
             a.shells[0].pop_back();
             return a;
         },
         false, BE::EdgeInShells{EdgeRef{0}, 0, 1}},
        {"surface of a new face unresolved",
         [](World& w) {
             Assembly a = assembly_of(w, {3, {kPillow}});
             // The World has a single surface, so this id names nothing in its model.
             std::get<FaceSpec::New>(a.shells[0][1].value).surface = SurfaceId{8, 0};
             return a;
         },
         false, BE::Unresolved{SurfaceId{8, 0}}},
        {"pcurve of a new use unresolved",
         [](World& w) {
             Assembly a = assembly_of(w, {3, {kPillow}});
             std::get<FaceSpec::New>(a.shells[0][0].value).loops[0][1].pcurve = Curve2Id{4, 0};
             return a;
         },
         false, BE::Unresolved{Curve2Id{4, 0}}},
        {"a new face with an empty loop names the face it would be",
         [](World& w) {
             Assembly a = assembly_of(w, {3, {kPillow}});
             // Loop 0 of face 1 is still the good triangle, so the empty loop is number 1.
             std::get<FaceSpec::New>(a.shells[0][1].value).loops.push_back({});
             return a;
         },
         false, BE::EmptyLoop{FaceRef{1}, 1}},
    };
    for (const auto& c : cases) {
        // A new World for each case keeps ids and model contents from carrying over.
        World w;
        auto got = assemble_shells(w.model, c.make(w), c.sheet, 1e-7);
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), c.expected) << c.name << ": " << got.error().message();
    }
}

TEST(Assemble, KeptEntitiesAreSharedAndKeptFacesTurnedToTheirShell) {
    World w;
    const testing::Square sq = testing::push_square(w.model);
    // The square kept reversed, closed by a new face over its edges the other way round.
    Assembly a;
    // Only the first corner has a spec. The other three are staged because the kept edges end at
    // them, and they get no entry in the slots.
    a.vertices = {VertexSpec::Kept{sq.v[0]}};
    std::vector<UseSpec> back;
    // These uses run the square's edges forward in stored order. The kept face is turned to kR and
    // runs them backward, so each edge has one use each way and the two faces close a solid.
    for (int i = 0; i < 4; ++i) back.push_back({EdgeKey::Kept{sq.e[i]}, sq.p[i], kF});
    a.shells = {{FaceSpec::Kept{sq.face, kR}, FaceSpec::New{{back}, sq.surface, 1e-7, kF}}};
    auto got = Builder::assemble(w.model, a, 1e-7);
    ASSERT_TRUE(got) << got.error().message();
    // Refers into got, so it must not be read once the builder has been moved into finish below.
    const Builder& b = got->first;
    EXPECT_EQ(b.vertices().size(), 4u);  // v0 kept by its spec and shared by the edges
    EXPECT_EQ(b.edges().size(), 4u);
    EXPECT_EQ(got->second.vertices, (std::vector<VertexRef>{VertexRef{0}}));
    const StagedFace& kept = **b.face(FaceRef{0});
    EXPECT_EQ(kept.kept, sq.face);
    EXPECT_TRUE(kept.reversed);
    // Stored e0+ e1+ e2+ e3+ seen reversed: e3- e2- e1- e0-, staged as refs 0 to 3 in that order.
    const std::vector<Use> expected{{sq.p[3], EdgeRef{0}, kR}, {sq.p[2], EdgeRef{1}, kR}, {sq.p[1], EdgeRef{2}, kR},
                                    {sq.p[0], EdgeRef{3}, kR}};
    EXPECT_EQ(kept.loops.at(0).uses, expected);
    // The kept edges staged while seeing the kept face in reverse: e3 first.
    EXPECT_EQ((*b.edge(EdgeRef{0}))->kept, sq.e[3]);

    auto built = std::move(got->first).finish(w.model, record::BodyKind::Solid);
    ASSERT_TRUE(built) << built.error().message();
    // A kept face or vertex comes back under the id it already had, not as a new entity.
    EXPECT_EQ(built->faces.at(FaceRef{0}), sq.face);
    EXPECT_EQ(built->vertices.at(VertexRef{0}), sq.v[0]);
    // The turn is recorded in the shell's reference to the face, beside the unchanged face id.
    EXPECT_EQ((*w.model.shell(built->shells[0]))->faces[0], (Face{sq.face, kR}));

    Assembly twice;
    // Both shells keep the face the same way round, which would also use its edges twice in one
    // direction. The repeated keep is reported first.
    twice.shells = {{FaceSpec::Kept{sq.face, kF}}, {FaceSpec::Kept{sq.face, kF}}};
    auto refused = Builder::assemble(w.model, twice, 1e-7);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), BuildError(BE::KeptTwice{EntityId(sq.face)}));

    Assembly vertex_twice;
    vertex_twice.vertices = {VertexSpec::Kept{sq.v[1]}, VertexSpec::Kept{sq.v[1]}};
    EXPECT_EQ(Builder::assemble(w.model, vertex_twice, 1e-7).error(), BuildError(BE::KeptTwice{EntityId(sq.v[1])}));
}

TEST(Assemble, RefusesKeptEntitiesThatDoNotResolveOrRepeat) {
    World w;
    const testing::Square sq = testing::push_square(w.model);
    // A face whose surface and a face whose pcurve were never in the model.
    const FaceId no_surface = w.model.push_face({SurfaceId{50, 0}, {}, 1e-7});
    // The edge and the surface of this face do resolve, so the missing pcurve is the only thing
    // left to refuse.
    record::Loop stray{{testing::coedge(sq.e[0], kF, Curve2Id{60, 0})}};
    const FaceId no_pcurve = w.model.push_face({sq.surface, {stray}, 1e-7});
    struct Case { const char* name; Assembly assembly; BuildError expected; };
    const Case cases[] = {
        {"vertex spec unresolved", {{VertexSpec::Kept{VertexId{30, 0}}}, {}, {}}, BE::Unresolved{VertexId{30, 0}}},
        {"edge spec kept twice", {{}, {EdgeSpec::Kept{sq.e[0]}, EdgeSpec::Kept{sq.e[0]}}, {}},
         BE::KeptTwice{EntityId(sq.e[0])}},
        {"edge spec unresolved", {{}, {EdgeSpec::Kept{EdgeId{0, 1}}}, {}}, BE::Unresolved{EdgeId{0, 1}}},
        {"a vertex kept by spec and by an edge is staged once",
         {{VertexSpec::Kept{sq.v[0]}}, {EdgeSpec::New{on_curve(w.curve), VertexKey::Kept{sq.v[0]}, VertexKey::Spec{0}, 1e-7}}, {}},
         BE::UseCount{EdgeRef{0}, 0}},
        {"kept face unresolved", {{}, {}, {{FaceSpec::Kept{FaceId{70, 0}, kF}}}}, BE::Unresolved{FaceId{70, 0}}},
        {"kept face's surface unresolved", {{}, {}, {{FaceSpec::Kept{no_surface, kF}}}}, BE::Unresolved{SurfaceId{50, 0}}},
        {"kept face's pcurve unresolved", {{}, {}, {{FaceSpec::Kept{no_pcurve, kF}}}}, BE::Unresolved{Curve2Id{60, 0}}},
    };
    // The cases share one World because their specs hold ids from its square. None of them reaches
    // finish.
    for (const auto& c : cases) {
        auto got = Builder::assemble(w.model, c.assembly, 1e-7);
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), c.expected) << c.name << ": " << got.error().message();
    }
}

// Turning a face reads its loop from back to front and flips each orientation, while every edge
// keeps its own pcurve. Doing both is its own inverse, as the last check shows.
TEST(EffectiveUses, ReversesAndFlipsForAReversedFace) {
    const std::vector<record::Coedge> loop = {{EdgeId{1, 0}, kF, Curve2Id{1, 0}}, {EdgeId{2, 0}, kR, Curve2Id{2, 0}},
                                              {EdgeId{3, 0}, kF, Curve2Id{3, 0}}};
    EXPECT_EQ(effective_uses(kF, loop), loop);
    const std::vector<record::Coedge> turned = {{EdgeId{3, 0}, kR, Curve2Id{3, 0}}, {EdgeId{2, 0}, kF, Curve2Id{2, 0}},
                                                {EdgeId{1, 0}, kR, Curve2Id{1, 0}}};
    EXPECT_EQ(effective_uses(kR, loop), turned);
    EXPECT_EQ(effective_uses(kR, effective_uses(kR, loop)), loop);
}

// Each ask of the poll counts; the one numbered `stop_at` says stop.
struct Asks {
    // The count goes up before the comparison, so stop_at 1 stops the first ask and the default 0
    // never stops. Only an exact match stops, so an ask made after the stop is still counted and
    // the tests can see it.
    std::uint64_t asked = 0, stop_at = 0;
    bool operator()() { return ++asked == stop_at; }
};

// A fuse of thousands of operands assembles tens of thousands of faces: the assembly asks the poll
// (uncharged) before the vertices, the edges and the first face (one more every 1,024), and before
// each of its checks and the first shell's; the writing asks before the first vertex, edge and
// face it checks and again before the first it writes (one more every 1,024 of each). A stop at
// any ask ends the call as that stop, asking no more, with the model as it was; a poll that
// never stops builds the same body.
TEST(Assemble, AsksThePollAsItStagesChecksAndWrites) {
    const Cycles two_boxes{16, {kCube, shifted(kCube, 8)}};
    World w;
    const auto plain = assemble_shells(w.model, assembly_of(w, two_boxes), false, 1e-6);
    ASSERT_TRUE(plain) << plain.error().message();
    // Gives null when the halt is something other than a stop. Otherwise the pointer leads into
    // the halt, so the result must outlive its use.
    const auto stopped = [](const BuildHalt& halt) { return std::get_if<math::Interrupted>(&halt.variant()); };
    const Lengths before = w.model.lengths();
    {
        // Read again after the call, so the poll has to work on this object, and it must outlive
        // the meter.
        Asks counting;
        math::Meter never(std::nullopt, math::Poll(counting));
        const auto asked = assemble_shells(w.model, assembly_of(w, two_boxes), false, 1e-6, never);
        ASSERT_TRUE(asked);
        // Three asks while staging and five around the checks. With 16 vertices, 24 edges and 12
        // faces no list reaches 1,024, so the repeated asks do not show here.
        EXPECT_EQ(counting.asked, 8u);
        EXPECT_EQ(asked->first.counts(), plain->first.counts());
        for (std::uint64_t k = 1; k <= counting.asked; ++k) {
            Asks stopping{0, k};
            math::Meter meter(std::nullopt, math::Poll(stopping));
            const auto made = assemble_shells(w.model, assembly_of(w, two_boxes), false, 1e-6, meter);
            ASSERT_FALSE(made) << "stopped at ask " << k;
            ASSERT_TRUE(stopped(made.error())) << "stopped at ask " << k;
            // Asking the poll is not charged as work, hence 0 steps at whichever ask the stop
            // comes.
            EXPECT_EQ(stopped(made.error())->message(), "interrupted by the caller's poll after 0 steps");
            EXPECT_EQ(stopping.asked, k) << "asked again after the stop at ask " << k;
        }
    }
    Asks counting;
    math::Meter never(std::nullopt, math::Poll(counting));
    // Assembled without the meter, so the count below covers only the asks made by finish.
    Builder whole = std::move(*assemble_shells(w.model, assembly_of(w, two_boxes), false, 1e-6)).first;
    ASSERT_TRUE(std::move(whole).finish(w.model, record::BodyKind::Solid, never));
    // Three asks while checking and three while writing: one each for vertices, edges and faces.
    EXPECT_EQ(counting.asked, 6u);
    EXPECT_NE(w.model.lengths(), before);
    for (std::uint64_t k = 1; k <= counting.asked; ++k) {
        // A new model for each stop, with its lengths taken before the work, so one round cannot
        // affect the next.
        World fresh;
        const Lengths start = fresh.model.lengths();
        Asks stopping{0, k};
        math::Meter meter(std::nullopt, math::Poll(stopping));
        Builder b = std::move(*assemble_shells(fresh.model, assembly_of(fresh, two_boxes), false, 1e-6)).first;
        const auto made = std::move(b).finish(fresh.model, record::BodyKind::Solid, meter);
        ASSERT_FALSE(made) << "stopped at ask " << k;
        ASSERT_TRUE(stopped(made.error())) << "stopped at ask " << k;
        EXPECT_EQ(stopping.asked, k) << "asked again after the stop at ask " << k;
        // A stop at one of the later asks can come after vertices or edges were written; equal
        // lengths show that they were taken back.
        EXPECT_EQ(fresh.model.lengths(), start) << "stopped at ask " << k;
    }
}

}  // namespace
}  // namespace norve::topo
