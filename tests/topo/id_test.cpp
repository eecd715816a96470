/*
 * Pins down how ids and oriented handles print, compare and convert. Typed ids hold an index and a
 * generation; `EntityId` and `GeometryId` tag them with a kind, and `AnyId` holds either of those
 * two. Handles such as `Face` and `Shape` add an orientation, which shows as a leading sign and
 * takes part in equality and order.
 */
#include "topo/id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "topo/handle.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

TEST(Id, TextsAreLetterIndexAndNonZeroGeneration) {
    struct Case { AnyId id; const char* text; };
    // Case matters in the letters: `s1g7` is a shell and `S7g2` a surface. Generation 0 is left
    // out, and the largest 32-bit values must print unsigned, not as -1.
    const Case cases[] = {
        {VertexId{3, 0}, "v3"},          {EdgeId{3, 1}, "e3g1"},   {FaceId{12, 0}, "f12"},
        {ShellId{1, 7}, "s1g7"},         {BodyId{0, 0}, "b0"},     {CurveId{7, 2}, "c7g2"},
        {SurfaceId{2, 0}, "S2"},         {SurfaceId{7, 2}, "S7g2"}, {Curve2Id{4, 1}, "p4g1"},
        {BodyId{0, 4294967295u}, "b0g4294967295"},
        {VertexId{4294967295u, 0}, "v4294967295"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.id.text(), c.text);
    EXPECT_EQ(EntityId(FaceId{12, 0}).text(), "f12");
    EXPECT_EQ(GeometryId(CurveId{7, 2}).text(), "c7g2");
    EXPECT_EQ(EdgeId(3, 1).text(), "e3g1");
}

// Unlike `text()`, `debug()` prints the generation even when it is 0. Each layer of tagging adds
// one wrapper: none for a typed id, the kind for `EntityId` and `GeometryId`, and `Entity` or
// `Geometry` around that for `AnyId`.
TEST(Id, DebugTextsNameTypeVariantAndFields) {
    EXPECT_EQ(VertexId(3, 0).debug(), "VertexId { index: 3, generation: 0 }");
    EXPECT_EQ(FaceId(3, 1).debug(), "FaceId { index: 3, generation: 1 }");
    EXPECT_EQ(EntityId(FaceId{12, 0}).debug(), "Face(FaceId { index: 12, generation: 0 })");
    EXPECT_EQ(GeometryId(Curve2Id{4, 1}).debug(), "Curve2(Curve2Id { index: 4, generation: 1 })");
    EXPECT_EQ(GeometryId(SurfaceId{0, 0}).debug(), "Surface(SurfaceId { index: 0, generation: 0 })");
    EXPECT_EQ(AnyId(EdgeId{0, 0}).debug(), "Entity(Edge(EdgeId { index: 0, generation: 0 }))");
    EXPECT_EQ(AnyId(CurveId{5, 2}).debug(), "Geometry(Curve(CurveId { index: 5, generation: 2 }))");
    EXPECT_EQ(BodyId(1, 2).debug(), "BodyId { index: 1, generation: 2 }");
    EXPECT_EQ(ShellId(1, 2).debug(), "ShellId { index: 1, generation: 2 }");
    EXPECT_EQ(SurfaceId(1, 2).debug(), "SurfaceId { index: 1, generation: 2 }");
}

TEST(Id, TypedIdsOrderByIndexThenGenerationUnsigned) {
    EXPECT_LT(FaceId(1, 9), FaceId(2, 0));
    EXPECT_LT(FaceId(2, 0), FaceId(2, 1));
    // 4000000000 does not fit a signed 32-bit integer and would turn negative there, sorting
    // first; the comparison must stay unsigned for index and generation alike.
    EXPECT_LT(FaceId(2, 1), FaceId(4000000000u, 0));
    EXPECT_LT(FaceId(0, 5), FaceId(0, 4000000000u));
    EXPECT_EQ(FaceId(2, 1), FaceId(2, 1));
    EXPECT_NE(FaceId(2, 1), FaceId(2, 0));
}

TEST(Id, EntityIdsOrderByTagFirst) {
    // Kind outranks index: a vertex with a huge index still sorts before body 0.
    EXPECT_LT(EntityId(VertexId{4000000000u, 0}), EntityId(BodyId{0, 0}));
    EXPECT_LT(EntityId(EdgeId{9, 9}), EntityId(FaceId{0, 0}));
    EXPECT_LT(EntityId(FaceId{3, 0}), EntityId(FaceId{3, 1}));
    EXPECT_NE(EntityId(FaceId{3, 0}), EntityId(EdgeId{3, 0}));
    // Sorting groups the ids by kind, from vertex up to body; the two faces share index 1 and are
    // separated by generation, f1 before f1g1.
    std::vector<EntityId> ids = {BodyId{0, 0}, ShellId{2, 0}, VertexId{7, 0}, FaceId{1, 1}, FaceId{1, 0}, EdgeId{0, 3}};
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> texts;
    for (const auto& id : ids) texts.push_back(id.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"v7", "e0g3", "f1", "f1g1", "s2", "b0"}));
}

TEST(Id, TaggedIdsKnowTheirKindAndFields) {
    const EntityId e = ShellId{5, 6};
    EXPECT_EQ(e.kind(), EntityKind::Shell);
    EXPECT_EQ(e.index(), 5u);
    EXPECT_EQ(e.generation(), 6u);
    ASSERT_NE(e.get_if<ShellId>(), nullptr);
    EXPECT_EQ(*e.get_if<ShellId>(), (ShellId{5, 6}));
    // Asking for another kind gives null rather than reinterpreting the index.
    EXPECT_EQ(e.get_if<FaceId>(), nullptr);
    const AnyId a = SurfaceId{1, 2};
    ASSERT_NE(a.geometry(), nullptr);
    EXPECT_EQ(a.entity(), nullptr);
    EXPECT_EQ(*a.geometry()->get_if<SurfaceId>(), (SurfaceId{1, 2}));
    // Going straight from a typed id to `AnyId` or through `EntityId` gives the same value.
    EXPECT_EQ(AnyId(FaceId{1, 0}), AnyId(EntityId(FaceId{1, 0})));
}

// A default id equals a real one, vertex 0 or curve 0 at generation 0, so it cannot serve as a
// marker for "no id".
TEST(Id, DefaultTaggedIdsNameVertexZero) {
    EXPECT_EQ(EntityId(), EntityId(VertexId{0, 0}));
    EXPECT_EQ(GeometryId(), GeometryId(CurveId{0, 0}));
    EXPECT_EQ(AnyId().text(), "v0");
    EXPECT_EQ(Shape().text(), "+v0");
}

TEST(Id, EntityKindTexts) {
    const char* names[] = {"vertex", "edge", "face", "shell", "body"};
    // The cast ties the enumerator values 0 to 4 to these names, so reordering `EntityKind` breaks
    // this test.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(text(static_cast<EntityKind>(k)), names[k]);
    EXPECT_EQ(EntityId(BodyId{0, 0}).kind(), EntityKind::Body);
    EXPECT_EQ(EntityId(VertexId{0, 0}).kind(), EntityKind::Vertex);
}

TEST(Orientation, ComposesByExclusiveOr) {
    using enum Orientation;
    struct Case { Orientation a, b, out; };
    // All four combinations are listed: equal inputs give forward, and two reversals cancel.
    const Case cases[] = {{Forward, Forward, Forward}, {Forward, Reversed, Reversed},
                          {Reversed, Forward, Reversed}, {Reversed, Reversed, Forward}};
    for (const auto& c : cases) EXPECT_EQ(compose(c.a, c.b), c.out);
    EXPECT_EQ(reversed(Forward), Reversed);
    EXPECT_EQ(reversed(Reversed), Forward);
    EXPECT_EQ(text(Forward), "+");
    EXPECT_EQ(text(Reversed), "-");
}

TEST(Handle, TextsOfShapesAndBodies) {
    using enum Orientation;
    EXPECT_EQ(Shape(Face{{12, 0}, Forward}).text(), "+f12");
    EXPECT_EQ(Shape(Edge{{3, 1}, Reversed}).text(), "-e3g1");
    // A body has no typed conversion here; its id and orientation are passed separately.
    EXPECT_EQ(Shape(EntityId(BodyId{0, 0}), Reversed).text(), "-b0");
    EXPECT_EQ(text(Body{{0, 0}, Forward}), "+b0");
    EXPECT_EQ(text(Body{{3, 2}, Reversed}), "-b3g2");
}

TEST(Handle, DebugTexts) {
    EXPECT_EQ(Face({12, 0}, Orientation::Forward).debug(),
              "Face { id: FaceId { index: 12, generation: 0 }, orientation: Forward }");
    // A shape stores an `EntityId`, so its debug text shows the kind but no `Entity` wrapper.
    EXPECT_EQ(Shape(Edge{{3, 1}, Orientation::Reversed}).debug(),
              "Shape { id: Edge(EdgeId { index: 3, generation: 1 }), orientation: Reversed }");
}

// Orientation only breaks ties between equal ids. A reversed vertex 9 precedes a forward edge 0 by
// kind, and a reversed f1 precedes a forward f1g1 by generation.
TEST(Handle, ShapesOrderByIdThenForwardFirst) {
    using enum Orientation;
    const Shape fwd(Face{{1, 0}, Forward}), rev(Face{{1, 0}, Reversed});
    EXPECT_NE(fwd, rev);
    EXPECT_LT(fwd, rev);
    EXPECT_LT(Shape(Vertex{{9, 0}, Reversed}), Shape(Edge{{0, 0}, Forward}));
    EXPECT_LT(Shape(Face{{1, 0}, Reversed}), Shape(Face{{1, 1}, Forward}));
    EXPECT_EQ(Shape(Shell{{2, 3}, Reversed}), Shape(EntityId(ShellId{2, 3}), Reversed));
}

// Index and generation survive the turn, and turning twice restores the original handle.
TEST(Handle, ReversedTurnsOnlyTheOrientation) {
    const Edge e{{4, 2}, Orientation::Forward};
    EXPECT_EQ(e.reversed(), (Edge{{4, 2}, Orientation::Reversed}));
    EXPECT_EQ(e.reversed().reversed(), e);
}

}  // namespace
}  // namespace norve::topo
