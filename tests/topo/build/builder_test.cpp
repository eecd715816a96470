/*
 * Exercises the staging side of the builder: the Euler operators mvfs, mev and mef, the lookups
 * that turn a vertex into a position, and the direct inserts. Bodies start from mvfs, grow by
 * struts and are split into faces by joins, and the tests compare the resulting loops use by use.
 * A position names a junction, the point before a use, so on a loop of n uses junction n is
 * junction 0 again. Loops are kept rotated to their least use, so a position found before an
 * operator may be out of date after it. No model takes part here, so ids are plain values that
 * nothing resolves.
 */
#include "topo/build/builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "support/topo/builder_fixture.h"
#include "support/topo/model_fixture.h"
#include "support/topo/print_build_error.h"

namespace norve::topo {

namespace NORVE_TEST_NAMESPACE {

using testing::curve_geometry;
using testing::degenerate;
using testing::error_of;
using testing::fw;
using testing::rv;
using testing::TestModel;
using BE = BuildError;
constexpr Orientation kF = Orientation::Forward;
constexpr Orientation kR = Orientation::Reversed;

// The same pcurve that fw and rv give when none is named, so expected loops can be written as
// fw(0), rv(1) and so on.
const std::array<std::optional<Curve2Id>, 2> kPcurves{Curve2Id{0, 0}, Curve2Id{0, 0}};

// Returns a copy, so the result can outlive the builder it came from. The face and the loop have
// to exist.
std::vector<Use> uses_of(const Builder& b, FaceRef f, std::uint32_t loop = 0) {
    return (*b.face(f))->loops.at(loop).uses;
}

// mvfs at the origin, then struts from v0 to v1 and v1 to v2: f0's loop is
// [e0+, e1+, e1-, e0-], starting at v0, v1, v2, v1.
Builder two_struts() {
    // The second strut can look up v1 because v1 is then the tip of e0 and at one junction. Once
    // e1 is in, v1 is at junctions 1 and 3 and the same lookup is refused, which a row below
    // relies on.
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
    // The loop has no uses yet, so the position comes from the vertex stored with the loop itself.
    EXPECT_EQ(*b.find_position(FaceRef{0}, 0, VertexRef{0}), (Position{FaceRef{0}, 0, 0}));
    const StagedFace& f = **b.face(FaceRef{0});
    EXPECT_TRUE(f.reversed);
    EXPECT_EQ(f.surface, (SurfaceId{4, 0}));
    EXPECT_EQ(f.loops.size(), 1u);
    EXPECT_EQ((*b.vertex(VertexRef{0}))->point.z, 3.0);
    EXPECT_EQ(error_of(b.mvfs({0, 0, 0}, SurfaceId{0, 0}, false)), BuildError(BE::NotEmpty{}));

    // A single vertex or a single edge is enough to make the builder count as not empty; there
    // need not be a face.
    Builder only_vertex(1e-7);
    only_vertex.insert_vertex({{0, 0, 0}, 1e-7, std::nullopt});
    EXPECT_EQ(error_of(only_vertex.mvfs({0, 0, 0}, SurfaceId{0, 0}, false)), BuildError(BE::NotEmpty{}));
    Builder only_edge(1e-7);
    // The edge names v0 although this builder has no vertices: insert_edge does not test its ends.
    only_edge.insert_edge({curve_geometry(), 1e-7, std::nullopt, {VertexRef{0}, VertexRef{0}}});
    EXPECT_EQ(error_of(only_edge.mvfs({0, 0, 0}, SurfaceId{0, 0}, false)), BuildError(BE::NotEmpty{}));
}

TEST(Builder, CountsAfterMvfsCloseTheSum) {
    Builder b(1e-7);
    (void)b.mvfs({0, 0, 0}, SurfaceId{0, 0}, false);
    // One vertex, no edges and one each of face, loop and shell: 1 - 0 + 1 - 0 - 2 = 0.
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
        // insert_face takes the loop as it is, so the unknown edge is noticed when an operator or
        // a lookup has to find the vertex where that use starts.
        Builder b(1e-7);
        b.insert_vertex({{0, 0, 0}, 1e-7, std::nullopt});
        b.insert_face({{StagedLoop{{Use{std::nullopt, stray, kF}}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
        return b;
    };
    // An empty expected value means the call has to succeed. Those rows mark the edge of a rule,
    // next to the rows that break it.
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
             // Three things are wrong: the loops differ, f3 does not exist and the edge is
             // degenerate. Comparing the two positions needs no lookup and comes first.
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
             // Both positions name loop 2, so they pass the same-loop test and the missing loop is
             // what is reported.
             return error_of(b.mef({FaceRef{0}, 2, 0}, {FaceRef{0}, 2, 0}, curve_geometry(), kPcurves, {}, false));
         },
         BE::NoLoop{FaceRef{0}, 2}},
        {"mef from past the end", two_struts,
         [&](Builder& b) {
             // The loop has 4 uses, and 5 is neither a junction of it nor the wrapped form of 0,
             // which would be 4.
             return error_of(b.mef({FaceRef{0}, 0, 5}, {FaceRef{0}, 0, 0}, curve_geometry(), kPcurves, {}, false));
         },
         BE::PastEnd{{FaceRef{0}, 0, 5}, 4}},
        {"mef from past the end is tested before to", two_struts,
         [&](Builder& b) {
             // Both junctions are past the end; the one reported is from.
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
             // 6 is 2 plus the 4 uses of the loop, so it means junction 2 reached after one full
             // turn. The split then hands the whole old loop to the new face.
             return error_of(b.mef({FaceRef{0}, 0, 6}, {FaceRef{0}, 0, 2}, curve_geometry(), kPcurves, {}, false));
         },
         std::nullopt},
        {"mef at a use of an edge not held", broken,
         [&](Builder& b) { return error_of(b.mef(f0, f0, degenerate(), kPcurves, {}, false)); }, BE::NotAnEdge{stray}},
        {"mef degenerate between two vertices", two_struts,
         [&](Builder& b) {
             // Junction 2 is at v2 and junction 0 at v0, so the join would need a curve.
             return error_of(b.mef({FaceRef{0}, 0, 2}, {FaceRef{0}, 0, 0}, degenerate(), kPcurves, {}, false));
         },
         BE::DegenerateJoin{VertexRef{2}, VertexRef{0}}},
        {"mef degenerate from a vertex to itself", two_struts,
         [&](Builder& b) {
             // Junctions 1 and 3 differ but both are at v1, and the rule for a degenerate edge is
             // about the vertex, not the junction.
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
             // The loop's one vertex is v0, so asking for v1 finds nothing, even without uses to
             // search.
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
             // The two joins before this add f1 and f2 to f0, so the face about to be made is f3.
             // The error names that face and the loop index passed in, although neither exists
             // yet.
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
        // Taken before the call, to show below that a refused operator adds nothing.
        const std::size_t vertices = b.vertices().size(), edges = b.edges().size(), faces = b.faces().size();
        const std::optional<BuildError> got = c.call(b);
        EXPECT_EQ(got, c.expected) << c.name << (got ? ": " + got->message() : "");
        // rfind with position 0 is a test for a prefix. It leaves out the row whose call makes two
        // successful joins before the refusal, so its counts do change. Rows that expect success
        // are left out too, since they may add entities.
        if (c.expected && std::string(c.name).rfind("staged_loop without", 0) != 0) {
            EXPECT_EQ(b.vertices().size(), vertices) << c.name;
            EXPECT_EQ(b.edges().size(), edges) << c.name;
            EXPECT_EQ(b.faces().size(), faces) << c.name;
        }
    }
}

TEST(Builder, MevInsertsTheStrutAndCanonicalises) {
    Builder b = two_struts();
    // The second strut goes in at junction 1 as e1+ e1-, out and back, between e0+ and e0-. A
    // strut thus adds one edge but two uses, and the loop stays closed.
    EXPECT_EQ(uses_of(b, FaceRef{0}), (std::vector<Use>{fw(0), fw(1), rv(1), rv(0)}));
    const StagedEdge& e1 = **b.edge(EdgeRef{1});
    EXPECT_EQ(e1.vertices, (std::array<VertexRef, 2>{VertexRef{1}, VertexRef{2}}));
    EXPECT_EQ(e1.tolerance, 1e-7);
    // Junction 2 is where use 2 starts. That use is e1-, which runs back from v2 to v1.
    EXPECT_EQ(*b.vertex_at({FaceRef{0}, 0, 2}), VertexRef{2});
    EXPECT_EQ(*b.vertex_at({FaceRef{0}, 0, 4}), VertexRef{0});  // junction n is junction 0
    // A strut adds one vertex and one edge, so the sum stays closed: 3 - 2 + 1 - 0 - 2 = 0.
    EXPECT_EQ(b.counts(), (Counts{3, 2, 1, 1, 1, 0}));
}

TEST(Builder, MevAtJunctionNAndZeroGiveTheSameLoop) {
    auto strut_at = [](std::uint32_t junction) {
        Builder b = two_struts();
        // At junction 4 the strut goes after e0-, at junction 0 before e0+. On a ring these are
        // the same place, and rotating to the least use makes the stored lists equal too.
        auto made = b.mev({FaceRef{0}, 0, junction}, curve_geometry(), kPcurves, {0, 1, 0});
        EXPECT_TRUE(made);
        return uses_of(b, FaceRef{0});
    };
    const std::vector<Use> at_end = strut_at(4), at_start = strut_at(0);
    EXPECT_EQ(at_end, at_start);
    // Rotated to the least use: e0+ ... with the new strut e2 just before it (cyclically).
    EXPECT_EQ(at_start, (std::vector<Use>{fw(0), fw(1), rv(1), rv(0), fw(2), rv(2)}));
}

// With no uses to share out, the split leaves one use of the new edge on either side. This is the
// smallest join, and a closed curve and a degenerate edge have to give the same loops.
TEST(Builder, MefSplitsAtTheSameJunctionOnAnEmptyLoop) {
    for (bool degenerate_edge : {false, true}) {
        Builder b(1e-7);
        (void)b.mvfs({}, SurfaceId{}, false);
        // The two pcurves differ so that the checks can tell them apart: the first goes to the
        // forward use on the new face, the second to the reversed use left on the old one. The
        // surface and the reversed flag are for the new face.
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
        // Both junctions are at v0, so the edge starts and ends there.
        EXPECT_EQ((*b.edge(EdgeRef{0}))->vertices, (std::array<VertexRef, 2>{VertexRef{0}, VertexRef{0}}));
    }
}

// The new face takes the uses from to round to from, closed by the new edge forward; the old face
// keeps the uses from from to to, closed by the same edge reversed. For 2 to 0 the new face gets
// e0+ e1+ e2+, and the old one e1- e0- e2-, which is stored rotated as e0- e2- e1-. Uses sort by
// edge first, then forward before reversed.
TEST(Builder, MefSplitsByJunctions) {
    struct Case {
        const char* name;
        std::uint32_t from, to;
        std::vector<Use> made, old;  // canonical: each rotated to its least use
        std::array<VertexRef, 2> ends;
    };
    // 4 to 0 and 0 to 0 name the same vertex but split differently: the first is a full turn and
    // gives the new face the four old uses, the second is no turn and gives it none. So a junction
    // must not be reduced modulo n before the split.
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
        // The new loop's vertex is the one at to, wherever the rotation starts the list. For 0 to
        // 2 the list begins with e0-, which starts at v1, while the stored vertex is v2.
        EXPECT_EQ((*b.face(FaceRef{1}))->loops[0].vertex, c.ends[1]) << c.name;
    }
}

// Replacing a pcurve hands back the old one and leaves the loop's order alone, so positions found
// earlier still hold. Here use 2, e1-, changes its pcurve and is still use 2.
TEST(Builder, SetPcurveReplacesAndKeepsPositions) {
    Builder b = two_struts();
    auto previous = b.set_pcurve({FaceRef{0}, 0, 2}, Curve2Id{8, 0});
    ASSERT_TRUE(previous);
    EXPECT_EQ(*previous, (std::optional<Curve2Id>{Curve2Id{0, 0}}));
    EXPECT_EQ(uses_of(b, FaceRef{0})[2], rv(1, Curve2Id{8, 0}));
}

}  // namespace
}  // namespace norve::topo
