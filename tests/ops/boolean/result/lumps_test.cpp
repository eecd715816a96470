// tests/ops/boolean/result/lumps_test.cpp
#include "ops/boolean/result/shells/lumps.h"
#include "ops/boolean/result/shells/shells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ops/kept_fixture.h"
#include "support/ops/query_fixture.h"
#include "support/ops/result_build.h"
#include "topo/walk.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ResultBuild;

using platform::Vec3;

topo::Shell shell(std::uint32_t i) { return {topo::ShellId{i, 0}, topo::Orientation::Forward}; }

TEST(LumpPositions, VisitEachLumpsOuterShellThenItsVoidsAndRefuseAShellNoLumpHolds) {
    struct Case {
        const char* name;
        std::vector<check::Lump> lumps;
        std::vector<topo::ShellId> shells;  // position i was built as shells[i]
        std::vector<std::size_t> want;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"one shell", {{shell(5), {}}}, {shell(5).id}, {0}, ""},
        {"lumps in the finder's order", {{shell(2), {}}, {shell(1), {}}}, {shell(1).id, shell(2).id}, {1, 0}, ""},
        {"a void after its outer shell", {{shell(3), {shell(7)}}}, {shell(7).id, shell(3).id}, {1, 0}, ""},
        {"voids in the lump's order",
         {{shell(1), {shell(4), shell(2)}}, {shell(3), {}}},
         {shell(1).id, shell(2).id, shell(3).id, shell(4).id},
         {0, 3, 1, 2},
         ""},
        {"an unknown shell and a repeat are passed over", {{shell(9), {}}, {shell(1), {shell(1)}}}, {shell(1).id}, {0}, ""},
        {"a shell in no lump", {{shell(1), {}}}, {shell(1).id, shell(2).id}, {},
         "kernel bug: the result's shells are not lumps: shell 1 lies in no lump"},
        {"no lump at all", {}, {shell(1).id}, {}, "kernel bug: the result's shells are not lumps: shell 0 lies in no lump"},
    };
    for (const Case& c : cases) {
        const auto got = lump_positions(c.lumps, c.shells);
        if (c.error.empty()) {
            ASSERT_TRUE(got) << c.name << ": " << got.error().message();
            EXPECT_EQ(*got, c.want) << c.name;
        } else {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error().message(), c.error) << c.name;
        }
    }
}

// Boxes whose faces a trial assembly reuses, each shell listing one box's faces as its shell
// uses them, or turned round for a void.
struct Boxes {
    topo::Model model;

    topo::Body box(Vec3 min, Vec3 max) { return ops::testing::made_box(model, min, max).body; }
    std::vector<topo::FaceSpec> shell_of(topo::Body body, bool turned) const {
        std::vector<topo::FaceSpec> out;
        const std::vector<topo::Face> faces = topo::faces(model, body).value();
        for (const topo::Face& f : faces)
            out.push_back(topo::FaceSpec::Kept{f.id, turned ? topo::reversed(f.orientation) : f.orientation});
        return out;
    }
    double tolerance() const { return model.precision().default_tolerance; }
};

TEST(TrialLumpOrder, PutsTheOuterShellBeforeTheCavityWhateverTheirGivenOrderAndLeavesTheModel) {
    Boxes b;
    const topo::Body outer = b.box({0, 0, 0}, {4, 4, 4});
    const topo::Body inner = b.box({1, 1, 1}, {2, 2, 2});
    const topo::Lengths before = b.model.lengths();
    const topo::Assembly cavity_first{{}, {}, {b.shell_of(inner, true), b.shell_of(outer, false)}};
    const auto order = trial_lump_order(b.model, cavity_first, b.tolerance());
    ASSERT_TRUE(order) << order.error().message();
    EXPECT_EQ(*order, (std::vector<std::size_t>{1, 0}));
    const topo::Assembly outer_first{{}, {}, {b.shell_of(outer, false), b.shell_of(inner, true)}};
    EXPECT_EQ(trial_lump_order(b.model, outer_first, b.tolerance()).value(), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(b.model.lengths(), before) << "the trial build stays on the copy";
}

TEST(TrialLumpOrder, GivesTwoDisjointShellsAsTwoLumps) {
    Boxes b;
    const topo::Body first = b.box({0, 0, 0}, {1, 1, 1});
    const topo::Body second = b.box({3, 0, 0}, {4, 1, 1});
    const auto order = trial_lump_order(b.model, {{}, {}, {b.shell_of(second, false), b.shell_of(first, false)}},
                                        b.tolerance());
    ASSERT_TRUE(order) << order.error().message();
    EXPECT_EQ(*order, (std::vector<std::size_t>{0, 1})) << "outer shells come in shell-list order";
}

TEST(TrialLumpOrder, RefusalsAreKernelBugsAndLeaveTheModel) {
    Boxes b;
    const topo::Body first = b.box({0, 0, 0}, {2, 2, 2});
    const topo::Body second = b.box({1, 1, 1}, {3, 3, 3});
    const topo::Lengths before = b.model.lengths();
    const auto overlapping =
        trial_lump_order(b.model, {{}, {}, {b.shell_of(first, false), b.shell_of(second, false)}}, b.tolerance());
    ASSERT_FALSE(overlapping);
    EXPECT_TRUE(overlapping.error().message().starts_with("kernel bug: the result's shells are not lumps: "))
        << overlapping.error().message();
    std::vector<topo::FaceSpec> open = b.shell_of(first, false);
    open.pop_back();
    const auto refused = trial_lump_order(b.model, {{}, {}, {open, b.shell_of(second, false)}}, b.tolerance());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message().starts_with("kernel bug: the builder refused: "))
        << refused.error().message();
    EXPECT_EQ(b.model.lengths(), before);
}

TEST(BuildBody, WritesTheSolidAndMapsEveryStagedRef) {
    Boxes b;
    const topo::Body box = b.box({0, 0, 0}, {1, 1, 1});
    const auto made = build_body(b.model, {{}, {}, {b.shell_of(box, false)}}, b.tolerance());
    ASSERT_TRUE(made) << made.error().message();
    ASSERT_EQ(made->slots.faces.size(), 1u);
    EXPECT_EQ(made->slots.faces[0].size(), 6u);
    EXPECT_EQ(made->built.faces.size(), 6u);
    EXPECT_EQ(made->built.shells.size(), 1u);
    EXPECT_EQ((*b.model.body(made->built.body.id))->kind, topo::record::BodyKind::Solid);
}

// The build of a cut of box [1, 2]³ from box [0, 4]³ with every face kept whole (the tool's
// turned over), over the inputs the assembly is also given directly.
struct CavityCut {
    topo::Model model;
    ops::testing::PieceInputs in = ops::testing::cavity_cut(model);
    ResultBuild build = ops::testing::result_build(model, in.paving, Selection::Cut);

    CavityCut() {
        for (const auto& lists : in.operands) build.operands.bodies.push_back(lists.body);
        build.operands.vertices = in.vertices;
        build.operands.edges = in.edges;
        build.realised.sub_edges = in.pieces;
        build.selected.kept = in.kept;
        build.selected.outside.assign(2, false);
    }
};

TEST(ResultAssembly, DescribesTheKeptPiecesWithEveryToolOfACutMadeNew) {
    CavityCut c;
    const auto described = assembly(c.build.setup, c.build.realised, c.build.selected, c.in.shells);
    ASSERT_TRUE(described) << described.error().message();
    const assemble::PieceAssembly direct = c.in.run(c.model).value();
    EXPECT_EQ(described->assembly.vertices, direct.assembly.vertices);
    EXPECT_EQ(described->assembly.edges, direct.assembly.edges);
    EXPECT_EQ(described->assembly.shells, direct.assembly.shells);
    EXPECT_EQ(described->vertex_refs, direct.vertex_refs);
    EXPECT_EQ(described->edge_refs, direct.edge_refs);
    EXPECT_EQ(described->kept_vertices.size(), 8u) << "the target's corners are kept, the tool's made new";
    EXPECT_EQ(described->kept_edges.size(), 12u);
    c.build.setup.selection = Selection::Fuse;
    EXPECT_EQ(assembly(c.build.setup, c.build.realised, c.build.selected, c.in.shells).value().kept_vertices.size(), 16u)
        << "no tool outside a cut";
}

TEST(LumpOrder, ListsTheOuterShellFirstAndTheCavityAfterWhateverTheGroupingsOrder) {
    CavityCut c;
    math::Meter meter;
    const topo::Lengths before = c.model.lengths();
    const std::vector<ShellPieces> grouped = {c.in.shells[1], c.in.shells[0]};
    const auto ordered = lump_order(c.build.setup, c.build.realised, c.build.selected, grouped, meter);
    ASSERT_TRUE(ordered) << ordered.error().message();
    EXPECT_EQ(*ordered, (std::vector<ShellPieces>{c.in.shells[0], c.in.shells[1]}));
    EXPECT_EQ(lump_order(c.build.setup, c.build.realised, c.build.selected, c.in.shells, meter).value(), c.in.shells);
    EXPECT_EQ(c.model.lengths(), before);
}

TEST(LumpOrder, AShellTheBuilderRefusesFailsTheOrderingAndLeavesTheModel) {
    CavityCut c;
    math::Meter meter;
    const topo::Lengths before = c.model.lengths();
    std::vector<ShellPieces> open = c.in.shells;
    open[1].pop_back();
    const auto ordered = lump_order(c.build.setup, c.build.realised, c.build.selected, open, meter);
    ASSERT_FALSE(ordered);
    EXPECT_TRUE(ordered.error().message().starts_with("kernel bug: the builder refused: ")) << ordered.error().message();
    EXPECT_EQ(c.model.lengths(), before);
}

// Each ask of the poll `asked` counts; the one numbered `stop_at` says stop.
struct Asks {
    std::uint64_t asked = 0, stop_at = 0;
    bool operator()() { return ++asked == stop_at; }
};

// Runs `call` once with a poll that never stops, checking that it asks `want` times and charges
// no step; then once stopping at each ask, checking that it ends as that interruption, asks no
// more and leaves the model as it was.
template <class Call>
void expect_stops_at_each_ask(topo::Model& model, std::uint64_t want, const Call& call) {
    const topo::Lengths before = model.lengths();
    Asks counting;
    math::Meter never(std::nullopt, math::Poll(counting));
    const auto done = call(never);
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(never.count(), 0u);
    EXPECT_EQ(counting.asked, want);
    for (std::uint64_t k = 1; k <= want; ++k) {
        Asks stopping{0, k};
        math::Meter meter(std::nullopt, math::Poll(stopping));
        const auto stopped = call(meter);
        ASSERT_FALSE(stopped) << "stopped at ask " << k;
        EXPECT_EQ(stopped.error().message(), "interrupted by the caller's poll after 0 steps") << "stopped at ask " << k;
        EXPECT_EQ(stopping.asked, k) << "asked again after the stop at ask " << k;
        EXPECT_EQ(model.lengths(), before) << "stopped at ask " << k;
    }
}

// The asks of the assembly of the cavity cut: two as it gathers the used edges (fewer than 256
// pieces and 4,096 edges), one per operand as it files their vertices and one as it describes
// their edges, and one per shell.
std::uint64_t assembly_asks(const CavityCut& c) { return 2 + 2 * c.build.setup.operands.vertices.size() + c.in.shells.size(); }

// Thousands of operands give tens of thousands of pieces, vertices and edges: the assembly asks
// the poll (uncharged) through each of its passes, and describes the same pieces whether asked
// or not.
TEST(ResultAssembly, AsksThePollAsItGathersFilesAndDescribes) {
    CavityCut c;
    ASSERT_EQ(c.build.setup.operands.vertices.size(), 2u);
    ASSERT_EQ(c.in.shells.size(), 2u);
    expect_stops_at_each_ask(c.model, assembly_asks(c), [&c](math::Meter& meter) {
        return assembly(c.build.setup, c.build.realised, c.build.selected, c.in.shells, &meter);
    });
    Asks never;
    math::Meter meter(std::nullopt, math::Poll(never));
    const auto asked = assembly(c.build.setup, c.build.realised, c.build.selected, c.in.shells, &meter).value();
    const auto plain = assembly(c.build.setup, c.build.realised, c.build.selected, c.in.shells).value();
    EXPECT_EQ(asked.assembly.vertices, plain.assembly.vertices);
    EXPECT_EQ(asked.assembly.edges, plain.assembly.edges);
    EXPECT_EQ(asked.assembly.shells, plain.assembly.shells);
    EXPECT_EQ(asked.vertex_refs, plain.vertex_refs);
    EXPECT_EQ(asked.kept_vertices, plain.kept_vertices);
    EXPECT_EQ(asked.kept_edges, plain.kept_edges);
}

// Grouping the pieces of thousands of operands into shells takes a while: each of its passes (the
// grouping, the count of each edge piece's uses, the vertices of each shell, the corners at each
// vertex and their fans) asks the poll (uncharged) at every 1,024th piece or vertex, here once
// each, and groups the same whether asked or not.
TEST(ResultShells, AskThePollThroughEachPassOverThePieces) {
    CavityCut c;
    ASSERT_LT(c.build.selected.kept.size(), 1024u);
    expect_stops_at_each_ask(c.model, 5, [&c](math::Meter& meter) {
        return shells(c.build.setup, c.build.realised, c.build.selected, &meter);
    });
    Asks never;
    math::Meter meter(std::nullopt, math::Poll(never));
    EXPECT_EQ(shells(c.build.setup, c.build.realised, c.build.selected, &meter).value(),
              shells(c.build.setup, c.build.realised, c.build.selected).value());
}

// The ordering asks the poll (uncharged) through the assembly; before the copy of the model and
// before the trial build; through the build's staging and checks, between them and its writing,
// through its checks and writing, and after it; then, in the lumps, through the closure of the
// trial body (its walk, its faces, its edges), once the trial body's faces are gathered, before
// each shell's volume, before each face's domain and each loop it chords, and, as the nesting
// takes every two shells, through the contact test's box search and before each shell's row of
// it, once the shells' points are found, and before each shell's row of the classification. A
// stop at any ask ends the call as that interruption, asking no more, with the model as it was.
TEST(LumpOrder, AsksThePollBeforeEachShellsRowOfTheNesting) {
    CavityCut c;
    const std::uint64_t shells = c.in.shells.size();
    std::uint64_t faces = 0, loops = 0;
    for (const ShellPieces& shell : c.in.shells)
        for (const std::size_t piece : shell) {
            ++faces;
            loops += c.build.selected.kept[piece].loops.size();
        }
    ASSERT_EQ(faces, 12u);
    ASSERT_EQ(loops, 12u);
    // The contact test asks once more as it starts and twice in its box search (after each of its
    // orderings; fewer than 4,096 boxes and nodes ask nothing more).
    const std::uint64_t lumps = 3 + 1 + shells + faces + loops + (1 + 2 + shells) + 1 + shells;
    // The staging asks before the vertices, the edges, the first face, each of the four checks and
    // the first shell; the writing before the first vertex, edge and face it checks and writes.
    const std::uint64_t build = 8 + 6;
    expect_stops_at_each_ask(c.model, assembly_asks(c) + 4 + build + lumps, [&c](math::Meter& meter) {
        return lump_order(c.build.setup, c.build.realised, c.build.selected, c.in.shells, meter);
    });
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
