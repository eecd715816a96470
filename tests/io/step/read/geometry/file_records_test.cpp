// tests/io/step/read/geometry/file_records_test.cpp
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "io/step/read/geometry/geometry.h"
#include "support/io/step_geometry.h"
#include "support/io/step_solids.h"

namespace norve::io::step::reader::geometry {
namespace NORVE_TEST_NAMESPACE {

using testing::box_text;
using testing::GeometryFile;
using topology::Bound;
using topology::FileSolid;
using topology::Step;

// Folds the outcome of `records` into one string, so a refusal test compares plain text. A solid
// that is gathered without error yields "ok", which then shows up in the failure output as a
// readable mismatch against the expected message.
std::string records_text(const GeometryFile& f, std::uint64_t solid) {
    const auto r = f.geometry.records(solid);
    return r ? "ok" : r.error().message();
}

// One face with a two-edge loop on the world plane, entity by entity (after `kWorld`), so that
// a case can replace or add entities: #23 the solid, #22 its shell, #21 the face, #20 its bound,
// #19 the loop, #17 and #18 its oriented edges over the EDGE_CURVE #16 from #12 to #13.
std::string face_text(const std::map<int, std::string>& changes) {
    // The defaults refer to #1, #3 and #4 without defining them, so this text can't stand alone:
    // those entities have to come from `kWorld`. Ids from 10 up belong to the face, and the cases
    // below add theirs from #24 on.
    std::map<int, std::string> entities = {
        {10, "PLANE('',#4)"},
        {11, "CARTESIAN_POINT('',(1.,0.,0.))"},
        {12, "VERTEX_POINT('',#1)"},
        {13, "VERTEX_POINT('',#11)"},
        {14, "VECTOR('',#3,1.)"},
        {15, "LINE('',#1,#14)"},
        {16, "EDGE_CURVE('',#12,#13,#15,.T.)"},
        {17, "ORIENTED_EDGE('',*,*,#16,.T.)"},
        {18, "ORIENTED_EDGE('',*,*,#16,.F.)"},
        {19, "EDGE_LOOP('',(#17,#18))"},
        {20, "FACE_OUTER_BOUND('',#19,.T.)"},
        {21, "ADVANCED_FACE('',(#20),#10,.T.)"},
        {22, "CLOSED_SHELL('',(#21))"},
        {23, "MANIFOLD_SOLID_BREP('',#22)"},
    };
    // A change wins over the default with the same id, a new id is added, and an empty text
    // removes the entity, leaving whatever still refers to it dangling.
    for (const auto& [id, text] : changes) {
        if (text.empty()) entities.erase(id);
        else entities[id] = text;
    }
    std::string out;
    // The map is ordered, so entities come out by ascending id however the changes were listed,
    // each in the form `#10=PLANE('',#4);`.
    for (const auto& [id, text] : entities) out += "#" + std::to_string(id) + "=" + text + ";";
    return out;
}

TEST(StepFileRecords, GathersABoxWithEveryVertexAndEdgeOnce) {
    const testing::BoxText box = box_text(2.0);
    const GeometryFile f(box.data);
    const FileSolid file = f.geometry.records(box.solid).value();

    // The counts are asserted, not just expected, because the code below indexes the shell, its
    // six faces and the first edge.
    ASSERT_EQ(file.vertices.size(), 8u);
    ASSERT_EQ(file.edges.size(), 12u);
    ASSERT_EQ(file.shells.size(), 1u);
    EXPECT_EQ(file.shells[0].entity, box.shell);
    ASSERT_EQ(file.shells[0].faces.size(), 6u);
    // Records number vertices and edges in the order the faces meet them, which need not be the
    // box's own order, so both sides are compared as sets. A set would hide an entity entered
    // twice; the exact sizes above rule that out.
    EXPECT_EQ(std::set<std::uint64_t>(file.vertices.begin(), file.vertices.end()),
              std::set<std::uint64_t>(box.vertices.begin(), box.vertices.end()));
    std::set<std::uint64_t> edges;
    for (const auto& e : file.edges) edges.insert(e.entity);
    EXPECT_EQ(edges, std::set<std::uint64_t>(box.edges.begin(), box.edges.end()));

    // Six faces of four edges give 24 steps, and on a closed box two faces share each edge, so 12
    // edges used twice give the same 24. `uses` is keyed by the index a step holds into
    // `file.edges`, not by entity id.
    std::size_t steps = 0;
    std::map<std::size_t, int> uses;
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& face = file.shells[0].faces[i];
        EXPECT_EQ(face.entity, box.faces[i]);
        EXPECT_TRUE(face.same_sense);
        EXPECT_FALSE(face.reversed);
        ASSERT_EQ(face.bounds.size(), 1u);
        const Bound::EdgeLoop* loop = face.bounds[0].edge_loop();
        ASSERT_NE(loop, nullptr);
        // The loop record carries the id of the face bound, not that of the EDGE_LOOP the bound
        // refers to.
        EXPECT_EQ(loop->entity, box.bounds[i]);
        steps += loop->steps.size();
        for (const Step& s : loop->steps) ++uses[s.edge];
    }
    EXPECT_EQ(steps, 24u);
    // An edge no loop uses would have no entry here and go unnoticed on its own. Together with the
    // total of 24 steps, two uses apiece mean exactly 12 distinct edges.
    for (const auto& [edge, count] : uses) EXPECT_EQ(count, 2) << "edge " << edge;

    // The first face met names its vertices first: the first edge's start, then its end.
    const auto& first = file.edges[0];
    // `start` and `end` are positions in `file.vertices`, so 0 and 1 mean the first two vertices
    // entered.
    EXPECT_EQ(first.start, 0u);
    EXPECT_EQ(first.end, 1u);
    EXPECT_TRUE(first.same_sense);
}

TEST(StepFileRecords, AVoidGivenAsAReversedOrientedShellReversesItsFaces) {
    const testing::BoxText outer = box_text(4.0);
    // The second box is numbered from 1000 so that its entities don't collide with those of the
    // outer box when both texts are joined into one file.
    const testing::BoxText inner = box_text(1.0, {.first = 1000});
    const std::string data = outer.data + inner.data + "#2000=ORIENTED_CLOSED_SHELL('',*,#" +
                             std::to_string(inner.shell) + ",.F.);#2001=BREP_WITH_VOIDS('',#" +
                             std::to_string(outer.shell) + ",(#2000));";
    const GeometryFile f(data);
    const FileSolid file = f.geometry.records(2001).value();
    ASSERT_EQ(file.shells.size(), 2u);
    EXPECT_EQ(file.shells[0].entity, outer.shell);
    // The shell is recorded under the CLOSED_SHELL inside the wrapper, not under #2000. The
    // wrapper's .F. survives only as `reversed` on each of the faces.
    EXPECT_EQ(file.shells[1].entity, inner.shell);
    for (const auto& face : file.shells[0].faces) EXPECT_FALSE(face.reversed);
    for (const auto& face : file.shells[1].faces) EXPECT_TRUE(face.reversed);
    // Vertices and edges are listed once for the whole solid, across its shells: 2 × 8 and 2 × 12.
    EXPECT_EQ(file.vertices.size(), 16u);
    EXPECT_EQ(file.edges.size(), 24u);
}

TEST(StepFileRecords, OrientedFacesFlipTheFaceAndNestAtMostFourDeep) {
    // Wrappers #30.. around the face #21, each .F., the shell naming the outermost.
    const auto wrapped = [](int count) {
        std::map<int, std::string> changes;
        // The first wrapper #30 holds the face #21 and each later one holds its predecessor. With
        // a count of 3 the shell names #32, which leads through #31 and #30 to #21.
        for (int i = 0; i < count; ++i)
            changes[30 + i] = "ORIENTED_FACE('',(),#" + std::to_string(i == 0 ? 21 : 29 + i) + ",.F.)";
        changes[22] = "CLOSED_SHELL('',(#" + std::to_string(29 + count) + "))";
        return face_text(changes);
    };
    for (const int count : {1, 2, 3, 4}) {
        const GeometryFile f(wrapped(count));
        const FileSolid file = f.geometry.records(23).value();
        const auto& face = file.shells[0].faces.at(0);
        EXPECT_EQ(face.entity, 21u);
        // Every .F. toggles the flag, so two wrappers cancel out and three leave the face
        // reversed. The record keeps the id of the face itself, however deep it is wrapped.
        EXPECT_EQ(face.reversed, count % 2 == 1) << count << " wrappers";
    }
    // The chain is followed from the outside in, #34 down to #30, so the refusal names #30, the
    // fifth wrapper reached, and not the one the shell lists.
    const GeometryFile five(wrapped(5));
    EXPECT_EQ(records_text(five, 23), "#30: ORIENTED_FACE nested past any file's need");
}

TEST(StepFileRecords, ABoundOrientedFalseTurnsItsLoop) {
    // A loop of three edges: #16 from #12 to #13, #25 from #13 to #24, #26 back to #12.
    const std::map<int, std::string> triangle = {
        {24, "VERTEX_POINT('',#1)"},
        {25, "EDGE_CURVE('',#13,#24,#15,.T.)"},
        {26, "EDGE_CURVE('',#24,#12,#15,.F.)"},
        {27, "ORIENTED_EDGE('',*,*,#25,.T.)"},
        {28, "ORIENTED_EDGE('',*,*,#26,.F.)"},
        {19, "EDGE_LOOP('',(#17,#27,#28))"},
    };
    // Only the flag of the bound differs between the two runs; the edges and their oriented edges
    // stay the same.
    for (const bool turned : {false, true}) {
        std::map<int, std::string> changes = triangle;
        changes[20] = turned ? "FACE_BOUND('',#19,.F.)" : "FACE_BOUND('',#19,.T.)";
        const GeometryFile f(face_text(changes));
        const FileSolid file = f.geometry.records(23).value();
        const auto* loop = file.shells[0].faces.at(0).bounds.at(0).edge_loop();
        ASSERT_NE(loop, nullptr);
        const std::vector<Step> file_order{{0, true}, {1, true}, {2, false}};
        // Turning a loop takes its steps from last to first and flips the direction of each, so
        // {2, false} at the end becomes {2, true} at the front. The edge indices don't change,
        // since edges are still numbered in file order.
        const std::vector<Step> reversed{{2, true}, {1, false}, {0, false}};
        EXPECT_EQ(loop->steps, turned ? reversed : file_order);
        // The .F. of EDGE_CURVE #26 stays with the edge record, apart from the direction flag of
        // the step that uses it, and turning the loop leaves it alone.
        EXPECT_FALSE(file.edges.at(2).same_sense);
    }
}

TEST(StepFileRecords, AVertexLoopEntersItsVertexLikeAnyOther) {
    const GeometryFile f(face_text({{30, "VERTEX_LOOP('',#13)"},
                                    {31, "FACE_BOUND('',#30,.T.)"},
                                    {21, "ADVANCED_FACE('',(#20,#31),#10,.F.)"}}));
    const FileSolid file = f.geometry.records(23).value();
    ASSERT_EQ(file.vertices.size(), 2u);
    const auto& face = file.shells[0].faces.at(0);
    // The .F. of the ADVANCED_FACE itself lands in `same_sense`; `reversed` is what the oriented
    // wrappers set.
    EXPECT_FALSE(face.same_sense);
    ASSERT_EQ(face.bounds.size(), 2u);
    const Bound::VertexLoop* v = face.bounds[1].vertex_loop();
    ASSERT_NE(v, nullptr);
    // #13 was already entered as the end of edge #16, so the vertex loop reuses index 1 and the
    // list stays at two. As with edge loops, `entity` is the bound, #31, and not the VERTEX_LOOP
    // #30.
    EXPECT_EQ(v->vertex, 1u);
    EXPECT_EQ(v->entity, 31u);
}

TEST(StepFileRecords, RefusesWhatItCannotGatherNamingTheEntity) {
    struct Case {
        // `changes` is applied to the default face, `solid` is the id asked for, and `text` is the
        // whole expected message, including the entity it blames.
        std::map<int, std::string> changes;
        std::uint64_t solid;
        std::string text;
    };
    // A dangling reference is blamed on the entity that holds it, while an entity of the wrong
    // type is blamed itself: a shell listing the undefined #40 names #22, but a loop listing
    // EDGE_CURVE #16 names #16. Parameters are counted from 1 with the name first, which makes the
    // flag of an ORIENTED_EDGE parameter 5.
    const Case cases[] = {
        {{}, 99, "#99: refers to #99, which the file does not define"},
        {{{23, "FACETED_BREP('',#22)"}}, 23, "#23: FACETED_BREP is outside the subset the reader maps"},
        {{{23, "MANIFOLD_SOLID_BREP('',#40)"}}, 23, "#23: refers to #40, which the file does not define"},
        {{{23, "MANIFOLD_SOLID_BREP('')"}}, 23, "#23: MANIFOLD_SOLID_BREP has 1 parameters, fewer than 2"},
        {{{23, "BREP_WITH_VOIDS('',#22,#21)"}}, 23, "#23: BREP_WITH_VOIDS parameter 3 is not a list"},
        {{{22, "OPEN_SHELL('',(#21))"}}, 23, "#22: OPEN_SHELL is outside the subset the reader maps"},
        {{{22, "ORIENTED_CLOSED_SHELL('',*,#21,.F.)"}}, 23, "#21: is ADVANCED_FACE, where CLOSED_SHELL belongs"},
        {{{22, "ORIENTED_CLOSED_SHELL('',*,#21)"}}, 23, "#22: ORIENTED_CLOSED_SHELL has 3 parameters, fewer than 4"},
        {{{22, "CLOSED_SHELL('',(#40))"}}, 23, "#22: refers to #40, which the file does not define"},
        {{{22, "CLOSED_SHELL('',(#19))"}}, 23, "#19: EDGE_LOOP is outside the subset the reader maps"},
        {{{21, "ADVANCED_FACE('',(#20),#10)"}}, 23, "#21: ADVANCED_FACE has 3 parameters, fewer than 4"},
        {{{21, "ADVANCED_FACE('',(#20),$,.T.)"}}, 23, "#21: ADVANCED_FACE parameter 3 is not a reference"},
        {{{21, "ADVANCED_FACE('',(#40),#10,.T.)"}}, 23, "#21: refers to #40, which the file does not define"},
        {{{21, "ADVANCED_FACE('',(#19),#10,.T.)"}}, 23, "#19: is EDGE_LOOP, where a face bound belongs"},
        // A face with no bound on a surface other than a sphere (a plane here, a torus in some
        // files): no seam rule gives it a loop, so it is refused before the build.
        {{{21, "ADVANCED_FACE('',(),#10,.T.)"}}, 23, "#21: an ADVANCED_FACE with no bound is outside the subset the reader maps"},
        {{{21, "FACE_SURFACE('',(),#10,.T.)"}}, 23, "#21: a FACE_SURFACE with no bound is outside the subset the reader maps"},
        {{{20, "FACE_OUTER_BOUND('',#40,.T.)"}}, 23, "#20: refers to #40, which the file does not define"},
        {{{20, "FACE_OUTER_BOUND('',#19,.U.)"}}, 23, "#20: FACE_OUTER_BOUND parameter 3 is .U., not .T. or .F."},
        {{{30, "POLY_LOOP('',(#11))"}, {20, "FACE_OUTER_BOUND('',#30,.T.)"}}, 23,
         "#30: POLY_LOOP is outside the subset the reader maps"},
        {{{19, "EDGE_LOOP('',())"}}, 23, "#19: an EDGE_LOOP of no edges"},
        {{{19, "EDGE_LOOP('',(#16))"}}, 23, "#16: is EDGE_CURVE, where ORIENTED_EDGE belongs"},
        {{{17, "ORIENTED_EDGE('',*,*,#16,.U.)"}}, 23, "#17: ORIENTED_EDGE parameter 5 is .U., not .T. or .F."},
        {{{17, "ORIENTED_EDGE('',*,*,#16,$)"}}, 23, "#17: ORIENTED_EDGE parameter 5 is not an enumeration"},
        {{{17, "ORIENTED_EDGE('',*,*,#16,'T')"}}, 23, "#17: ORIENTED_EDGE parameter 5 is not an enumeration"},
        {{{17, "ORIENTED_EDGE('',*,*,#19,.T.)"}}, 23, "#19: is EDGE_LOOP, where EDGE_CURVE belongs"},
        {{{16, "EDGE_CURVE('',#12,#11,#15,.T.)"}}, 23, "#11: is CARTESIAN_POINT, where VERTEX_POINT belongs"},
        {{{16, "EDGE_CURVE('',#12,#13,#15)"}}, 23, "#16: EDGE_CURVE has 4 parameters, fewer than 5"},
        {{{16, "EDGE_CURVE('',#12,#13,#40,.T.)"}}, 23, "#16: refers to #40, which the file does not define"},
        {{{16, "EDGE_CURVE('',#12,#40,#15,.T.)"}}, 23, "#16: refers to #40, which the file does not define"},
        {{{30, "VERTEX_LOOP('',#11)"}, {20, "FACE_OUTER_BOUND('',#30,.T.)"}}, 23,
         "#11: is CARTESIAN_POINT, where VERTEX_POINT belongs"},
    };
    for (const Case& c : cases) {
        const GeometryFile f(face_text(c.changes));
        // The expected text is streamed as well to identify the row, and a mismatch doesn't stop
        // the rows after it.
        EXPECT_EQ(records_text(f, c.solid), c.text) << c.text;
    }
}

TEST(StepFileRecords, AFaceListedTwiceGivesTwoRecordsOverOneSetOfEdges) {
    const GeometryFile f(face_text({{22, "CLOSED_SHELL('',(#21,#21))"}}));
    const FileSolid file = f.geometry.records(23).value();
    ASSERT_EQ(file.shells[0].faces.size(), 2u);
    // Edges and vertices are entered once per entity, so the second listing of #21 finds those of
    // the first. Both records therefore hold the same indices, which is why their bounds compare
    // equal.
    EXPECT_EQ(file.edges.size(), 1u);
    EXPECT_EQ(file.vertices.size(), 2u);
    EXPECT_EQ(file.shells[0].faces[0].bounds, file.shells[0].faces[1].bounds);
}

}  // namespace
}  // namespace norve::io::step::reader::geometry
