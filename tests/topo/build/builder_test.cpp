#include "topo/build/builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "support/topo/model_fixture.h"
#include "topo/build/euler.h"
#include "support/topo/print_build_error.h"

namespace norve::topo {

namespace NORVE_TEST_NAMESPACE {

using testing::TestModel;
using BE = BuildError;
constexpr Orientation kF = Orientation::Forward;
constexpr Orientation kR = Orientation::Reversed;

record::EdgeGeometry curve_geometry(std::uint32_t curve = 0) {
    return record::EdgeGeometry::Curve{CurveId{curve, 0}, testing::range(0.0, 1.0)};
}
record::EdgeGeometry degenerate() { return record::EdgeGeometry::Degenerate{testing::range(0.0, 1.0)}; }

const std::array<std::optional<Curve2Id>, 2> kPcurves{Curve2Id{0, 0}, Curve2Id{0, 0}};

// The error of a refused call, or nothing.
template <class T>
std::optional<BuildError> error_of(const std::expected<T, BuildError>& r) {
    if (r) return std::nullopt;
    return r.error();
}

std::vector<Use> uses_of(const Builder& b, FaceRef f, std::uint32_t loop = 0) {
    return (*b.face(f))->loops.at(loop).uses;
}

Use fw(std::uint32_t e, std::optional<Curve2Id> p = Curve2Id{0, 0}) { return {p, EdgeRef{e}, kF}; }
Use rv(std::uint32_t e, std::optional<Curve2Id> p = Curve2Id{0, 0}) { return {p, EdgeRef{e}, kR}; }

// mvfs at the origin, then struts from v0 to v1 and v1 to v2: f0's loop is
// [e0+, e1+, e1-, e0-], starting at v0, v1, v2, v1.
Builder two_struts() {
    Builder b(1e-7);
    (void)b.mvfs({0, 0, 0}, SurfaceId{0, 0}, false);
    (void)b.mev(Position{FaceRef{0}, 0, 0}, curve_geometry(), kPcurves, {1, 0, 0});
    (void)b.mev(*b.find_position(FaceRef{0}, 0, VertexRef{1}), curve_geometry(), kPcurves, {2, 0, 0});
    return b;
}

TEST(Builder, MvfsStartsFromNothingOnly) {
    Builder b(1e-7);
    auto made = b.mvfs({1, 2, 3}, SurfaceId{4, 0}, true);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->first, VertexRef{0});
    EXPECT_EQ(made->second, FaceRef{0});
    EXPECT_EQ(*b.find_position(FaceRef{0}, 0, VertexRef{0}), (Position{FaceRef{0}, 0, 0}));
    const StagedFace& f = **b.face(FaceRef{0});
    EXPECT_TRUE(f.reversed);
    EXPECT_EQ(f.surface, (SurfaceId{4, 0}));
    EXPECT_EQ(f.loops.size(), 1u);
    EXPECT_EQ((*b.vertex(VertexRef{0}))->point.z, 3.0);
    EXPECT_EQ(error_of(b.mvfs({0, 0, 0}, SurfaceId{0, 0}, false)), BuildError(BE::NotEmpty{}));

    Builder only_vertex(1e-7);
    only_vertex.insert_vertex({{0, 0, 0}, 1e-7, std::nullopt});
    EXPECT_EQ(error_of(only_vertex.mvfs({0, 0, 0}, SurfaceId{0, 0}, false)), BuildError(BE::NotEmpty{}));
    Builder only_edge(1e-7);
    only_edge.insert_edge({curve_geometry(), 1e-7, std::nullopt, {VertexRef{0}, VertexRef{0}}});
    EXPECT_EQ(error_of(only_edge.mvfs({0, 0, 0}, SurfaceId{0, 0}, false)), BuildError(BE::NotEmpty{}));
}

TEST(Builder, CountsAfterMvfsCloseTheSum) {
    Builder b(1e-7);
    (void)b.mvfs({0, 0, 0}, SurfaceId{0, 0}, false);
    const Counts c = b.counts();
    EXPECT_EQ(c, (Counts{1, 0, 1, 1, 1, 0}));
    EXPECT_EQ(c.sum(), 0);
    EXPECT_EQ(c.text(), "1/0/1/1/1 g0 = 0");
}

// One table of (builder, call, expected refusal): the refusal order is the contract.
TEST(Builder, OperatorsRefuseInTheirOrder) {
    const Position f0{FaceRef{0}, 0, 0};
    const EdgeRef stray{9};
    // A builder whose only loop names an edge the builder does not hold.
    auto broken = [&] {
        Builder b(1e-7);
        b.insert_vertex({{0, 0, 0}, 1e-7, std::nullopt});
        b.insert_face({{StagedLoop{{Use{std::nullopt, stray, kF}}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
        return b;
    };
    struct Case {
        const char* name;
        std::function<Builder()> make;
        std::function<std::optional<BuildError>(Builder&)> call;
        std::optional<BuildError> expected;
    };
    const Case cases[] = {
        {"mev degenerate before any lookup", [] { return Builder(1e-7); },
         [&](Builder& b) { return error_of(b.mev({FaceRef{5}, 3, 9}, degenerate(), kPcurves, {})); }, BE::DegenerateStrut{}},
        {"mev on no face", [] { return Builder(1e-7); },
         [&](Builder& b) { return error_of(b.mev({FaceRef{0}, 0, 0}, curve_geometry(), kPcurves, {})); },
         BE::NotAFace{FaceRef{0}}},
        {"mev on no loop", two_struts,
         [&](Builder& b) { return error_of(b.mev({FaceRef{0}, 1, 0}, curve_geometry(), kPcurves, {})); },
         BE::NoLoop{FaceRef{0}, 1}},
        {"mev past the end", two_struts,
         [&](Builder& b) { return error_of(b.mev({FaceRef{0}, 0, 5}, curve_geometry(), kPcurves, {})); },
         BE::PastEnd{{FaceRef{0}, 0, 5}, 4}},
        {"mev at a use of an edge not held", broken,
         [&](Builder& b) { return error_of(b.mev(f0, curve_geometry(), kPcurves, {})); }, BE::NotAnEdge{stray}},
        {"mef across loops before the face lookup", [] { return Builder(1e-7); },
         [&](Builder& b) {
             return error_of(b.mef({FaceRef{3}, 0, 0}, {FaceRef{3}, 1, 0}, degenerate(), kPcurves, {}, false));
         },
         BE::NotSameLoop{{FaceRef{3}, 0, 0}, {FaceRef{3}, 1, 0}}},
        {"mef across faces", two_struts,
         [&](Builder& b) { return error_of(b.mef(f0, {FaceRef{1}, 0, 0}, curve_geometry(), kPcurves, {}, false)); },
         BE::NotSameLoop{f0, {FaceRef{1}, 0, 0}}},
        {"mef on no face", [] { return Builder(1e-7); },
         [&](Builder& b) { return error_of(b.mef(f0, f0, curve_geometry(), kPcurves, {}, false)); },
         BE::NotAFace{FaceRef{0}}},
        {"mef on no loop", two_struts,
         [&](Builder& b) {
             return error_of(b.mef({FaceRef{0}, 2, 0}, {FaceRef{0}, 2, 0}, curve_geometry(), kPcurves, {}, false));
         },
         BE::NoLoop{FaceRef{0}, 2}},
        {"mef from past the end", two_struts,
         [&](Builder& b) {
             return error_of(b.mef({FaceRef{0}, 0, 5}, {FaceRef{0}, 0, 0}, curve_geometry(), kPcurves, {}, false));
         },
         BE::PastEnd{{FaceRef{0}, 0, 5}, 4}},
        {"mef from past the end is tested before to", two_struts,
         [&](Builder& b) {
             return error_of(b.mef({FaceRef{0}, 0, 6}, {FaceRef{0}, 0, 7}, curve_geometry(), kPcurves, {}, false));
         },
         BE::PastEnd{{FaceRef{0}, 0, 6}, 4}},
        {"mef to past the end", two_struts,
         [&](Builder& b) {
             return error_of(b.mef({FaceRef{0}, 0, 1}, {FaceRef{0}, 0, 5}, curve_geometry(), kPcurves, {}, false));
         },
         BE::PastEnd{{FaceRef{0}, 0, 5}, 4}},
        {"mef wrapping from j + n to j is no overrun", two_struts,
         [&](Builder& b) {
             return error_of(b.mef({FaceRef{0}, 0, 6}, {FaceRef{0}, 0, 2}, curve_geometry(), kPcurves, {}, false));
         },
         std::nullopt},
        {"mef at a use of an edge not held", broken,
         [&](Builder& b) { return error_of(b.mef(f0, f0, degenerate(), kPcurves, {}, false)); }, BE::NotAnEdge{stray}},
        {"mef degenerate between two vertices", two_struts,
         [&](Builder& b) {
             return error_of(b.mef({FaceRef{0}, 0, 2}, {FaceRef{0}, 0, 0}, degenerate(), kPcurves, {}, false));
         },
         BE::DegenerateJoin{VertexRef{2}, VertexRef{0}}},
        {"mef degenerate from a vertex to itself", two_struts,
         [&](Builder& b) {
             return error_of(b.mef({FaceRef{0}, 0, 1}, {FaceRef{0}, 0, 3}, degenerate(), kPcurves, {}, false));
         },
         std::nullopt},
        {"set_pcurve on no face", [] { return Builder(1e-7); },
         [&](Builder& b) { return error_of(b.set_pcurve(f0, Curve2Id{})); }, BE::NotAFace{FaceRef{0}}},
        {"set_pcurve on no loop", two_struts,
         [&](Builder& b) { return error_of(b.set_pcurve({FaceRef{0}, 1, 0}, Curve2Id{})); }, BE::NoLoop{FaceRef{0}, 1}},
        {"set_pcurve at junction n", two_struts,
         [&](Builder& b) { return error_of(b.set_pcurve({FaceRef{0}, 0, 4}, Curve2Id{})); },
         BE::PastEnd{{FaceRef{0}, 0, 4}, 4}},
        {"vertex_at on no face", [] { return Builder(1e-7); },
         [&](Builder& b) { return error_of(b.vertex_at(f0)); }, BE::NotAFace{FaceRef{0}}},
        {"vertex_at past the end", two_struts,
         [&](Builder& b) { return error_of(b.vertex_at({FaceRef{0}, 0, 5})); }, BE::PastEnd{{FaceRef{0}, 0, 5}, 4}},
        {"vertex_at at a use of an edge not held", broken,
         [&](Builder& b) { return error_of(b.vertex_at(f0)); }, BE::NotAnEdge{stray}},
        {"find_position on no face", [] { return Builder(1e-7); },
         [&](Builder& b) { return error_of(b.find_position(FaceRef{0}, 0, VertexRef{0})); }, BE::NotAFace{FaceRef{0}}},
        {"find_position on no loop", two_struts,
         [&](Builder& b) { return error_of(b.find_position(FaceRef{0}, 3, VertexRef{0})); }, BE::NoLoop{FaceRef{0}, 3}},
        {"find_position over a use of an edge not held", broken,
         [&](Builder& b) { return error_of(b.find_position(FaceRef{0}, 0, VertexRef{7})); }, BE::NotAnEdge{stray}},
        {"find_position of a vertex off the loop", two_struts,
         [&](Builder& b) { return error_of(b.find_position(FaceRef{0}, 0, VertexRef{7})); },
         BE::NotOnLoop{VertexRef{7}, 0, FaceRef{0}}},
        {"find_position off a loop without uses",
         [] {
             Builder b(1e-7);
             (void)b.mvfs({}, SurfaceId{}, false);
             return b;
         },
         [&](Builder& b) { return error_of(b.find_position(FaceRef{0}, 0, VertexRef{1})); },
         BE::NotOnLoop{VertexRef{1}, 0, FaceRef{0}}},
        {"find_position of a vertex at two junctions", two_struts,
         [&](Builder& b) { return error_of(b.find_position(FaceRef{0}, 0, VertexRef{1})); },
         BE::SeveralJunctions{VertexRef{1}, {1, 3}, 0, FaceRef{0}}},
        {"vertex of a ref not held", two_struts,
         [&](Builder& b) { return error_of(b.vertex(VertexRef{3})); }, BE::NotAVertex{VertexRef{3}}},
        {"edge of a ref not held", two_struts,
         [&](Builder& b) { return error_of(b.edge(EdgeRef{2})); }, BE::NotAnEdge{EdgeRef{2}}},
        {"staged_loop without uses names the next face", two_struts,
         [&](Builder& b) {
             (void)*b.mef({FaceRef{0}, 0, 1}, {FaceRef{0}, 0, 3}, curve_geometry(), kPcurves, {}, false);
             (void)*b.mef({FaceRef{0}, 0, 0}, {FaceRef{0}, 0, 0}, curve_geometry(), kPcurves, {}, false);
             return error_of(b.staged_loop({}, 4));
         },
         BE::EmptyLoop{FaceRef{3}, 4}},
        {"staged_loop looks at the first use only", two_struts,
         [&](Builder& b) { return error_of(b.staged_loop({fw(0), fw(5)}, 0)); },
         std::nullopt},
        {"staged_loop whose first use is not held", two_struts,
         [&](Builder& b) { return error_of(b.staged_loop({fw(5), fw(0)}, 0)); }, BE::NotAnEdge{EdgeRef{5}}},
    };
    for (const auto& c : cases) {
        Builder b = c.make();
        const std::size_t vertices = b.vertices().size(), edges = b.edges().size(), faces = b.faces().size();
        const std::optional<BuildError> got = c.call(b);
        EXPECT_EQ(got, c.expected) << c.name << (got ? ": " + got->message() : "");
        if (c.expected && std::string(c.name).rfind("staged_loop without", 0) != 0) {
            EXPECT_EQ(b.vertices().size(), vertices) << c.name;
            EXPECT_EQ(b.edges().size(), edges) << c.name;
            EXPECT_EQ(b.faces().size(), faces) << c.name;
        }
    }
}

TEST(Builder, MevInsertsTheStrutAndCanonicalises) {
    Builder b = two_struts();
    EXPECT_EQ(uses_of(b, FaceRef{0}), (std::vector<Use>{fw(0), fw(1), rv(1), rv(0)}));
    const StagedEdge& e1 = **b.edge(EdgeRef{1});
    EXPECT_EQ(e1.vertices, (std::array<VertexRef, 2>{VertexRef{1}, VertexRef{2}}));
    EXPECT_EQ(e1.tolerance, 1e-7);
    EXPECT_EQ(*b.vertex_at({FaceRef{0}, 0, 2}), VertexRef{2});
    EXPECT_EQ(*b.vertex_at({FaceRef{0}, 0, 4}), VertexRef{0});  // junction n is junction 0
    EXPECT_EQ(b.counts(), (Counts{3, 2, 1, 1, 1, 0}));
}

TEST(Builder, MevAtJunctionNAndZeroGiveTheSameLoop) {
    auto strut_at = [](std::uint32_t junction) {
        Builder b = two_struts();
        auto made = b.mev({FaceRef{0}, 0, junction}, curve_geometry(), kPcurves, {0, 1, 0});
        EXPECT_TRUE(made);
        return uses_of(b, FaceRef{0});
    };
    const std::vector<Use> at_end = strut_at(4), at_start = strut_at(0);
    EXPECT_EQ(at_end, at_start);
    // Rotated to the least use: e0+ ... with the new strut e2 just before it (cyclically).
    EXPECT_EQ(at_start, (std::vector<Use>{fw(0), fw(1), rv(1), rv(0), fw(2), rv(2)}));
}

TEST(Builder, MefSplitsAtTheSameJunctionOnAnEmptyLoop) {
    for (bool degenerate_edge : {false, true}) {
        Builder b(1e-7);
        (void)b.mvfs({}, SurfaceId{}, false);
        auto made = b.mef({FaceRef{0}, 0, 0}, {FaceRef{0}, 0, 0}, degenerate_edge ? degenerate() : curve_geometry(),
                          {Curve2Id{1, 0}, Curve2Id{2, 0}}, SurfaceId{3, 0}, true);
        ASSERT_TRUE(made) << made.error().message();
        EXPECT_EQ(made->second, FaceRef{1});
        EXPECT_EQ(uses_of(b, FaceRef{1}), (std::vector<Use>{fw(0, Curve2Id{1, 0})}));
        EXPECT_EQ(uses_of(b, FaceRef{0}), (std::vector<Use>{rv(0, Curve2Id{2, 0})}));
        const StagedFace& f1 = **b.face(FaceRef{1});
        EXPECT_EQ(f1.loops[0].vertex, VertexRef{0});
        EXPECT_TRUE(f1.reversed);
        EXPECT_EQ(f1.surface, (SurfaceId{3, 0}));
        EXPECT_EQ((*b.edge(EdgeRef{0}))->vertices, (std::array<VertexRef, 2>{VertexRef{0}, VertexRef{0}}));
    }
}

TEST(Builder, MefSplitsByJunctions) {
    struct Case {
        const char* name;
        std::uint32_t from, to;
        std::vector<Use> made, old;  // canonical: each rotated to its least use
        std::array<VertexRef, 2> ends;
    };
    const VertexRef v0{0}, v1{1}, v2{2};
    // two_struts: [e0+ (v0), e1+ (v1), e1- (v2), e0- (v1)]; the new edge is e2.
    const Case cases[] = {
        {"wrap n to 0: the new face takes every old use", 4, 0, {fw(0), fw(1), rv(1), rv(0), fw(2)}, {rv(2)}, {v0, v0}},
        {"0 to 0: the old face keeps every old use", 0, 0, {fw(2)}, {fw(0), fw(1), rv(1), rv(0), rv(2)}, {v0, v0}},
        {"wrap 6 to 2", 6, 2, {fw(0), fw(1), fw(2), rv(1), rv(0)}, {rv(2)}, {v2, v2}},
        {"2 to 0", 2, 0, {fw(0), fw(1), fw(2)}, {rv(0), rv(2), rv(1)}, {v2, v0}},
        {"0 to 2", 0, 2, {rv(0), fw(2), rv(1)}, {fw(0), fw(1), rv(2)}, {v0, v2}},
        {"1 to 3, one vertex at both", 1, 3, {fw(0), fw(2), rv(0)}, {fw(1), rv(1), rv(2)}, {v1, v1}},
    };
    for (const auto& c : cases) {
        Builder b = two_struts();
        auto made = b.mef({FaceRef{0}, 0, c.from}, {FaceRef{0}, 0, c.to}, curve_geometry(), kPcurves, {}, false);
        ASSERT_TRUE(made) << c.name << ": " << made.error().message();
        EXPECT_EQ(*made, std::pair(EdgeRef{2}, FaceRef{1})) << c.name;
        EXPECT_EQ(uses_of(b, FaceRef{1}), c.made) << c.name;
        EXPECT_EQ(uses_of(b, FaceRef{0}), c.old) << c.name;
        EXPECT_EQ((*b.edge(EdgeRef{2}))->vertices, c.ends) << c.name;
        EXPECT_EQ((*b.face(FaceRef{1}))->loops[0].vertex, c.ends[1]) << c.name;
    }
}

TEST(Builder, SetPcurveReplacesAndKeepsPositions) {
    Builder b = two_struts();
    auto previous = b.set_pcurve({FaceRef{0}, 0, 2}, Curve2Id{8, 0});
    ASSERT_TRUE(previous);
    EXPECT_EQ(*previous, (std::optional<Curve2Id>{Curve2Id{0, 0}}));
    EXPECT_EQ(uses_of(b, FaceRef{0})[2], rv(1, Curve2Id{8, 0}));
}

// A staged box from the Euler operators: a square, then four struts up, then four joins.
Builder euler_box(TestModel& m) {
    const SurfaceId s = m.add_surface({1});
    const CurveId c = m.add_curve({1});
    const Curve2Id p = m.add_curve2({"p"});
    const std::array<std::optional<Curve2Id>, 2> pc{p, p};
    const record::EdgeGeometry g = record::EdgeGeometry::Curve{c, testing::range(0.0, 1.0)};
    Builder b(1e-7);
    (void)b.mvfs({0, 0, 0}, s, false);
    const platform::Vec3 bottom[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int k = 1; k < 4; ++k)
        (void)*b.mev(*b.find_position(FaceRef{0}, 0, VertexRef{std::uint32_t(k - 1)}), g, pc, bottom[k]);
    (void)*b.mef(*b.find_position(FaceRef{0}, 0, VertexRef{3}), *b.find_position(FaceRef{0}, 0, VertexRef{0}), g, pc, s,
                 false);
    // f0 is the square's other side; raise a strut at each corner on it.
    for (std::uint32_t k = 0; k < 4; ++k) {
        const platform::Vec3 top{bottom[k].x, bottom[k].y, 1};
        (void)*b.mev(*b.find_position(FaceRef{0}, 0, VertexRef{k}), g, pc, top);
    }
    // Join the tops in turn; each join splits one side off the face holding both tops.
    for (std::uint32_t k = 0; k < 4; ++k) {
        const VertexRef from{4 + k}, to{4 + (k + 1) % 4};
        (void)*b.mef(*b.find_position(FaceRef{0}, 0, from), *b.find_position(FaceRef{0}, 0, to), g, pc, s, false);
    }
    return b;
}

TEST(Builder, EulerBoxFinishesAsASolid) {
    TestModel m;
    Builder b = euler_box(m);
    EXPECT_EQ(b.counts(), (Counts{8, 12, 6, 6, 1, 0}));
    for (const StagedFace& f : b.faces()) EXPECT_EQ(f.loops.at(0).uses.size(), 4u);
    auto built = std::move(b).finish(m, record::BodyKind::Solid);
    ASSERT_TRUE(built) << built.error().message();
    EXPECT_EQ(built->vertices.size(), 8u);
    EXPECT_EQ(built->edges.size(), 12u);
    EXPECT_EQ(built->faces.size(), 6u);
    ASSERT_EQ(built->shells.size(), 1u);
    const record::Body& body = **m.body(built->body.id);
    EXPECT_EQ(body.kind, record::BodyKind::Solid);
    EXPECT_EQ(body.shells, (std::vector<Shell>{Shell{built->shells[0], kF}}));
    EXPECT_EQ((*m.shell(built->shells[0]))->faces.size(), 6u);
    const EulerLine line = EulerLine::of(m, *closure(m, built->body));
    EXPECT_EQ(line.genus, 0);
    EXPECT_EQ(line.vertices, 8u);
    // Every edge is used twice, once each way.
    for (const auto& [ref, id] : built->edges) {
        const auto uses = *m.edge_uses(id);
        ASSERT_EQ(uses.size(), 2u);
        auto orientation = [&](const CoedgeRef& r) {
            return (*m.face(r.face))->loops[r.loop_index].coedges[r.coedge_index].orientation;
        };
        EXPECT_NE(orientation(uses[0]), orientation(uses[1]));
    }
}

// A staged sheet square: v0..v3, e0..e3 forward round one face, each edge used once.
Builder square(TestModel& m, bool reversed, std::uint64_t shell = 0) {
    const SurfaceId s = m.add_surface({1});
    const CurveId c = m.add_curve({1});
    const Curve2Id p = m.add_curve2({"p"});
    Builder b(1e-7);
    for (int i = 0; i < 4; ++i) b.insert_vertex({{double(i), 0, 0}, 1e-7, std::nullopt});
    for (std::uint32_t i = 0; i < 4; ++i)
        b.insert_edge({record::EdgeGeometry::Curve{c, testing::range(0, 1)}, 1e-7, std::nullopt,
                       {VertexRef{i}, VertexRef{(i + 1) % 4}}});
    b.insert_face({{StagedLoop{{fw(0, p), fw(1, p), fw(2, p), fw(3, p)}, VertexRef{0}}}, s, shell, 1e-7, {}, reversed});
    return b;
}

TEST(Builder, FinishRefusesInItsOrderAndLeavesTheModel) {
    struct Case {
        const char* name;
        std::function<Builder(TestModel&)> make;
        record::BodyKind kind;
        BuildError expected;
    };
    const Case cases[] = {
        {"wire, even empty", [](TestModel&) { return Builder(1e-7); }, record::BodyKind::Wire,
         BE::UnsupportedKind{record::BodyKind::Wire}},
        {"general", [](TestModel& m) { return square(m, false); }, record::BodyKind::General,
         BE::UnsupportedKind{record::BodyKind::General}},
        {"empty solid", [](TestModel&) { return Builder(1e-7); }, record::BodyKind::Solid, BE::NoFace{}},
        {"surface unresolved before loops",
         [](TestModel& m) {
             Builder b = square(m, false);
             b.insert_face({{StagedLoop{}}, SurfaceId{9, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::Unresolved{SurfaceId{9, 0}}},
        {"kept face unresolved",
         [](TestModel& m) {
             Builder b = square(m, false);
             b.insert_face({{}, SurfaceId{0, 0}, 0, 1e-7, FaceId{3, 0}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::Unresolved{FaceId{3, 0}}},
        {"mvfs alone: the loop has no coedges",
         [](TestModel& m) {
             Builder b(1e-7);
             (void)b.mvfs({}, m.add_surface({1}), false);
             return b;
         },
         record::BodyKind::Solid, BE::EmptyLoop{FaceRef{0}, 0}},
        {"missing pcurve: the first in face, loop and use order",
         [](TestModel& m) {
             Builder b = square(m, false);
             // A kept face goes through the same tests.
             const FaceId kept = testing::push_square(m).face;
             b.insert_face({{StagedLoop{{fw(0), fw(1, std::nullopt), fw(2, std::nullopt)}, VertexRef{0}}}, SurfaceId{0, 0},
                            0, 1e-7, kept, false});
             return b;
         },
         record::BodyKind::Sheet, BE::MissingPcurve{{FaceRef{1}, 0, 1}}},
        {"unresolved pcurve",
         [](TestModel& m) {
             Builder b = square(m, false);
             b.insert_face({{StagedLoop{{fw(0, Curve2Id{5, 0})}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::Unresolved{Curve2Id{5, 0}}},
        {"use of an edge not held",
         [](TestModel& m) {
             Builder b = square(m, false);
             b.insert_face({{StagedLoop{{fw(7)}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::NotAnEdge{EdgeRef{7}}},
        {"solid edge used once", [](TestModel& m) { return square(m, false); }, record::BodyKind::Solid,
         BE::UseCount{EdgeRef{0}, 1}},
        {"edge used by no loop",
         [](TestModel& m) {
             Builder b = square(m, false);
             b.insert_edge({curve_geometry(), 1e-7, {}, {VertexRef{0}, VertexRef{1}}});
             return b;
         },
         record::BodyKind::Sheet, BE::UseCount{EdgeRef{4}, 0}},
        {"same direction twice, sheet",
         [](TestModel& m) {
             Builder b = square(m, false);
             b.insert_face({{StagedLoop{{fw(0), fw(1), fw(2), fw(3)}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::SameDirection{EdgeRef{0}}},
        {"degenerate edge used twice",
         [](TestModel& m) {
             Builder b = square(m, false);
             const EdgeRef d = b.insert_edge({degenerate(), 1e-7, {}, {VertexRef{0}, VertexRef{0}}});
             b.insert_face({{StagedLoop{{fw(d.index), rv(d.index)}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::UseCount{EdgeRef{4}, 2}},
        {"edge curve unresolved",
         [](TestModel& m) {
             Builder b = square(m, false);
             const EdgeRef e = b.insert_edge({curve_geometry(6), 1e-7, {}, {VertexRef{0}, VertexRef{0}}});
             b.insert_face({{StagedLoop{{fw(e.index)}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::Unresolved{CurveId{6, 0}}},
        {"kept edge unresolved",
         [](TestModel& m) {
             Builder b = square(m, false);
             const EdgeRef e = b.insert_edge({curve_geometry(0), 1e-7, EdgeId{0, 3}, {VertexRef{0}, VertexRef{0}}});
             b.insert_face({{StagedLoop{{fw(e.index)}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::Unresolved{EdgeId{0, 3}}},
        {"edge end not held",
         [](TestModel& m) {
             Builder b = square(m, false);
             const EdgeRef e = b.insert_edge({curve_geometry(0), 1e-7, {}, {VertexRef{0}, VertexRef{8}}});
             b.insert_face({{StagedLoop{{fw(e.index)}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::NotAVertex{VertexRef{8}}},
        {"kept vertex unresolved",
         [](TestModel& m) {
             Builder b = square(m, false);
             b.insert_vertex({{}, 1e-7, VertexId{2, 2}});
             return b;
         },
         record::BodyKind::Sheet, BE::Unresolved{VertexId{2, 2}}},
    };
    for (const auto& c : cases) {
        TestModel m;
        Builder b = c.make(m);
        const Lengths before = m.lengths();
        auto got = std::move(b).finish(m, c.kind);
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), c.expected) << c.name << ": " << got.error().message();
        EXPECT_EQ(m.lengths(), before) << c.name;
    }
}

TEST(Builder, FinishStoresReversedFacesTurnedRound) {
    for (bool reversed : {false, true}) {
        TestModel m;
        auto built = std::move(square(m, reversed)).finish(m, record::BodyKind::Sheet);
        ASSERT_TRUE(built) << built.error().message();
        const FaceId f = built->faces.at(FaceRef{0});
        const auto& coedges = (*m.face(f))->loops.at(0).coedges;
        ASSERT_EQ(coedges.size(), 4u);
        const EdgeId e0 = built->edges.at(EdgeRef{0}), e3 = built->edges.at(EdgeRef{3});
        if (reversed) {
            EXPECT_EQ(coedges[0].edge, e3);
            EXPECT_EQ(coedges[3].edge, e0);
            for (const auto& c : coedges) EXPECT_EQ(c.orientation, kR);
        } else {
            EXPECT_EQ(coedges[0].edge, e0);
            for (const auto& c : coedges) EXPECT_EQ(c.orientation, kF);
        }
        EXPECT_EQ((*m.shell(built->shells[0]))->faces,
                  (std::vector<Face>{Face{f, reversed ? kR : kF}}));
        const record::Edge& edge = **m.edge(e0);
        EXPECT_EQ(edge.start, built->vertices.at(VertexRef{0}));
        EXPECT_EQ(edge.end, built->vertices.at(VertexRef{1}));
    }
}

TEST(Builder, ShellsFollowAscendingShellNumbers) {
    TestModel m;
    Builder b = square(m, false, 5);
    // A second face in shell 2 over the same edges the other way round makes a closed pair of
    // faces; its shell comes first.
    const Curve2Id p{0, 0};
    b.insert_face({{StagedLoop{{rv(3, p), rv(2, p), rv(1, p), rv(0, p)}, VertexRef{0}}}, SurfaceId{0, 0}, 2, 1e-7, {}, false});
    auto built = std::move(b).finish(m, record::BodyKind::Solid);
    ASSERT_TRUE(built) << built.error().message();
    ASSERT_EQ(built->shells.size(), 2u);
    EXPECT_EQ((*m.shell(built->shells[0]))->faces, (std::vector<Face>{Face{built->faces.at(FaceRef{1}), kF}}));
    EXPECT_EQ((*m.shell(built->shells[1]))->faces, (std::vector<Face>{Face{built->faces.at(FaceRef{0}), kF}}));
    const record::Body& body = **m.body(built->body.id);
    EXPECT_EQ(body.shells[0].id, built->shells[0]);
    EXPECT_EQ(body.shells[1].id, built->shells[1]);
}

TEST(Builder, KeptEntitiesAreStagedOnceAndNotWrittenAgain) {
    TestModel m;
    const testing::Square sq = testing::push_square(m);
    Builder b(1e-7);
    Assembled a;
    const VertexRef v = *b.keep_vertex(m, a, sq.v[1], true);
    EXPECT_EQ(error_of(b.keep_vertex(m, a, sq.v[1], true)), BuildError(BE::KeptTwice{EntityId(sq.v[1])}));
    EXPECT_EQ(*b.keep_vertex(m, a, sq.v[1], false), v);
    const EdgeRef e0 = *b.keep_edge(m, a, sq.e[0], true);
    const EdgeRef e1 = *b.keep_edge(m, a, sq.e[1], true);
    EXPECT_EQ(b.vertices().size(), 3u);  // v1 shared by both edges and the first keep
    EXPECT_EQ((*b.edge(e0))->vertices[1], v);
    EXPECT_EQ((*b.edge(e1))->vertices[0], v);
    EXPECT_EQ((*b.edge(e1))->kept, sq.e[1]);
    EXPECT_EQ(error_of(b.keep_edge(m, a, sq.e[1], true)), BuildError(BE::KeptTwice{EntityId(sq.e[1])}));
    EXPECT_EQ(error_of(b.keep_vertex(m, a, VertexId{40, 0}, false)), BuildError(BE::Unresolved{VertexId{40, 0}}));
    EXPECT_EQ(error_of(b.keep_edge(m, a, EdgeId{40, 0}, false)), BuildError(BE::Unresolved{EdgeId{40, 0}}));

    // An edge whose end vertex is gone leaves its start vertex staged.
    const EdgeId dangling = m.push_edge(testing::line_edge(sq.c[0], sq.v[3], VertexId{77, 0}));
    const std::size_t staged = b.vertices().size();
    EXPECT_EQ(error_of(b.keep_edge(m, a, dangling, false)), BuildError(BE::Unresolved{VertexId{77, 0}}));
    EXPECT_EQ(b.vertices().size(), staged + 1);
    EXPECT_TRUE(a.kept_vertices.contains(sq.v[3]));
}

}  // namespace
}  // namespace norve::topo
