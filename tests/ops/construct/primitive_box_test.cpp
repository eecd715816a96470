// tests/ops/construct/primitive_box_test.cpp
#include "ops/construct/primitive_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "platform/serial/serial.h"
#include "support/ops/box_fixture.h"
#include "topo/serial/model_serial.h"
#include "topo/serial/provenance_serial.h"
#include "topo/walk.h"

namespace norve::ops {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using topo::BoxPart;
using topo::Coord;
using topo::Role;
using topo::Side;

// Throws on failure because a gtest ASSERT can only stand in a function returning void. Unlike a
// bare body, the returned `Made` keeps the provenance for the tests that look entities up by role.
Made box(topo::Model& model, Vec3 min, Vec3 max) {
    math::Meter meter;
    auto made = primitive_box(model, min, max, meter);
    if (!made) throw std::runtime_error(made.error().message());
    return *made;
}

TEST(PrimitiveBox, MakesTheSolidWithOutwardPlanes) {
    topo::Model model;
    const Made made = box(model, {0, 0, 0}, {1, 2, 3});
    const auto closure = *topo::closure(model, made.body);
    EXPECT_EQ(closure.vertices.size(), 8u);
    EXPECT_EQ(closure.edges.size(), 12u);
    EXPECT_EQ(closure.faces.size(), 6u);
    EXPECT_EQ(closure.shells.size(), 1u);
    EXPECT_EQ((*model.body(made.body.id))->kind, topo::record::BodyKind::Solid);
    const auto m = testing::measure(model, made.body);
    EXPECT_DOUBLE_EQ(m.volume, 6.0);
    EXPECT_DOUBLE_EQ(m.area, 22.0);

    // The top face is found by its role, so the test does not depend on where it falls in the face
    // list.
    const auto top = made.provenance.generated_from(Role::box(BoxPart::Face{Coord::Z, Side::Max}));
    ASSERT_EQ(top.size(), 1u);
    const auto* face = *model.face(*top[0].id.get_if<topo::FaceId>());
    const auto plane = std::get<geom::Plane>(**model.surface(face->surface));
    EXPECT_EQ(plane.frame.z(), (Vec3{0, 0, 1}));
    EXPECT_EQ(plane.frame.origin().z, 3.0);

    // Every stored loop runs counter-clockwise about its plane's normal and the shell uses every
    // face forward, so each plane's normal points out of the solid.
    const auto uses = *topo::faces(model, made.body);
    for (const topo::Face& use : uses) {
        EXPECT_EQ(use.orientation, topo::Orientation::Forward);
        const auto* f = *model.face(use.id);
        const auto p = std::get<geom::Plane>(**model.surface(f->surface));
        const Vec3 n = testing::newell(testing::loop_points(model, f->loops.at(0)));
        EXPECT_GT(n.dot(p.frame.z()), 0.0);
        // Together with the positive dot product above, equal magnitudes mean that the loop's
        // vector is parallel to the normal, not merely on the same side of it.
        EXPECT_DOUBLE_EQ(n.norm(), std::abs(n.dot(p.frame.z())));
    }
}

TEST(PrimitiveBox, NamesEveryEntityByItsRoleOnce) {
    topo::Model model;
    const Made made = box(model, {-5, -5, -5}, {1, 2, 3});
    const auto& generated = made.provenance.generated();
    // 8 vertices, 12 edges, 6 faces, the shell and the body. With one entity under each role, no
    // two of them share a name.
    EXPECT_EQ(generated.size(), 28u);
    for (const auto& [origin, list] : generated) EXPECT_EQ(list.size(), 1u) << origin.role()->text();
    EXPECT_TRUE(made.provenance.modified().empty());

    // Takes the first entity recorded under the role without looking at the list's length, so it
    // must be given a role the box has.
    auto vertex_at = [&](Role role) {
        const auto list = made.provenance.generated_from(role);
        return (*model.vertex(*list[0].id.get_if<topo::VertexId>()))->point;
    };
    // The sides stand in the order x, y, z: Max, Min, Max picks x = 1, y = -5, z = 3.
    EXPECT_EQ(vertex_at(Role::box(BoxPart::Vertex{{Side::Min, Side::Min, Side::Min}})), (Vec3{-5, -5, -5}));
    EXPECT_EQ(vertex_at(Role::box(BoxPart::Vertex{{Side::Max, Side::Min, Side::Max}})), (Vec3{1, -5, 3}));

    // The axis is followed by the sides on the other two axes in their x, y, z order, here x then
    // y. So this is the upright at x = 1, y = 2, running from z = -5 to z = 3.
    const auto edge = made.provenance.generated_from(Role::box(BoxPart::Edge{Coord::Z, {Side::Max, Side::Max}}));
    ASSERT_EQ(edge.size(), 1u);
    const auto* e = *model.edge(*edge[0].id.get_if<topo::EdgeId>());
    EXPECT_EQ((*model.vertex(e->start))->point, (Vec3{1, 2, -5}));
    EXPECT_EQ((*model.vertex(e->end))->point, (Vec3{1, 2, 3}));
    EXPECT_EQ(made.provenance.generated_from(Role::box(BoxPart::Body{}))[0], topo::Shape(made.body));
}

// The record as `add_generated` makes it, one entity at a time in the order `roles` takes them
// (vertices, edges, faces, the shell, the body), each role read from the stored geometry alone.
topo::Provenance record_from_geometry(const topo::Model& model, const Made& made, Vec3 min) {
    // Exact comparison works because the corners are stored as the very doubles passed in.
    // Anything other than the minimum counts as Max, so `min` has to be the one the box was made
    // with.
    auto side = [](double coordinate, double lowest) { return coordinate == lowest ? Side::Min : Side::Max; };
    auto point = [&](topo::VertexId v) { return (*model.vertex(v))->point; };
    const auto closure = *topo::closure(model, made.body);
    topo::Provenance p;
    for (topo::VertexId v : closure.vertices) {
        const Vec3 q = point(v);
        p.add_generated(Role::box(BoxPart::Vertex{{side(q.x, min.x), side(q.y, min.y), side(q.z, min.z)}}),
                        topo::Vertex{v});
    }
    for (topo::EdgeId e : closure.edges) {
        const auto* edge = *model.edge(e);
        const Vec3 a = point(edge->start), b = point(edge->end);
        // The axis is the one coordinate in which the ends differ, and either end then gives the
        // other two sides. For the box from (0, 0, 0) to (1, 2, 3), the edge (1, 2, 0)–(1, 2, 3)
        // differs in z alone and becomes Z with Max, Max.
        const BoxPart part = a.x != b.x   ? BoxPart(BoxPart::Edge{Coord::X, {side(a.y, min.y), side(a.z, min.z)}})
                             : a.y != b.y ? BoxPart(BoxPart::Edge{Coord::Y, {side(a.x, min.x), side(a.z, min.z)}})
                                          : BoxPart(BoxPart::Edge{Coord::Z, {side(a.x, min.x), side(a.y, min.y)}});
        p.add_generated(Role::box(part), topo::Edge{e});
    }
    for (topo::FaceId f : closure.faces) {
        const auto* face = *model.face(f);
        const Vec3 n = std::get<geom::Plane>(**model.surface(face->surface)).frame.z();
        // A box's planes are axis-aligned, so exactly one component of the normal is nonzero; the
        // first one found is the axis.
        const Coord coord = n.x != 0 ? Coord::X : n.y != 0 ? Coord::Y : Coord::Z;
        const double along = coord == Coord::X ? n.x : coord == Coord::Y ? n.y : n.z;
        // The shell uses the faces forward, so the normal points outward and its sign tells the
        // side: negative is Min.
        p.add_generated(Role::box(BoxPart::Face{coord, along < 0 ? Side::Min : Side::Max}), topo::Face{f});
    }
    for (topo::ShellId s : closure.shells) p.add_generated(Role::box(BoxPart::Shell{}), topo::Shell{s});
    p.add_generated(Role::box(BoxPart::Body{}), made.body);
    return p;
}

TEST(PrimitiveBox, RecordIsTheOneAddedEntityByEntity) {
    struct Case {
        Vec3 min, max;
    };
    const Case cases[] = {{{0, 0, 0}, {1, 2, 3}}, {{-5, -5, -5}, {1, 2, 3}}, {{1e6, -3, 0.5}, {1e6 + 1, 4, 0.75}}};
    // One model for all the cases, so that the later records are checked with ids that do not
    // start at zero.
    topo::Model model;
    for (const Case& c : cases) {
        const Made made = box(model, c.min, c.max);  // a second and third box: ids past the first's
        const topo::Provenance want = record_from_geometry(model, made, c.min);
        EXPECT_EQ(made.provenance, want) << made.provenance.text() << "\nagainst\n" << want.text();
        // Equal records must print alike too, so the text is compared separately from the value.
        EXPECT_EQ(made.provenance.text(), want.text());
    }
}

// The direct build against the general one (`primitive_box_by_euler`) from equal models: every
// slot of every arena, generations and free slots included, bit for bit through the binary form,
// every incidence list in its order, the body and the record. Models where earlier boxes were
// freed make the boxes reuse slots at raised generations.
TEST(PrimitiveBox, DirectBuildLeavesWhatTheEulerPathLeaves) {
    struct Case {
        const char* name;
        Vec3 min, max;
    };
    // The sizes sit near limits: 2e-7 is just twice the tolerance of 1e-7, near 2e15 doubles lie
    // 0.25 apart so that side is a single step, -2e-310 is subnormal, and the huge extents give a
    // volume of 8e297, below the largest double of about 1.8e308.
    const Case cases[] = {
        {"unit", {0, 0, 0}, {1, 1, 1}},
        {"long and thin", {0, 0, 0}, {1e4, 3e-7, 2e-7}},
        {"negative", {-7.25, -3, -1e3}, {-0.5, -2.9, -999}},
        {"huge coordinates", {1e15, -2e15, 4.5e14}, {1e15 + 2, -2e15 + 0.25, 4.5e14 + 1}},
        // Huge, yet with a volume the doubles hold (a larger one is refused).
        {"huge extents", {-1e100, -3e99, 0}, {1e100, 1e99, 1e98}},
        {"tiny coordinates", {1e-300, -2e-310, 0}, {3e-7, 1.7e-7, 1e-6}},
        {"inexact sides", {0.1, 0.2, 0.3}, {0.7, 1.1, 1.3}},
        {"negative zeros below", {-0.0, -0.0, -0.0}, {1, 2, 3}},
        {"negative zeros above", {-1, -2, -3}, {-0.0, -0.0, -0.0}},
    };
    // Makes boxes of width 1 spaced 3 apart along x, then discards the listed ones in the order
    // given. That order can matter to which slot is reused first, so the lists are not simply
    // sets.
    auto freed = [](int boxes, std::initializer_list<int> gone) {
        topo::Model model;
        std::vector<topo::Body> made;
        for (int i = 0; i < boxes; ++i) made.push_back(box(model, {3.0 * i, 0, 0}, {3.0 * i + 1, 2, 1}).body);
        for (int i : gone) EXPECT_TRUE(model.discard_unshared(made[i]));
        return model;
    };
    struct History {
        const char* name;
        topo::Model model;
    };
    std::vector<History> histories;
    histories.push_back({"fresh", topo::Model()});
    histories.push_back({"two of four freed", freed(4, {1, 2})});
    histories.push_back({"every box freed", freed(3, {2, 0, 1})});
    {
        // Slots freed twice: their generations two up.
        topo::Model twice = freed(3, {1});
        // This box takes slots that the first discard left free, and discarding it raises their
        // generations a second time.
        const topo::Body again = box(twice, {10, 10, 10}, {11, 11, 11}).body;
        EXPECT_TRUE(twice.discard_unshared(again));
        histories.push_back({"freed twice", std::move(twice)});
    }
    math::Precision fine = math::Precision::DEFAULT;
    // The minimum is lowered together with the default, so that the default does not fall below
    // what the precision allows.
    fine.default_tolerance = fine.min_tolerance = 1e-150;
    // Must stay the last entry: the check at the frame's limits below takes its model from
    // `histories.back()` and needs this fine tolerance.
    histories.push_back({"tolerance 1e-150", *topo::Model::make(fine)});

    // Each builder works on its own clone of one starting model, so both see the same filled slots
    // and free lists and the results can be compared id for id.
    auto agree = [](const topo::Model& from, const Case& c, const std::string& name) {
        topo::Model direct = from.clone(), staged = from.clone();
        math::Meter m1, m2;
        const auto a = primitive_box(direct, c.min, c.max, m1);
        const auto b = primitive_box_by_euler(staged, c.min, c.max, m2);
        // Leaves the lambda alone, not the test, so the remaining combinations still run.
        ASSERT_TRUE(a && b) << name;
        EXPECT_EQ(a->body, b->body) << name;
        EXPECT_EQ(a->provenance, b->provenance) << name;
        // The binary form tells -0.0 from 0.0, which == does not. The cases with negative zeros
        // depend on this to show a difference in sign.
        EXPECT_EQ(platform::to_binary(a->provenance), platform::to_binary(b->provenance)) << name;
        EXPECT_EQ(platform::to_binary(direct), platform::to_binary(staged)) << name;
        EXPECT_EQ(direct.lengths(), staged.lengths()) << name;
        // The incidence lists are compared on their own, in addition to the serialized model.
        EXPECT_TRUE(direct.indices() == staged.indices()) << name;
        EXPECT_EQ(m1.count(), m2.count()) << name;
    };
    // Nine boxes on five starting models, 45 comparisons, each labelled with both names.
    for (const History& history : histories)
        for (const Case& c : cases) agree(history.model, c, std::string(history.name) + ", " + c.name);
    // At the frame's limits, which only the finest tolerance admits: one side just above it, one
    // 10^302 times longer.
    agree(histories.back().model, {"extents 1e-149 and 1e153", {0, 0, 0}, {1e-149, 1, 1e153}}, "limits");
    // The table reaches slot reuse: a box after frees takes a freed slot at a raised generation.
    topo::Model model = freed(3, {1});
    const Made made = box(model, {0, 0, 0}, {1, 1, 1});
    // Guards the table above: if freed slots were not taken again, the histories with discarded
    // boxes would test nothing that a fresh model does not.
    EXPECT_GT(made.body.id.generation, 0u);
}

TEST(PrimitiveBox, RanksOrderTheBoxPartsAsTheirComparison) {
    std::vector<BoxPart> parts{BoxPart::Body{}, BoxPart::Shell{}};
    for (Coord c : {Coord::X, Coord::Y, Coord::Z})
        for (Side s : {Side::Min, Side::Max}) parts.push_back(BoxPart::Face{c, s});
    for (Coord c : {Coord::X, Coord::Y, Coord::Z})
        for (Side s : {Side::Min, Side::Max})
            for (Side t : {Side::Min, Side::Max}) parts.push_back(BoxPart::Edge{c, {s, t}});
    for (Side s : {Side::Min, Side::Max})
        for (Side t : {Side::Min, Side::Max})
            for (Side u : {Side::Min, Side::Max}) parts.push_back(BoxPart::Vertex{{s, t, u}});
    // The body and the shell, 6 faces, 3·4 edges and 8 vertices. A list that missed a part would
    // leave its rank unchecked.
    ASSERT_EQ(parts.size(), 28u);
    // All 784 ordered pairs, each part with itself included. Equality must agree as well as order,
    // so no two different parts may share a rank.
    for (const BoxPart& a : parts)
        for (const BoxPart& b : parts)
            EXPECT_EQ(box_rank(a) <=> box_rank(b), a <=> b) << a.text() << " vs " << b.text();
}

TEST(PrimitiveBox, AddsGeometryInItsOrder) {
    topo::Model model;
    const Made made = box(model, {0, 0, 0}, {1, 2, 3});
    // Six planes, then twelve lines in edge order, then twenty-four pcurves.
    const Vec3 c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 3}, {1, 0, 3}, {1, 2, 3}, {0, 2, 3}};
    // The lower ring, the four uprights, then the upper ring. The upper ring's first three edges
    // run from the higher corner number to the lower, against the sense of the lower ring.
    const int order[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
                              {5, 4}, {6, 5}, {7, 6}, {4, 7}};
    // The ids can be written out only because the model is fresh: slots start at 0 and every
    // generation is 0.
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_TRUE(std::holds_alternative<geom::Plane>(**model.surface(topo::SurfaceId{i, 0})));
    for (std::uint32_t i = 0; i < 12; ++i) {
        const auto l = std::get<geom::Line>(**model.curve(topo::CurveId{i, 0}));
        const Vec3 a = c[order[i][0]], b = c[order[i][1]];
        EXPECT_EQ(l.origin, a) << "edge " << i;
        const double length = (b - a).norm();
        // Exact, since the directions run along the axes and the lengths are whole numbers. It
        // shows that the direction has unit length, so the line's parameter is a distance.
        EXPECT_EQ(l.origin + length * l.direction, b) << "edge " << i;
    }
    // Each of the 12 edges is used by two faces and each use has a pcurve of its own, so ids 0 to
    // 23 exist and 24 does not.
    EXPECT_TRUE(model.contains(topo::Curve2Id{23, 0}));
    EXPECT_FALSE(model.contains(topo::Curve2Id{24, 0}));

    // Each edge's range is its length, and each use's pcurve meets the edge at both ends.
    const auto uses = *topo::faces(model, made.body);
    for (const topo::Face& use : uses) {
        const auto* f = *model.face(use.id);
        const auto frame = std::get<geom::Plane>(**model.surface(f->surface)).frame;
        for (const auto& coedge : f->loops[0].coedges) {
            const auto* e = *model.edge(coedge.edge);
            // An edge's geometry need not hold a curve, so the pointer is tested before it is
            // dereferenced.
            ASSERT_NE(e->geometry.curve(), nullptr);
            const topo::record::EdgeGeometry::Curve g{*e->geometry.curve(), e->geometry.range()};
            const auto& curve = **model.curve(g.curve);
            const auto& pcurve = **model.curve2(coedge.pcurve);
            EXPECT_TRUE(std::holds_alternative<geom::Line2>(pcurve));
            EXPECT_EQ(g.range.lo(), 0.0);
            // The middle is tested besides the ends, so that the pcurve and the edge must agree
            // parameter by parameter. Half of `hi` is the middle because the range starts at 0.
            for (double t : {g.range.lo(), g.range.hi(), 0.5 * g.range.hi()}) {
                const auto uv = pcurve.point(t);
                // A point (u, v) of the plane is the local point (u, v, 0) of its frame.
                const Vec3 on_plane = frame.to_world({uv.x, uv.y, 0});
                const Vec3 d = on_plane - curve.point(t);
                EXPECT_LT(d.norm(), 1e-15) << "t " << t;
            }
        }
    }
}

TEST(LineInPlane, TakesTheEdgesUnitDirectionIntoTheFrame) {
    // A tilted plane, where the rounding of the local direction depends on the order of steps:
    // the edge's unit direction (b - a) / |b - a|, then its local x and y, then divided by their
    // length.
    const math::Frame frame = *math::Frame::make({0.3, -1.1, 2.7}, {0.48, -0.6, 0.64}, {1, 0.25, 0});
    // Along one axis, into different quadrants and of different lengths, from about 0.6 to 13, so
    // that the division by the length rounds differently from case to case.
    const double steps[][2] = {{1, 0}, {0.3, 0.7}, {-2.5, 1.25}, {0.1, -3.3}, {7, 11}, {-0.6, -0.01}};
    topo::Model model;
    for (const auto& step : steps) {
        const Vec3 a = frame.to_world({0.2, -0.4, 0});
        const Vec3 b = a + step[0] * frame.x() + step[1] * frame.y();
        const Vec3 d = b - a;
        const double length = d.norm();
        // Divides each component by the length. Multiplying by 1/length would round twice and
        // could differ in the last bit.
        const Vec3 local = frame.vec_to_local({d.x / length, d.y / length, d.z / length});
        // Close to 1 but not always equal to it: the conversion rounds, and the edge may leave the
        // plane by a rounding error. The division below brings the direction back to unit length.
        const double planar = platform::Vec2{local.x, local.y}.norm();
        const Vec3 start = frame.to_local(a);
        const topo::Curve2Id id = *line_in_plane(model, frame, a, b);
        const auto line = std::get<geom::Line2>(**model.curve2(id));
        EXPECT_EQ(line.origin.x, start.x);
        EXPECT_EQ(line.origin.y, start.y);
        // Compared without a tolerance on purpose, because the test fixes the order of the
        // roundings and not just the direction.
        EXPECT_EQ(line.direction.x, local.x / planar) << step[0] << ", " << step[1];
        EXPECT_EQ(line.direction.y, local.y / planar) << step[0] << ", " << step[1];
    }
}

TEST(PrimitiveBox, RefusesBadCornersBeforeTouchingTheModel) {
    const double inf = std::numeric_limits<double>::infinity();
    const double big = std::numeric_limits<double>::max();
    struct Case {
        Vec3 min, max;
        const char* message;
    };
    // The messages fix the order of the checks: min finite, max finite, then the axes in turn. For
    // (1, 2e154, -1) the y length overflows, as its square is 4e308, and is reported before the
    // negative z is reached; for (1, -1, 1e300) the negative y comes before the overflowing z.
    // ±big are finite corners whose difference is not.
    const Case cases[] = {
        {{0, 0, 0}, {1, 2, -3}, "degenerate result: z extent must be positive, not -3"},
        {{NAN, 0, 0}, {1, 1, 1}, "degenerate result: min is not finite"},
        {{0, 0, 0}, {1, inf, 1}, "degenerate result: max is not finite"},
        {{NAN, 0, 0}, {inf, 1, 1}, "degenerate result: min is not finite"},
        {{1, 0, 0}, {1, 1, 1}, "degenerate result: x extent must be positive, not 0"},
        {{1, 1, 1}, {0, 0, 0}, "degenerate result: x extent must be positive, not -1"},
        {{0, 0, 0}, {1, 0, -1}, "degenerate result: y extent must be positive, not 0"},
        {{-big, 0, 0}, {big, 1, 1}, "degenerate result: x extent is not finite"},
        {{0, 0, 0}, {1, 1e-8, 1}, "degenerate result: the result has no thickness"},
        {{0, 0, 0}, {1, 1, 1e-7}, "degenerate result: the result has no thickness"},
        // Extents past about 1e154 overflow the squared length of their edges.
        {{0, 0, 0}, {1e200, 1, 1}, "degenerate result: edge length is not finite"},
        {{0, 0, 0}, {1, 2e154, -1}, "degenerate result: edge length is not finite"},
        {{0, 0, 0}, {1, -1, 1e300}, "degenerate result: y extent must be positive, not -1"},
    };
    for (const Case& c : cases) {
        // A fresh model for each case, so that one refusal cannot hide what another left behind.
        topo::Model model;
        const auto before = model.lengths();
        math::Meter meter(0);  // the checks come before the tick
        const auto made = primitive_box(model, c.min, c.max, meter);
        ASSERT_FALSE(made) << c.message;
        EXPECT_EQ(made.error().message(), c.message);
        EXPECT_NE(made.error().get_if<OpError::Degenerate>(), nullptr);
        // No entity exists yet to blame, so the error's list is empty, unlike the copy operations,
        // whose messages name the input body.
        EXPECT_TRUE(made.error().get_if<OpError::Degenerate>()->entities.empty());
        EXPECT_EQ(model.lengths(), before);
    }
    topo::Model model;
    math::Meter meter;
    // An extent equal to the tolerance 1e-7 is refused above, and one just past it is accepted, so
    // the bound itself belongs to the refused side.
    EXPECT_TRUE(primitive_box(model, {0, 0, 0}, {1, 1, 1.0000002e-7}, meter));
    // The square of 1e150 is 1e300, which still fits, so a very long side is accepted as long as
    // its squared length does not overflow.
    EXPECT_TRUE(primitive_box(model, {0, 0, 0}, {1e150, 1, 1}, meter));
}

TEST(PrimitiveBox, LineRefusesALengthThatOverflows) {
    topo::Model model;
    // The square of 1e200 exceeds the largest double, so the length is not finite although both
    // points are.
    const auto made = line(model, {0, 0, 0}, {1e100, 1e200, 0});
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), "degenerate result: edge length is not finite");
    // The model started empty, so comparing with a new one shows that no curve was added before
    // the refusal.
    EXPECT_EQ(model.lengths(), topo::Model().lengths());
    // Here the squared length is 2e300, which a double holds.
    EXPECT_TRUE(line(model, {0, 0, 0}, {1e150, 1e150, 0}));
}

TEST(PrimitiveBox, SpentBudgetStopsAtTheOneTick) {
    topo::Model model;
    box(model, {0, 0, 0}, {1, 1, 1});
    const auto before = model.lengths();
    // Equal lengths would not show a changed face list, so the earlier box's faces are walked
    // before and after the refused call.
    const auto walk_before = topo::walk(model, topo::Body{topo::BodyId{0, 0}})->faces;
    math::Meter meter(0);
    const auto made = primitive_box(model, {0, 0, 0}, {1, 2, 3}, meter);
    ASSERT_FALSE(made);
    ASSERT_NE(made.error().get_if<OpError::Interrupted>(), nullptr);
    EXPECT_EQ(made.error().message(), "interrupted: the budget of 0 steps is spent");
    EXPECT_EQ(model.lengths(), before);
    EXPECT_EQ(topo::walk(model, topo::Body{topo::BodyId{0, 0}})->faces, walk_before);

    math::Meter one(1);
    // One tick pays for the whole box, whereas a copy spends one for each face, so a budget of 1
    // is enough here.
    EXPECT_TRUE(primitive_box(model, {0, 0, 0}, {1, 2, 3}, one));
    EXPECT_EQ(one.count(), 1u);
}

TEST(PrimitiveBox, FailureInsideTheTransactionRollsBack) {
    topo::Model model;
    box(model, {0, 0, 0}, {1, 1, 1});
    const auto before = model.lengths();
    // Five frames are refused as a broken invariant before anything is added.
    const math::Frame frames[1] = {math::Frame::world()};
    // A wrong number of frames is a broken precondition and is thrown, not returned as an error.
    // The cast discards the result that never arrives.
    EXPECT_THROW((void)euler_box(model, 1e-7, {}, {}, frames, false), InternalFault);
    // The call ran outside any transaction, so nothing could have been rolled back: unchanged
    // lengths mean that it threw before adding anything.
    EXPECT_EQ(model.lengths(), before);
    // A face the face list does not know fails as a missing role index, inside a transaction.
    const auto result = model.transaction([&]() -> std::expected<void, OpError> {
        const std::array<Vec3, 4> lower{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}};
        const std::array<Vec3, 4> upper{Vec3{0, 0, 1}, Vec3{1, 0, 1}, Vec3{1, 1, 1}, Vec3{0, 1, 1}};
        std::vector<math::Frame> six(6, math::Frame::world());
        auto [builder, faces] = NORVE_TRY(euler_box(model, 1e-7, lower, upper, six, false));
        // The builder still holds the box's six faces while the list now names five, so the search
        // for a face's position in the list must come up empty.
        faces.pop_back();
        // The last argument says what was being looked up and reappears in the message checked
        // below.
        return plane_pcurves(model, builder, faces, six, "a box face's role index");
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "kernel bug: a box face's role index was not found");
    // The same lengths as before the box was built, although its topology had already been made
    // when the error was returned.
    EXPECT_EQ(model.lengths(), before);
}

}  // namespace
}  // namespace norve::ops
