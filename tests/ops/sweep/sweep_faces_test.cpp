// tests/ops/sweep/sweep_faces_test.cpp
#include "ops/sweep/sweep_faces.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/ops/profile_fixture.h"

namespace norve::ops::sweep {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using topo::Orientation;

// One full turn, 2π, as a double: the u period of the cylinder, so whole multiples of it move a
// pcurve without moving its points on the surface.
constexpr double kTurn = 6.283185307179586;
const math::Tolerance kTolerance{1e-7, 1e-12};

geom::Curve2 line2(Vec2 origin, Vec2 direction) { return geom::Curve2(geom::Line2{origin, direction}); }
geom::Surface cylinder() { return geom::Surface(geom::Cylinder{math::Frame::world(), 1.0}); }
geom::Surface plane() { return geom::Surface(geom::Plane{math::Frame::world()}); }

// The profile edge from (0, 0) to (2, 0) in the xy plane.
geom::region::ProfileEdge along_x() {
    // The values are positional and have to follow ProfileEdge's field order. The parameter range
    // 0 to 2 puts the midpoint at parameter 1, which the orientation tests below depend on.
    return {geom::Curve(geom::Line{{0, 0, 0}, {1, 0, 0}}), line2({0, 0}, {1, 0}), 0.0, 2.0, {0, 0}, {2, 0}, 0, 0, false};
}

// The returned reference points into spec, so each caller keeps the spec in a named variable. A
// spec holding another alternative makes std::get throw, which fails the test.
const topo::FaceSpec::New& made(const topo::FaceSpec& spec) { return std::get<topo::FaceSpec::New>(spec.value); }

// Where a use begins in (u, v): a reversed use runs its pcurve backwards, so it starts at hi
// instead of lo.
Vec2 start_of(const topo::Model& model, const topo::UseSpec& use, double lo, double hi) {
    return (*model.curve2(use.pcurve))->point(use.orientation == Orientation::Forward ? lo : hi);
}

TEST(SideFace, BringsTheFirstUseWithinHalfAPeriodOfZero) {
    struct Case {
        bool periodic;
        double u, start;
    };
    // On the cylinder 7 is more than π from zero and drops by a turn to about 0.717, -3.5 rises to
    // about 2.783, and 3 is already below π and stays. The plane has no period, so even -30 is
    // kept.
    const Case cases[] = {
        {true, 7.0, 7.0 - kTurn}, {true, -3.5, -3.5 + kTurn}, {true, 3.0, 3.0}, {false, 7.0, 7.0}, {false, -30.0, -30.0},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const geom::Surface surface = c.periodic ? cylinder() : plane();
        const geom::Curve2 curve = line2({c.u, 0.5}, {0, 1});
        const topo::FaceSpec spec = side_face(model, surface, false, {{curve, 0, 0.0, 1.0, false}}, false, 1e-7);
        const auto& face = made(spec);
        ASSERT_EQ(face.loops.size(), 1u);
        // Exact equality works here because the expected start is computed with the same single
        // subtraction or addition of a turn.
        EXPECT_EQ(start_of(model, face.loops[0][0], 0.0, 1.0), (Vec2{c.start, 0.5})) << c.u;
        // The surface goes in first, then the pcurve.
        EXPECT_EQ(face.surface, (topo::SurfaceId{0, 0}));
        // Both ids can be index 0 because each case starts from a new model and the two kinds are
        // numbered separately.
        EXPECT_EQ(face.loops[0][0].pcurve, (topo::Curve2Id{0, 0}));
        EXPECT_EQ(**model.surface(face.surface), surface);
        // An unshifted use keeps its very pcurve.
        if (c.start == c.u) {
            // Compares the whole curve, not just its start, so an unshifted pcurve that was
            // rebuilt with different values would fail.
            EXPECT_EQ(**model.curve2(face.loops[0][0].pcurve), curve);
        }
    }
}

TEST(SideFace, JoinsUsesAcrossTheSeam) {
    // An arc from u = 5 to u = 5 + 2 (past 2π), the ruling there, the top arc back, the ruling at
    // u = 5: written with every pcurve at its own u, the loop jumps at the seam.
    topo::Model model;
    // With the first use starting at 5 - 2π ≈ -1.283, the arc ends at 0.717, where the second use
    // already lies. The third starts at its parameter 2, so u = 7 has to move down one turn to
    // 0.717, and the fourth has to move from 11.283 down two turns to -1.283. The shifts thus
    // differ from use to use.
    std::vector<SideUse> uses = {
        {line2({5, 0}, {1, 0}), 0, 0.0, 2.0, false},
        {line2({7 - kTurn, 0}, {0, 1}), 1, 0.0, 3.0, false},
        {line2({5, 3}, {1, 0}), 2, 0.0, 2.0, true},
        {line2({5 + kTurn, 0}, {0, 1}), 3, 0.0, 3.0, true},
    };
    // The uses are moved into side_face, so the loop below needs its own copy to compare against.
    const std::vector<SideUse> copy = uses;
    const topo::FaceSpec spec = side_face(model, cylinder(), true, std::move(uses), false, 1e-7);
    const auto& face = made(spec);
    ASSERT_EQ(face.loops.size(), 1u);
    ASSERT_EQ(face.loops[0].size(), 4u);
    EXPECT_EQ(face.orientation, Orientation::Reversed);
    for (std::size_t k = 0; k < 4; ++k) {
        const topo::UseSpec& use = face.loops[0][k];
        // The modulo pairs the last use with the first, so the closing joint of the loop is
        // checked as well.
        const topo::UseSpec& next = face.loops[0][(k + 1) % 4];
        const SideUse& u = copy[k];
        const SideUse& w = copy[(k + 1) % 4];
        EXPECT_EQ(std::get<topo::EdgeKey::Spec>(use.edge.value).index, u.edge);
        EXPECT_EQ(use.orientation, u.reversed ? Orientation::Reversed : Orientation::Forward);
        // The parameters come from the original uses: a shift moves a pcurve in u but leaves its
        // parameter range as it was.
        const Vec2 end = (*model.curve2(use.pcurve))->point(u.end());
        const Vec2 start = (*model.curve2(next.pcurve))->point(w.start());
        // The difference is taken in plain (u, v), not modulo the period, so a joint that matches
        // on the cylinder but is a whole turn apart still fails.
        EXPECT_NEAR((end - start).norm(), 0.0, 1e-12) << "after use " << k;
    }
    // The first use starts within half a period of u = 0.
    EXPECT_NEAR(start_of(model, face.loops[0][0], 0.0, 2.0).x, 5 - kTurn, 1e-15);
}

TEST(SideFace, GroupsUsesIntoLoops) {
    struct Case {
        std::size_t uses;
        bool loop_per_use;
        std::vector<std::size_t> loops;
    };
    // With one loop per use the loop count equals the use count, so no uses give no loops.
    // Otherwise all uses share one loop, and that loop exists even when it is empty, hence {0} and
    // not {}.
    const Case cases[] = {{2, true, {1, 1}}, {2, false, {2}}, {0, false, {0}}, {0, true, {}}};
    for (const Case& c : cases) {
        topo::Model model;
        std::vector<SideUse> uses;
        // Each use is a separate line at height v = k, so consecutive uses do not meet. That is
        // fine here, since just the grouping is checked.
        for (std::size_t k = 0; k < c.uses; ++k) uses.push_back({line2({0, double(k)}, {1, 0}), k, 0.0, kTurn, false});
        const topo::FaceSpec spec = side_face(model, plane(), false, std::move(uses), c.loop_per_use, 1e-7);
        const auto& face = made(spec);
        std::vector<std::size_t> sizes;
        for (const auto& loop : face.loops) sizes.push_back(loop.size());
        EXPECT_EQ(sizes, c.loops) << c.uses << " uses, loop per use " << c.loop_per_use;
    }
}

TEST(CapFace, ListsTheLoopsInSegmentOrderOrReversed) {
    const auto loops = *norve::testing::profile(norve::testing::rectangle(4, 3)).edges(kTolerance);
    for (bool reversed : {false, true}) {
        topo::Model model;
        // Indexed by loop, then by segment. The edges start at 10 so that a segment number written
        // in place of the mapped edge would show up.
        const EdgeOf edge_of = {{10, 11, 12, 13}};
        const topo::FaceSpec spec = cap_face(model, loops, math::Frame::world(), reversed, 1e-7, edge_of);
        const auto& face = made(spec);
        EXPECT_EQ(**model.surface(face.surface), plane());
        EXPECT_EQ(face.orientation, reversed ? Orientation::Reversed : Orientation::Forward);
        ASSERT_EQ(face.loops.size(), 1u);
        std::vector<std::uint64_t> edges;
        for (const topo::UseSpec& use : face.loops[0]) {
            edges.push_back(std::get<topo::EdgeKey::Spec>(use.edge.value).index);
            EXPECT_EQ(use.orientation, reversed ? Orientation::Reversed : Orientation::Forward);
        }
        // Walking the boundary the other way takes both changes together: the uses are listed
        // backwards and each use is itself reversed.
        EXPECT_EQ(edges, reversed ? (std::vector<std::uint64_t>{13, 12, 11, 10})
                                  : (std::vector<std::uint64_t>{10, 11, 12, 13}));
        // The pcurves went in in segment order either way: p0 is segment 0's.
        EXPECT_EQ(**model.curve2(topo::Curve2Id{0, 0}), loops[0][0].pcurve);
    }
}

TEST(CapFace, LeavesOutAbsentEdges) {
    const auto loops = *norve::testing::profile(norve::testing::rectangle(4, 3)).edges(kTolerance);
    topo::Model model;
    // Segment 1 has no edge, so its use is dropped and the remaining uses close up: position 1 in
    // the loop now holds edge 2.
    const topo::FaceSpec spec = cap_face(model, loops, math::Frame::world(), false, 1e-7, {{0, std::nullopt, 2, 3}});
        const auto& face = made(spec);
    ASSERT_EQ(face.loops[0].size(), 3u);
    EXPECT_EQ(std::get<topo::EdgeKey::Spec>(face.loops[0][1].edge.value).index, 2u);
    // Three pcurves take indices 0 to 2, so a fourth would mean that the absent segment's pcurve
    // was stored too.
    EXPECT_FALSE(model.contains(topo::Curve2Id{3, 0}));
}

TEST(StartVertex, NumbersVerticesAsTheCallerWroteThem) {
    geom::region::ProfileEdge edge = along_x();
    struct Case {
        std::size_t segment, size;
        bool reversed;
        std::uint64_t vertex;
    };
    // A reversed edge starts at its segment's far vertex, (segment + 1) mod size: segment 2 of 5
    // gives 3, and segment 4 of 5 wraps to 0. In a loop of one segment both ends are vertex 0. An
    // edge that is not reversed starts at the vertex with its segment's number.
    const Case cases[] = {{2, 5, true, 3}, {2, 5, false, 2}, {4, 5, true, 0}, {0, 1, true, 0}};
    for (const Case& c : cases) {
        edge.segment = c.segment;
        edge.reversed = c.reversed;
        EXPECT_EQ(start_vertex(edge, c.size), c.vertex) << c.segment << " " << c.reversed;
    }
}

TEST(SideOrientation, ReversesUnlessTheNormalPointsOut) {
    // The edge runs along +x in the xy plane; with the profile normal +z, out of the material is −y.
    const geom::region::ProfileEdge edge = along_x();
    // Edge direction cross profile normal, x × z, gives the outward direction -y.
    const Vec3 z{0, 0, 1};
    struct Case {
        Vec3 normal;
        bool reversed;
    };
    // What counts is the sign of the surface normal along -y. A tilted normal (0, -1, 1) still
    // points partly out and is kept, while (0, 0, 1) has no outward part at all and counts as
    // reversed.
    const Case cases[] = {{{0, -1, 0}, false}, {{0, 1, 0}, true}, {{0, 0, 1}, true}, {{0, -1, 1}, false}};
    for (const Case& c : cases) {
        // The x axis is perpendicular to each normal in the table, so it can serve as the frame's
        // second direction in all four cases.
        const math::Frame frame = *math::Frame::make({0, 0, 0}, c.normal, {1, 0, 0});
        const geom::Surface surface(geom::Plane{frame});
        EXPECT_EQ(side_orientation(edge, z, surface, line2({0, 0}, {1, 0})), c.reversed) << c.normal.y;
    }
}

TEST(SideOrientation, RefusesAPointWithoutNormal) {
    // The midpoint's (u, v) is a cone's apex.
    const geom::region::ProfileEdge edge = along_x();
    const geom::Surface cone(geom::Cone{math::Frame::world(), 0.0, 0.5});
    // The edge's midpoint parameter is 1, and this line starts at v = -1 and climbs by 1 per unit,
    // so it reaches (0, 0) there: the apex of a cone of radius 0, where no normal exists.
    const auto reversed = side_orientation(edge, {0, 0, 1}, cone, line2({0, -1}, {0, 1}));
    ASSERT_FALSE(reversed);
    EXPECT_EQ(reversed.error().message(),
              "kernel bug: the swept surface's normal at the segment's midpoint was not found");
}

TEST(Record, NamesEachStagedEntityByTheRoleAtItsPosition) {
    topo::Built built;
    built.body = topo::Body{topo::BodyId{7, 0}};
    built.shells = {topo::ShellId{3, 0}};
    topo::AssemblySlots slots;
    for (std::uint32_t i = 0; i < 2; ++i) {
        // The vertices are listed in the opposite order to their refs: slot 0 holds ref 1, whose
        // id is 21. Code that matched roles to ref numbers instead of list positions would then
        // name the wrong vertex. The edges below keep the plain order.
        slots.vertices.push_back(topo::VertexRef{1 - i});
        built.vertices.emplace(topo::VertexRef{i}, topo::VertexId{20 + i, 0});
        slots.edges.push_back(topo::EdgeRef{i});
        built.edges.emplace(topo::EdgeRef{i}, topo::EdgeId{30 + i, 0});
    }
    slots.faces = {{topo::FaceRef{0}}, {topo::FaceRef{1}}};
    built.faces.emplace(topo::FaceRef{0}, topo::FaceId{40, 0});
    built.faces.emplace(topo::FaceRef{1}, topo::FaceId{41, 0});
    using topo::Role;
    using topo::SweepPart;
    SweepRoles roles{{Role::extrude(SweepPart::start_vertex(0, 0)), Role::extrude(SweepPart::start_vertex(0, 1))},
                     {Role::extrude(SweepPart::rise(0, 0)), Role::extrude(SweepPart::rise(0, 1))},
                     {Role::extrude(SweepPart::start_cap()), Role::extrude(SweepPart::side(0, 0))},
                     {Role::extrude(SweepPart::shell())}};
    // The last argument builds the body's role. Passing revolve while the listed roles are all
    // extrude shows that the body's name comes from this function.
    const topo::Provenance p = *record(built, slots, roles, &Role::revolve);
    using V = std::vector<topo::Shape>;
    auto named = [&](const Role& role) {
        const auto list = p.generated_from(role);
        return V(list.begin(), list.end());
    };
    // Staged vertex 1 is listed first, so the first role names it.
    EXPECT_EQ(named(roles.vertices[0]), (V{topo::Vertex{topo::VertexId{21, 0}}}));
    EXPECT_EQ(named(roles.vertices[1]), (V{topo::Vertex{topo::VertexId{20, 0}}}));
    EXPECT_EQ(named(roles.edges[1]), (V{topo::Edge{topo::EdgeId{31, 0}}}));
    EXPECT_EQ(named(roles.faces[1]), (V{topo::Face{topo::FaceId{41, 0}}}));
    EXPECT_EQ(named(roles.shells[0]), (V{topo::Shell{topo::ShellId{3, 0}}}));
    EXPECT_EQ(named(Role::revolve(SweepPart::body())), (V{built.body}));
    // Two vertices, two edges, two faces, one shell and the body make eight, so nothing was named
    // beyond the entities given.
    EXPECT_EQ(p.generated().size(), 8u);
    EXPECT_TRUE(p.modified().empty());

    // A role list shorter than its staged list would leave an entity unnamed: a kernel bug.
    roles.faces.pop_back();
    const auto short_list = record(built, slots, roles, &Role::revolve);
    ASSERT_FALSE(short_list);
    EXPECT_EQ(short_list.error().message(), "kernel bug: a role for every staged entity was not found");
}

}  // namespace
}  // namespace norve::ops::sweep
