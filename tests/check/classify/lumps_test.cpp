// The lumps of a solid: its shells' volumes, the contact test between shells, the classification
// of a point of each shell against the others, and the containers.
#include "check/classify/lumps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "check/classify/body_faces.h"
#include "geom/nurbs/surface.h"
#include "platform/fault.h"
#include "support/check/checked.h"
#include "support/check/shells_fixture.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::box_shell;
using testing::cylinder_shell;
using testing::solid_of;

// Nested boxes about the centre (5, 5, 5): half-size 5, 4, 3, 2, ...; odd depths are cavities.
topo::Shell nested_box(topo::Model& model, double half, bool cavity) {
    return box_shell(model, {5 - half, 5 - half, 5 - half}, {5 + half, 5 + half, 5 + half}, cavity);
}

std::string message_of(const std::expected<std::vector<Lump>, LumpError>& got) {
    return got ? "lumps" : got.error().message();
}

TEST(Lumps, ShellsThatNestGiveOneLumpPerOuterShell) {
    topo::Model model;
    const topo::Shell block = nested_box(model, 5, false), cavity = nested_box(model, 4, true),
                      island = nested_box(model, 3, false), inner = nested_box(model, 2, true);
    const topo::Shell apart = box_shell(model, {20, 0, 0}, {21, 1, 1});
    const topo::Shell drum = cylinder_shell(model, {5, 5, 4}, 1.0, 2.0, true);
    struct Case {
        const char* name;
        std::vector<topo::Shell> shells;
        std::vector<Lump> lumps;
    };
    const Case cases[] = {
        {"one block", {block}, {{block, {}}}},
        {"a block with a cavity", {block, cavity}, {{block, {cavity}}}},
        {"the cavity listed first", {cavity, block}, {{block, {cavity}}}},
        {"two disjoint blocks, in shell-list order", {apart, block}, {{apart, {}}, {block, {}}}},
        {"block, cavity, island, cavity: the island owns the innermost cavity", {block, cavity, island, inner},
         {{block, {cavity}}, {island, {inner}}}},
        {"the same shells listed innermost first", {inner, island, cavity, block},
         {{island, {inner}}, {block, {cavity}}}},
        {"a cylindrical cavity in the island", {island, drum, apart}, {{island, {drum}}, {apart, {}}}},
    };
    for (const Case& c : cases) {
        const auto got = lumps(model, solid_of(model, c.shells));
        ASSERT_TRUE(got.has_value()) << c.name << ": " << message_of(got);
        EXPECT_EQ(*got, c.lumps) << c.name;
    }
    // A reversed body turns every shell round: the cavity is an outer shell inside a void.
    const topo::Body turned = solid_of(model, {block, cavity}, topo::Orientation::Reversed);
    EXPECT_EQ(message_of(lumps(model, turned)),
              turned.id.text() + ": the shells do not nest: void " + block.id.text() + " is inside no shell");
}

// A shell's point is classified only against the shells whose box holds it: every other shell
// is outside. The answers stand for shells scattered apart, nested, and in the corner of a
// drum's box but outside the drum.
TEST(Lumps, ShellsFarFromAPointOrWhoseBoxOnlyHoldsItLeaveItOutside) {
    topo::Model model;
    std::vector<topo::Shell> blocks, cavities;
    for (int i = 0; i < 4; ++i) {
        const double x = 10.0 * i;
        blocks.push_back(box_shell(model, {x, 0, 0}, {x + 4, 4, 4}));
        cavities.push_back(box_shell(model, {x + 1, 1, 1}, {x + 3, 3, 3}, true));
    }
    const topo::Shell island = box_shell(model, {21.5, 1.5, 1.5}, {22.5, 2.5, 2.5});
    const topo::Shell drum = cylinder_shell(model, {5, 5, 14}, 1.0, 2.0, false);
    const topo::Shell corner = box_shell(model, {4.01, 4.01, 14.01}, {4.05, 4.05, 14.05});
    struct Case {
        const char* name;
        std::vector<topo::Shell> shells;
        std::vector<Lump> lumps;
    };
    const Case cases[] = {
        {"blocks with cavities, an island in one, listed shuffled",
         {cavities[2], blocks[3], island, blocks[0], cavities[0], blocks[2], cavities[3], blocks[1], cavities[1]},
         {{blocks[3], {cavities[3]}},
          {island, {}},
          {blocks[0], {cavities[0]}},
          {blocks[2], {cavities[2]}},
          {blocks[1], {cavities[1]}}}},
        {"a block in the corner of a drum's box", {drum, corner}, {{drum, {}}, {corner, {}}}},
        {"the same, the block first", {corner, drum}, {{corner, {}}, {drum, {}}}},
    };
    for (const Case& c : cases) {
        const auto got = lumps(model, solid_of(model, c.shells));
        ASSERT_TRUE(got.has_value()) << c.name << ": " << message_of(got);
        EXPECT_EQ(*got, c.lumps) << c.name;
    }
}

TEST(Lumps, ShellsThatDoNotNestGiveTheFirstFault) {
    using F = ShellNestingFault;
    topo::Model model;
    const topo::Shell block = nested_box(model, 5, false), cavity = nested_box(model, 4, true),
                      inner_block = nested_box(model, 3, false), inner_void = nested_box(model, 3, true);
    const topo::Shell far_void = box_shell(model, {20, 0, 0}, {21, 1, 1}, true);
    const topo::Shell crossing = box_shell(model, {8, 8, 8}, {12, 12, 12});
    const topo::Shell touching = box_shell(model, {10, 0, 0}, {12, 2, 2});
    // Shells that share no entity and touch along a line: along the block's edge, the second
    // block's own edge; along the drum's wall, an edge of the stand whose face is tangent there
    // and whose other face passes through the drum's axis.
    const topo::Shell edge_to_edge = box_shell(model, {10, 10, 0}, {12, 12, 2});
    const topo::Shell drum = cylinder_shell(model, {20, 20, 0}, 1.0, 4.0);
    const topo::Shell on_wall = box_shell(model, {20, 21, 1}, {21, 22, 3});
    const topo::ShellId empty = model.push_shell({});
    struct Case {
        const char* name;
        std::vector<topo::Shell> shells;
        F fault;
    };
    const Case cases[] = {
        {"no shells", {}, {F::NoShells{}}},
        {"only a cavity", {cavity}, {F::NoOuter{}}},
        {"an empty shell beside a block", {block, {empty}}, {F::InsideOut{empty}}},
        {"a void outside every outer shell", {block, far_void}, {F::VoidOutside{far_void.id}}},
        {"two nested outer shells", {block, inner_block}, {F::OuterInOuter{inner_block.id, block.id}}},
        {"a void inside a void", {block, cavity, inner_void}, {F::VoidInVoid{inner_void.id, cavity.id}}},
        {"crossing blocks, the smaller id first", {crossing, block}, {F::Overlap{{block.id, crossing.id}}}},
        {"blocks sharing part of a face", {block, touching}, {F::Overlap{{block.id, touching.id}}}},
        {"blocks touching along an edge", {block, edge_to_edge}, {F::Overlap{{block.id, edge_to_edge.id}}}},
        {"a block's edge lying on a drum's wall", {drum, on_wall}, {F::Overlap{std::minmax(drum.id, on_wall.id)}}},
    };
    for (const Case& c : cases) {
        const topo::Body body = solid_of(model, c.shells);
        const auto got = lumps(model, body);
        ASSERT_FALSE(got.has_value()) << c.name;
        const auto* refusal = std::get_if<LumpError::NoNest>(&got.error().variant());
        ASSERT_NE(refusal, nullptr) << c.name << ": " << got.error().message();
        EXPECT_EQ(refusal->body, body.id) << c.name;
        EXPECT_EQ(refusal->fault, c.fault) << c.name;
    }
    const topo::Body none = solid_of(model, {});
    EXPECT_EQ(message_of(lumps(model, none)), none.id.text() + ": the shells do not nest: solid with no shell");
}

TEST(Lumps, RefusesWhatIsNoSolidOrCannotBeMeasured) {
    topo::Model model;
    const topo::Shell block = box_shell(model, {0, 0, 0}, {1, 1, 1});
    topo::record::Face face = **model.face((*model.shell(block.id))->faces[0].id);
    face.loops.push_back({});
    const topo::FaceId broken = model.push_face(std::move(face));
    const topo::Shell bad = testing::with_faces(model, block, {{broken, topo::Orientation::Forward}});
    const topo::Body measured = solid_of(model, {block, bad});
    EXPECT_EQ(message_of(lumps(model, measured)),
              measured.id.text() + ": the volume " + bad.id.text() + " encloses cannot be integrated");
    EXPECT_EQ(message_of(lumps(model, topo::Body{topo::BodyId{99, 0}})), "b99 does not resolve in this model");
    const topo::Model sheet = testing::square_sheet().load().value();
    EXPECT_EQ(message_of(lumps(sheet, testing::kBody0)), "b0 is a sheet body, and only a solid has lumps");
}

// Two unit blocks touching only at a corner share that point, which two shells of a solid never
// do: the contact test finds it (a ray from the corner would graze the other block in every
// direction, so the classification could not have decided).
TEST(Lumps, BlocksTouchingOnlyAtACornerMeet) {
    topo::Model model;
    const auto [first, second] = testing::corner_to_corner(model);
    const topo::Body body = solid_of(model, {first, second});
    EXPECT_EQ(message_of(lumps(model, body)),
              body.id.text() + ": the shells do not nest: shells " + first.id.text() + " and " + second.id.text() +
                  " meet");

    BodyFaces checker = BodyFaces::make(model, body).value();
    checker.discretise_faces();
    const auto volumes = checker.shell_volumes((*model.body(body.id))->shells).value();
    const Nesting nesting = checker.nesting(volumes);
    const std::vector<ShellNestingFault> meet = {{ShellNestingFault::Overlap{{first.id, second.id}}}};
    EXPECT_EQ(nesting.faults, meet);
    EXPECT_TRUE(nesting.unchecked.empty());
    EXPECT_TRUE(nesting.lumps.empty());
}

// Ids that do not resolve only take away what they would give: a shell without a record meets
// nothing, has no point and no classifier, so it and every shell classified against it are open.
TEST(Lumps, ShellsThatDoNotResolveAreUndecidedNotFaults) {
    topo::Model model;
    const topo::Shell block = nested_box(model, 5, false), cavity = nested_box(model, 4, true);
    std::vector<topo::Face> bare;
    for (const topo::Face& use : (*model.shell(block.id))->faces) {
        topo::record::Face face = **model.face(use.id);
        for (topo::record::Loop& loop : face.loops)
            for (topo::record::Coedge& c : loop.coedges) c.edge = topo::EdgeId{999, 0};
        bare.push_back({model.push_face(std::move(face)), use.orientation});
    }
    const topo::Shell edgeless{model.push_shell({bare})};
    const topo::Shell dead{topo::ShellId{99, 0}};
    const topo::Body body = solid_of(model, {block, cavity, edgeless, dead});
    const BodyFaces checker = BodyFaces::make(model, body).value();
    EXPECT_EQ(checker.shell_point(edgeless.id), std::nullopt);
    EXPECT_EQ(checker.shell_point(dead.id), std::nullopt);
    EXPECT_FALSE(checker.shell_classifier(dead.id).has_value());
    // The volumes are given, as the nesting's callers give them.
    const std::vector<ShellVolume> shells = {{block, 1000}, {cavity, -512}, {edgeless, 8}, {dead, 8}};
    const Nesting got = checker.nesting(shells);
    EXPECT_TRUE(got.faults.empty());
    EXPECT_EQ(got.unchecked, (std::vector<Unchecked>{Unchecked::NoRay{body.id, block.id}, Unchecked::NoRay{body.id, cavity.id},
                                                     Unchecked::NoRay{body.id, edgeless.id}, Unchecked::NoRay{body.id, dead.id}}));
    EXPECT_TRUE(got.lumps.empty());
    // Without them the same two shells nest.
    EXPECT_EQ(checker.nesting(std::span(shells).first(2)).lumps, (std::vector<Lump>{{block, {cavity}}}));
    // A single shell is a lump by its volume alone: it needs no point, so one that does not
    // resolve is no undecided entry.
    const std::vector<ShellVolume> alone = {{dead, 8}};
    EXPECT_EQ(checker.nesting(alone), (Nesting{{}, {}, {{dead, {}}}}));
}

// A shell's point is the start of the first edge that resolves, through faces, loops and coedges
// in order: a dead face, a face without loops, an empty loop, a dead edge and an edge whose start
// vertex is dead are passed over.
TEST(Lumps, AShellsPointSkipsWhatDoesNotResolve) {
    topo::Model model;
    const topo::Shell block = box_shell(model, {0, 0, 0}, {1, 1, 1});
    const auto& uses = (*model.shell(block.id))->faces;
    topo::record::Face face = **model.face(uses[0].id);
    topo::record::Edge edge = **model.edge(face.loops[0].coedges[1].edge);
    edge.start = topo::VertexId{999, 0};
    const topo::EdgeId startless = model.push_edge(edge);
    edge.start = model.push_vertex({{7, 8, 9}, 0.0});
    const topo::EdgeId marked = model.push_edge(edge);
    face.loops[0].coedges[0].edge = topo::EdgeId{999, 0};
    face.loops[0].coedges[1].edge = startless;
    face.loops[0].coedges[2].edge = marked;
    face.loops.insert(face.loops.begin(), topo::record::Loop{});
    topo::record::Face loopless = face;
    loopless.loops.clear();
    topo::record::Shell shell;
    shell.faces = {{topo::FaceId{999, 0}, topo::Orientation::Forward},
                   {model.push_face(std::move(loopless)), topo::Orientation::Forward},
                   {model.push_face(std::move(face)), topo::Orientation::Forward}};
    shell.faces.insert(shell.faces.end(), uses.begin(), uses.end());
    const topo::ShellId id = model.push_shell(std::move(shell));
    const BodyFaces checker = BodyFaces::make(model, solid_of(model, {block})).value();
    EXPECT_EQ(checker.shell_point(id), (Vec3{7, 8, 9}));
}

// A point is classified against the other shells in turn and its first failure ends its row:
// the first block's corner cannot be cast against the second block, which lists a face that does
// not resolve, and the dead shell has no classifier, yet the corner is listed once.
TEST(Lumps, APointThatFailsAgainstSeveralShellsIsListedOnce) {
    topo::Model model;
    const topo::Shell first = box_shell(model, {0, 0, 0}, {1, 1, 1});
    const topo::Shell second =
        testing::with_faces(model, box_shell(model, {5, 0, 0}, {6, 1, 1}), {{topo::FaceId{999, 0}, topo::Orientation::Forward}});
    const topo::Shell dead{topo::ShellId{99, 0}};
    const topo::Body body = solid_of(model, {first, second, dead});
    BodyFaces checker = BodyFaces::make(model, body).value();
    checker.discretise_faces();
    const std::vector<ShellVolume> shells = {{first, 1}, {second, 1}, {dead, 1}};
    const Nesting got = checker.nesting(shells);
    EXPECT_TRUE(got.faults.empty());
    EXPECT_EQ(got.unchecked, (std::vector<Unchecked>{Unchecked::NoRay{body.id, first.id}, Unchecked::NoRay{body.id, second.id},
                                                     Unchecked::NoRay{body.id, dead.id}}));
}

// A shell listing a face that does not resolve makes every cast against it fail; the failure is
// not reported as such, it only leaves the point cast against it undecided.
TEST(Lumps, AClassificationErrorLeavesThePointUndecided) {
    topo::Model model;
    const topo::Shell block = box_shell(model, {0, 0, 0}, {1, 1, 1});
    const topo::Shell holed =
        testing::with_faces(model, box_shell(model, {5, 0, 0}, {6, 1, 1}), {{topo::FaceId{999, 0}, topo::Orientation::Forward}});
    const topo::Body body = solid_of(model, {block, holed});
    BodyFaces checker = BodyFaces::make(model, body).value();
    checker.discretise_faces();
    const Vec3 point = checker.shell_point(block.id).value();
    EXPECT_FALSE(checker.shell_classifier(holed.id).value().cast(point, true).has_value());
    const std::vector<ShellVolume> shells = {{block, 1}, {holed, 1}};
    const Nesting got = checker.nesting(shells);
    EXPECT_TRUE(got.faults.empty());
    EXPECT_EQ(got.unchecked, std::vector<Unchecked>{(Unchecked::NoRay{body.id, block.id})});
    EXPECT_TRUE(got.lumps.empty());
}

// A copy of `shell` whose face lowest at the greatest z (a box's top face) has its plane replaced by the same plane as a
// bilinear NURBS surface over the face's parameter box: the same to every integral, but no
// section with it can be computed. The replaced face is returned beside the shell.
std::pair<topo::Shell, topo::FaceId> with_nurbs_top(topo::Model& model, topo::Shell shell) {
    topo::record::Shell copy = **model.shell(shell.id);
    topo::Face* top = nullptr;
    double height = -INFINITY;
    for (topo::Face& use : copy.faces) {
        const double low = FaceDomain::of(model, use.id, 1e-7).value().bounds()->min.z;
        if (low > height) {
            height = low;
            top = &use;
        }
    }
    if (top == nullptr) throw InternalFault("a box shell has faces");
    topo::record::Face face = **model.face(top->id);
    const geom::ParamBox uv = FaceDomain::uv_box_of(model, top->id, 1e-7).value().value();
    const geom::Surface& plane = **model.surface(face.surface);
    const auto at = [&](double u, double v) { return plane.point(u, v); };
    auto nurbs = geom::nurbs::NurbsSurface::make(
        {1, 1}, {std::vector<double>{uv.u.lo, uv.u.lo, uv.u.hi, uv.u.hi}, std::vector<double>{uv.v.lo, uv.v.lo, uv.v.hi, uv.v.hi}},
        {at(uv.u.lo, uv.v.lo), at(uv.u.lo, uv.v.hi), at(uv.u.hi, uv.v.lo), at(uv.u.hi, uv.v.hi)}, {1, 1, 1, 1});
    face.surface = model.add_surface(geom::Surface(std::move(nurbs).value()));
    top->id = model.push_face(std::move(face));
    const topo::FaceId replaced = top->id;
    return {{model.push_shell(std::move(copy)), shell.orientation}, replaced};
}

TEST(Lumps, AContactThatCannotBeComputedListsEveryUndecidedFacePair) {
    topo::Model model;
    const auto [block, top] = with_nurbs_top(model, box_shell(model, {0, 0, 0}, {1, 1, 1}));
    // Standing on the top face: its bottom and its four sides touch the top face's box, and no
    // other face of the block.
    const topo::Shell stand = box_shell(model, {0.25, 0.25, 1}, {0.75, 0.75, 2});
    const topo::Body body = solid_of(model, {block, stand});
    BodyFaces checker = BodyFaces::make(model, body).value();
    checker.discretise_faces();
    const auto volumes = checker.shell_volumes((*model.body(body.id))->shells).value();
    EXPECT_NEAR(volumes[0].volume, 1.0, 1e-12);

    const Nesting nesting = checker.nesting(volumes);
    const FaceBoxes boxes = checker.face_boxes();
    std::vector<Unchecked> expected;
    for (const topo::FaceId f : BodyFaces::distinct_faces(**model.shell(stand.id)))
        if (boxes.at(f)->intersects(*boxes.at(top)))
            expected.push_back(Unchecked::ShellsMeet{body.id, {top, f}, {geom::SurfaceKind::Nurbs, geom::SurfaceKind::Plane}});
    EXPECT_EQ(expected.size(), 5u);
    EXPECT_TRUE(nesting.faults.empty());
    EXPECT_EQ(nesting.unchecked, expected);
    EXPECT_TRUE(nesting.lumps.empty());

    std::string listed;
    for (const Unchecked& u : expected) listed += " " + u.text() + ";";
    EXPECT_EQ(message_of(lumps(model, body)), body.id.text() + ": the nesting is undecided:" + listed);
}

// The contact test goes on past undecided face pairs: a crossing pair of shells elsewhere still
// gives its overlap. Each undecided entry names the face of the lower-indexed shell first, here
// the stand's, whose ids are above the top face's.
TEST(Lumps, AContactTestCanGiveOverlapsAndUndecidedPairsTogether) {
    topo::Model model;
    const topo::Shell left = box_shell(model, {20, 0, 0}, {22, 2, 2});
    const topo::Shell right = box_shell(model, {21, 1, 1}, {23, 3, 3});
    const auto [block, top] = with_nurbs_top(model, box_shell(model, {0, 0, 0}, {1, 1, 1}));
    const topo::Shell stand = box_shell(model, {0.25, 0.25, 1}, {0.75, 0.75, 2});
    const topo::Body body = solid_of(model, {right, stand, left, block});
    BodyFaces checker = BodyFaces::make(model, body).value();
    checker.discretise_faces();
    const auto volumes = checker.shell_volumes((*model.body(body.id))->shells).value();

    const Nesting nesting = checker.nesting(volumes);
    const FaceBoxes boxes = checker.face_boxes();
    std::vector<Unchecked> expected;
    for (const topo::FaceId f : BodyFaces::distinct_faces(**model.shell(stand.id)))
        if (boxes.at(f)->intersects(*boxes.at(top))) {
            EXPECT_LT(top, f);
            expected.push_back(Unchecked::ShellsMeet{body.id, {f, top}, {geom::SurfaceKind::Plane, geom::SurfaceKind::Nurbs}});
        }
    EXPECT_EQ(expected.size(), 5u);
    const ShellNestingFault overlap{ShellNestingFault::Overlap{{left.id, right.id}}};
    EXPECT_EQ(nesting.faults, std::vector<ShellNestingFault>{overlap});
    EXPECT_EQ(nesting.unchecked, expected);
    EXPECT_TRUE(nesting.lumps.empty());
    // The faults come first for `lumps`.
    const auto got = lumps(model, body);
    ASSERT_FALSE(got.has_value());
    const auto* refusal = std::get_if<LumpError::NoNest>(&got.error().variant());
    ASSERT_NE(refusal, nullptr) << got.error().message();
    EXPECT_EQ(refusal->fault, overlap);
}

TEST(Lumps, LeavesTheModelAsItWas) {
    topo::Model model;
    const topo::Body body = solid_of(model, {nested_box(model, 5, false), nested_box(model, 4, true)});
    const std::string before = io::native::to_json(model).value();
    ASSERT_TRUE(lumps(model, body).has_value());
    EXPECT_EQ(io::native::to_json(model).value(), before);
}

}  // namespace
}  // namespace norve::check
