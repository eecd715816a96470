#include "topo/build/body_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "support/topo/model_fixture.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using testing::TestModel;
constexpr Orientation kF = Orientation::Forward;
constexpr Orientation kR = Orientation::Reversed;

// A remap over the tagged test geometry: curves and surfaces get their tag plus 100; surfaces
// with an odd tag turn their faces' loops (and get new pcurves), the others flip their faces.
struct TagRemap {
    std::map<SurfaceId, bool> turns;
    int surface_calls = 0;

    testing::TestCurve curve(const testing::TestCurve& c) const { return {c.tag + 100}; }
    platform::Vec3 point(platform::Vec3 p) const { return {p.x, p.y, -p.z}; }
    SurfaceId surface(TestModel& m, SurfaceId s) {
        ++surface_calls;
        const int tag = (*m.surface(s))->tag;
        turns[s] = tag % 2 != 0;
        return m.add_surface({tag + 100});
    }
    Curve2Id pcurve(TestModel& m, Curve2Id p, SurfaceId s) const {
        if (!turns.at(s)) return p;
        return m.add_curve2({(*m.curve2(p))->tag + "'"});
    }
    bool reverses_loops(SurfaceId s) const { return turns.at(s); }
    bool flips_face(SurfaceId s) const { return !turns.at(s); }
};

static_assert(GeometryRemap<TagRemap, TestModel>);

std::vector<UseSpec> loop_of(const Assembly& a, std::size_t shell, std::size_t face, std::size_t loop = 0) {
    return std::get<FaceSpec::New>(a.shells.at(shell).at(face).value).loops.at(loop);
}

TEST(OfBody, SpecPositionsFollowSourceIdsAndShellRecords) {
    TestModel m;
    // A square sheet pushed with its edges in reverse id order along the loop.
    const testing::Square sq = testing::push_square(m, kR);
    TagRemap remap;
    auto copied = Assembly::of_body(m, Body{sq.body, kF}, remap);
    ASSERT_TRUE(copied);
    const auto& [a, index] = *copied;
    EXPECT_EQ(a.vertices.size(), 4u);
    EXPECT_EQ(a.edges.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(index.vertices.at(sq.v[i]), std::uint64_t(i));
        EXPECT_EQ(index.edges.at(sq.e[i]), std::uint64_t(i));
        const auto& e = std::get<EdgeSpec::New>(a.edges[i].value);
        EXPECT_EQ(e.start, VertexKey(VertexKey::Spec{std::uint64_t(i)}));
        EXPECT_EQ(e.end, VertexKey(VertexKey::Spec{std::uint64_t((i + 1) % 4)}));
        // The curve copy has a new id; the range is kept.
        EXPECT_EQ((*m.curve(*e.geometry.curve()))->tag, i + 100);
    }
    EXPECT_EQ(std::get<VertexSpec::New>(a.vertices[2].value).point.x, 2.0);
    EXPECT_EQ(index.faces.at(sq.face), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
    EXPECT_EQ(index.shells.at(sq.shell), 0u);
    EXPECT_EQ(remap.surface_calls, 1);
    // Surface tag 7 is odd: the face keeps its orientation (Reversed in its shell), its loop is
    // reversed with flipped uses, and every use gets a new pcurve.
    const auto& face = std::get<FaceSpec::New>(a.shells[0][0].value);
    EXPECT_EQ(face.orientation, kR);
    EXPECT_EQ((*m.surface(face.surface))->tag, 107);
    const auto loop = loop_of(a, 0, 0);
    ASSERT_EQ(loop.size(), 4u);
    // Stored e0+ e1+ e2+ e3+; seen reversed e3- e2- e1- e0-; back to own sense, turned to
    // e3- e2- e1- e0-, then seen reversed again: e0+ e1+ e2+ e3+.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(loop[i].edge, EdgeKey(EdgeKey::Spec{std::uint64_t(i)}));
        EXPECT_EQ(loop[i].orientation, kF);
        EXPECT_EQ((*m.curve2(loop[i].pcurve))->tag, "p" + std::to_string(i) + "'");
    }
}

TEST(OfBody, AReversedHandleReversesEveryFace) {
    TestModel m;
    const testing::Square sq = testing::push_square(m);
    auto specs = [&](Orientation o) {
        TagRemap remap;
        auto copied = Assembly::of_body(m, Body{sq.body, o}, remap);
        EXPECT_TRUE(copied);
        return std::get<FaceSpec::New>(copied->first.shells.at(0).at(0).value);
    };
    const FaceSpec::New forward = specs(kF), backward = specs(kR);
    EXPECT_EQ(forward.orientation, kF);
    EXPECT_EQ(backward.orientation, kR);
    auto edges_and_senses = [](const std::vector<UseSpec>& uses) {
        std::vector<std::pair<EdgeKey, Orientation>> out;
        for (const UseSpec& u : uses) out.emplace_back(u.edge, u.orientation);
        return out;
    };
    EXPECT_EQ(edges_and_senses(backward.loops.at(0)), edges_and_senses(effective_uses(kR, forward.loops.at(0))));
}

TEST(OfBody, AnUnresolvedBodyAddsNoGeometry) {
    TestModel m;
    testing::push_square(m);
    const Lengths before = m.lengths();
    TagRemap remap;
    auto copied = Assembly::of_body(m, Body{BodyId{9, 0}, kF}, remap);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error(), (NotFound{BodyId{9, 0}}));
    EXPECT_EQ(m.lengths(), before);
}

TEST(OfBody, AFaceInTwoShellsGetsASpecInEachAndTheLaterIndex) {
    TestModel m;
    const testing::Square sq = testing::push_square(m);
    const ShellId second = m.push_shell({{Face{sq.face, kR}}});
    const BodyId body = m.push_body({record::BodyKind::General, {Shell{sq.shell, kF}, Shell{second, kF}}, {}, {}});
    TagRemap remap;
    auto copied = Assembly::of_body(m, Body{body, kF}, remap);
    ASSERT_TRUE(copied);
    const auto& [a, index] = *copied;
    ASSERT_EQ(a.shells.size(), 2u);
    EXPECT_EQ(a.shells[0].size(), 1u);
    EXPECT_EQ(a.shells[1].size(), 1u);
    EXPECT_EQ(std::get<FaceSpec::New>(a.shells[1][0].value).orientation, kR);
    EXPECT_EQ(index.faces.at(sq.face), (std::pair<std::uint64_t, std::uint64_t>{1, 0}));
    EXPECT_EQ(index.shells.at(second), 1u);
    EXPECT_EQ(remap.surface_calls, 1);  // one copy per closure surface, however many faces use it
}

}  // namespace
}  // namespace norve::topo
