// tests/ops/boolean/record_test.cpp: the provenance record of whole booleans of boxes, read through
// the result's geometry: which operand entity became which result entity, and in what order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ops/boolean/boolean.h"
#include "support/ops/expect_ok.h"
#include "support/ops/query_fixture.h"
#include "topo/walk.h"

namespace norve::ops::boolean {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::made_box;
using ops::testing::ok;
using platform::Vec3;
using topo::BoxPart;
using topo::Coord;
using topo::Origin;
using topo::Relation;
using topo::Role;
using topo::Shape;
using topo::Side;

using Shapes = std::vector<Shape>;

Shapes listed(std::span<const Shape> shapes) { return {shapes.begin(), shapes.end()}; }
Shapes generated(const topo::Provenance& p, Shape origin) { return listed(p.generated_from(Origin(origin))); }
Shapes modified(const topo::Provenance& p, Shape origin) { return listed(p.modified_from(Origin(origin))); }

// In no list: neither an origin nor an output nor deleted.
bool untouched(const topo::Provenance& p, Shape s) {
    return p.generated_from(Origin(s)).empty() && p.modified_from(Origin(s)).empty() && !p.is_deleted(s) &&
           p.origins(s).empty();
}

// Every shape of the record, origin, output or deleted, is forward.
bool all_forward(const topo::Provenance& p) {
    const auto forward = [](const Shape& s) { return s.orientation == topo::Orientation::Forward; };
    for (const Origin& o : p.origins_recorded())
        if (o.entity() && !forward(*o.entity())) return false;
    const std::set<Shape> outputs = p.outputs();
    return std::all_of(outputs.begin(), outputs.end(), forward) &&
           std::all_of(p.deleted().begin(), p.deleted().end(), forward);
}

// The axis-aligned bounds of some points.
struct Bounds {
    Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    void add(Vec3 p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    bool operator==(const Bounds& o) const { return near(lo, o.lo) && near(hi, o.hi); }
    static bool near(Vec3 a, Vec3 b) { return (a - b).norm() < 1e-9; }
};

Vec3 point(const topo::Model& model, topo::Vertex v) { return (*model.vertex(v.id))->point; }

// The bounds of a face's vertices (the boxes' faces are planar polygons, so this is the face's box).
Bounds face_bounds(const topo::Model& model, topo::Face face) {
    Bounds b;
    for (const topo::Edge& e : ok(topo::edges_of(model, face))) {
        const auto [u, v] = ok(topo::vertices_of(model, e));
        b.add(point(model, u));
        b.add(point(model, v));
    }
    return b;
}

// The one face of `body` whose box is [lo, hi]; fails the test otherwise.
std::optional<topo::Face> face_spanning(const topo::Model& model, topo::Body body, Vec3 lo, Vec3 hi) {
    const Bounds want{lo, hi};
    std::optional<topo::Face> found;
    for (const topo::Face& f : ok(topo::faces(model, body))) {
        if (!(face_bounds(model, f) == want)) continue;
        EXPECT_FALSE(found) << "two faces span the same box";
        found = topo::Face{f.id};
    }
    EXPECT_TRUE(found) << "no face spans the box";
    return found;
}

std::optional<topo::Vertex> vertex_at(const topo::Model& model, topo::Body body, Vec3 p) {
    for (const topo::Vertex& v : ok(topo::vertices(model, body)))
        if (Bounds::near(point(model, v), p)) return topo::Vertex{v.id};
    ADD_FAILURE() << "no vertex at the point";
    return std::nullopt;
}

std::optional<topo::Edge> edge_between(const topo::Model& model, topo::Body body, Vec3 p, Vec3 q) {
    for (const topo::Edge& e : ok(topo::edges(model, body))) {
        const auto [u, v] = ok(topo::vertices_of(model, e));
        const Vec3 a = point(model, u), b = point(model, v);
        if ((Bounds::near(a, p) && Bounds::near(b, q)) || (Bounds::near(a, q) && Bounds::near(b, p)))
            return topo::Edge{e.id};
    }
    ADD_FAILURE() << "no edge between the points";
    return std::nullopt;
}

// A box with the entities its record names by role.
struct Box {
    Made made;
    Shape face(Coord c, Side s) const { return only(Role::box(BoxPart::Face{c, s})); }
    Shape shell() const { return only(Role::box(BoxPart::Shell{})); }
    Shape body() const { return made.body; }
    Shape only(const Role& r) const {
        const auto out = made.provenance.generated_from(Origin(r));
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? Shape{} : out[0];
    }
};

Box box(topo::Model& model, Vec3 lo, Vec3 hi) { return {made_box(model, lo, hi)}; }

std::vector<topo::Shell> result_shells(const topo::Model& model, topo::Body body) {
    return ok(topo::shells(model, body));
}

using Operation = std::expected<Made, OpError> (*)(topo::Model&, topo::Body, topo::Body, math::Meter&);

// Two boxes and one boolean of them, whose record must name every shape forward.
struct Pair {
    topo::Model model;
    Box first, second;
    Made made;

    Pair(Operation operation, Vec3 lo0, Vec3 hi0, Vec3 lo1, Vec3 hi1)
        : first(box(model, lo0, hi0)), second(box(model, lo1, hi1)) {
        math::Meter meter;
        made = ok(operation(model, first.made.body, second.made.body, meter));
        EXPECT_TRUE(all_forward(made.provenance)) << made.provenance.text();
    }
};

// The notch cut of (0,0,0)-(2,2,2) by (1,1,1)-(3,3,3).
struct Notch : Pair {
    const Box& target = first;
    const Box& tool = second;
    Notch() : Pair(cut, {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3}) {}
};

// The fuse of (0,0,0)-(2,2,2) and (1,0,0)-(3,2,2), which share their y and z faces' planes: A's x = 2 face
// lies inside B and B's x = 1 face inside A; the four faces of each on a shared plane are cut in two at the
// other's end.
TEST(BooleanRecord, AFuseOfOverlappingBoxesModifiesCutFacesIntoTheirPiecesAndDeletesInnerOnes) {
    Pair run(fuse, {0, 0, 0}, {2, 2, 2}, {1, 0, 0}, {3, 2, 2});
    const topo::Model& model = run.model;
    const Box &a = run.first, &b = run.second;
    const Made& made = run.made;
    const topo::Provenance& p = made.provenance;

    // Whole faces keep their ids and are in no list.
    const std::vector<topo::Face> result = ok(topo::faces(model, made.body));
    for (const Shape s : {a.face(Coord::X, Side::Min), b.face(Coord::X, Side::Max)}) {
        EXPECT_TRUE(untouched(p, s)) << s.text() << "\n" << p.text();
        const auto same = [&](const topo::Face& f) { return Shape(topo::Face{f.id}) == s; };
        EXPECT_NE(std::find_if(result.begin(), result.end(), same), result.end());
    }
    // The faces inside the other box have no image.
    for (const Shape s : {a.face(Coord::X, Side::Max), b.face(Coord::X, Side::Min)}) {
        EXPECT_TRUE(p.is_deleted(s)) << s.text();
        EXPECT_TRUE(modified(p, s).empty() && generated(p, s).empty()) << s.text();
    }
    // A's faces on the shared planes keep both halves: the half outside B as a piece of its own, the half on
    // B's face as the piece standing for both (the first operand's piece is kept). B's keep only the half
    // beyond A, and generate the shared half as its coincident partner.
    struct Plane {
        Coord coord;
        Side side;
        Vec3 lo, mid_lo, mid_hi, hi;  // the half at x < 1: lo..mid_hi; the shared half: mid_lo..hi
    };
    const std::vector<Plane> planes = {
        {Coord::Y, Side::Min, {0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {2, 0, 2}},
        {Coord::Y, Side::Max, {0, 2, 0}, {1, 2, 0}, {1, 2, 2}, {2, 2, 2}},
        {Coord::Z, Side::Min, {0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {2, 2, 0}},
        {Coord::Z, Side::Max, {0, 0, 2}, {1, 0, 2}, {1, 2, 2}, {2, 2, 2}},
    };
    for (const Plane& plane : planes) {
        SCOPED_TRACE(static_cast<int>(plane.coord) * 2 + static_cast<int>(plane.side));
        const auto near = face_spanning(model, made.body, plane.lo, plane.mid_hi);
        const auto shared = face_spanning(model, made.body, plane.mid_lo, plane.hi);
        Vec3 far_lo = plane.mid_lo, far_hi = plane.hi;
        far_lo.x += 1.0;
        far_hi.x += 1.0;
        const auto far = face_spanning(model, made.body, far_lo, far_hi);
        ASSERT_TRUE(near && shared && far);
        const Shape own = a.face(plane.coord, plane.side), other = b.face(plane.coord, plane.side);
        const Shapes pieces = modified(p, own);
        EXPECT_EQ(std::set<Shape>(pieces.begin(), pieces.end()), (std::set<Shape>{*near, *shared})) << p.text();
        EXPECT_EQ(modified(p, other), Shapes{*far}) << p.text();
        const Shapes partner = generated(p, other);
        ASSERT_FALSE(partner.empty());
        EXPECT_EQ(partner.front(), Shape(*shared)) << p.text();
        EXPECT_FALSE(p.is_deleted(own) || p.is_deleted(other));
    }
    // Both bodies and both shells became the result's.
    const std::vector<topo::Shell> shells = result_shells(model, made.body);
    ASSERT_EQ(shells.size(), 1u);
    for (const Box* x : {&a, &b}) {
        EXPECT_EQ(modified(p, x->body()), Shapes{made.body});
        EXPECT_EQ(modified(p, x->shell()), Shapes{topo::Shell{shells[0].id}});
    }
}

// A face that the other box crosses as a bar keeps two pieces, listed in split order: by the sorted
// entities that bound each (here the operand edges at x = 0 and x = 2 first), computed from the operands.
TEST(BooleanRecord, AFaceCutIntoTwoKeptPiecesListsThemInSplitOrder) {
    Pair run(fuse, {0, 0, 0}, {2, 2, 2}, {0.5, -1, 1}, {1.5, 3, 3});
    const topo::Model& model = run.model;
    const Box &a = run.first, &bar = run.second;
    const Made& made = run.made;
    const topo::Provenance& p = made.provenance;
    const auto left = face_spanning(model, made.body, {0, 0, 2}, {0.5, 2, 2});
    const auto right = face_spanning(model, made.body, {1.5, 0, 2}, {2, 2, 2});
    ASSERT_TRUE(left && right);

    // The top's edges at x = 0 and x = 2, and the edges at y = 0 and y = 2 that both pieces share.
    const auto top_edge = [&](Vec3 p0, Vec3 p1) { return Shape(*edge_between(model, a.made.body, p0, p1)); };
    const Shape x0 = top_edge({0, 0, 2}, {0, 2, 2}), x2 = top_edge({2, 0, 2}, {2, 2, 2});
    const Shape y0 = top_edge({0, 0, 2}, {2, 0, 2}), y2 = top_edge({0, 2, 2}, {2, 2, 2});
    const Shape top = a.face(Coord::Z, Side::Max);
    const auto key = [&](std::initializer_list<Shape> shapes) {
        std::set<Shape> s(shapes);
        return Shapes(s.begin(), s.end());
    };
    const Shapes left_key = key({x0, y0, y2, top, bar.face(Coord::X, Side::Min)});
    const Shapes right_key = key({x2, y0, y2, top, bar.face(Coord::X, Side::Max)});
    const Shapes want = left_key < right_key ? Shapes{*left, *right} : Shapes{*right, *left};
    EXPECT_EQ(modified(p, top), want) << p.text();
}

TEST(BooleanRecord, ACutDeletesTheWholeToolAndWhatReachesTheResultIsGeneratedFromIt) {
    Notch n;
    const topo::Provenance& p = n.made.provenance;
    const topo::Body tool = n.tool.made.body;
    // The walks give each entity in the orientation of its first use; the record names them forward.
    for (const topo::Vertex& v : ok(topo::vertices(n.model, tool))) EXPECT_TRUE(p.is_deleted(topo::Vertex{v.id}));
    for (const topo::Edge& e : ok(topo::edges(n.model, tool))) EXPECT_TRUE(p.is_deleted(topo::Edge{e.id}));
    for (const topo::Face& f : ok(topo::faces(n.model, tool))) {
        EXPECT_TRUE(p.is_deleted(topo::Face{f.id}));
        EXPECT_TRUE(modified(p, topo::Face{f.id}).empty());
    }
    EXPECT_TRUE(p.is_deleted(n.tool.shell()) && p.is_deleted(n.tool.body()));
    EXPECT_TRUE(generated(p, n.tool.shell()).empty() && generated(p, n.tool.body()).empty()) << p.text();

    // The notch's three faces are the tool's low faces; its corner is the tool's corner vertex.
    const std::vector<std::pair<Shape, std::pair<Vec3, Vec3>>> notch_faces = {
        {n.tool.face(Coord::X, Side::Min), {{1, 1, 1}, {1, 2, 2}}},
        {n.tool.face(Coord::Y, Side::Min), {{1, 1, 1}, {2, 1, 2}}},
        {n.tool.face(Coord::Z, Side::Min), {{1, 1, 1}, {2, 2, 1}}},
    };
    for (const auto& [origin, span] : notch_faces) {
        const auto face = face_spanning(n.model, n.made.body, span.first, span.second);
        ASSERT_TRUE(face);
        const Shapes out = generated(p, origin);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front(), Shape(*face)) << p.text();
        EXPECT_EQ(p.origins(*face), (std::vector<std::pair<Relation, Origin>>{{Relation::Generated, Origin(origin)}}));
    }
    const auto corner = vertex_at(n.model, n.made.body, {1, 1, 1});
    const auto tool_corner = vertex_at(n.model, tool, {1, 1, 1});
    ASSERT_TRUE(corner && tool_corner);
    EXPECT_EQ(generated(p, *tool_corner), Shapes{*corner});
    for (const Shape far : {n.tool.face(Coord::X, Side::Max), n.tool.face(Coord::Y, Side::Max),
                            n.tool.face(Coord::Z, Side::Max)})
        EXPECT_TRUE(generated(p, far).empty()) << far.text();

    EXPECT_EQ(modified(p, n.target.body()), Shapes{n.made.body});
    EXPECT_FALSE(p.is_deleted(n.target.body()));
}

// What the cut's own records add comes after the operands' images: a tool edge piercing the target's top
// generates its piece inside the target, then the piercing vertex; the top generates the new vertices
// before the section edges.
TEST(BooleanRecord, ThePavingsOwnRecordsFollowTheOperandImages) {
    Notch n;
    const topo::Provenance& p = n.made.provenance;
    const auto tool_edge = edge_between(n.model, n.tool.made.body, {1, 1, 1}, {1, 1, 3});
    const auto piece = edge_between(n.model, n.made.body, {1, 1, 1}, {1, 1, 2});
    const auto pierce = vertex_at(n.model, n.made.body, {1, 1, 2});
    ASSERT_TRUE(tool_edge && piece && pierce);
    EXPECT_EQ(generated(p, *tool_edge), (Shapes{*piece, *pierce})) << p.text();

    const Shape top = n.target.face(Coord::Z, Side::Max);
    const Shapes out = generated(p, top);
    const auto of_kind = [](topo::EntityKind k) { return [k](const Shape& s) { return s.id.kind() == k; }; };
    const auto first_edge = std::find_if(out.begin(), out.end(), of_kind(topo::EntityKind::Edge));
    ASSERT_NE(first_edge, out.end()) << p.text();
    EXPECT_TRUE(std::all_of(out.begin(), first_edge, of_kind(topo::EntityKind::Vertex)));
    EXPECT_TRUE(std::all_of(first_edge, out.end(), of_kind(topo::EntityKind::Edge)));
    EXPECT_NE(std::find(out.begin(), first_edge, Shape(*pierce)), first_edge) << p.text();
    // The top was cut: modified into the piece that remains, never generated from itself.
    EXPECT_EQ(modified(p, top).size(), 1u);
}

TEST(BooleanRecord, ACavityShellIsGeneratedFromTheToolsShell) {
    Pair run(cut, {0, 0, 0}, {4, 4, 4}, {1, 1, 1}, {2, 2, 2});
    const topo::Model& model = run.model;
    const Box &target = run.first, &tool = run.second;
    const Made& made = run.made;
    const topo::Provenance& p = made.provenance;
    const std::vector<topo::Shell> shells = result_shells(model, made.body);
    ASSERT_EQ(shells.size(), 2u);
    EXPECT_EQ(generated(p, tool.shell()), Shapes{topo::Shell{shells[1].id}}) << p.text();
    EXPECT_EQ(modified(p, target.shell()), Shapes{topo::Shell{shells[0].id}});
    EXPECT_TRUE(p.is_deleted(tool.shell()) && !p.is_deleted(target.shell()));
    // The target's faces are whole and the tool's faces each generate one cavity face.
    for (const topo::Face& f : ok(topo::faces(model, target.made.body))) EXPECT_TRUE(untouched(p, topo::Face{f.id}));
    for (const topo::Face& f : ok(topo::faces(model, tool.made.body)))
        EXPECT_EQ(generated(p, topo::Face{f.id}).size(), 1u);
}

// A body wholly inside the other: its body still becomes the result's, while its faces and shell have no image.
TEST(BooleanRecord, AFuseWithABodyInsideKeepsItsBodyAndDeletesItsShell) {
    Pair run(fuse, {0, 0, 0}, {4, 4, 4}, {1, 1, 1}, {2, 2, 2});
    const topo::Model& model = run.model;
    const Box &outer = run.first, &inner = run.second;
    const Made& made = run.made;
    const topo::Provenance& p = made.provenance;
    EXPECT_EQ(modified(p, inner.body()), Shapes{made.body});
    EXPECT_TRUE(p.is_deleted(inner.shell()));
    for (const topo::Face& f : ok(topo::faces(model, inner.made.body))) EXPECT_TRUE(p.is_deleted(topo::Face{f.id}));
    for (const topo::Face& f : ok(topo::faces(model, outer.made.body))) EXPECT_TRUE(untouched(p, topo::Face{f.id}));
}

// The fuse of (0,0,0)-(2,2,2) and (1,1,1)-(3,3,3): A's edge along x at y = z = 2 pierces B's face x = 1 at
// (1, 2, 2); A's face y = 2 and B's face x = 1 meet along x = 1, y = 2 from z = 1 to z = 2.
TEST(BooleanRecord, NewVerticesAndSectionEdgesAreGeneratedFromWhatMeetsThere) {
    Pair run(fuse, {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3});
    const topo::Model& model = run.model;
    const Box &a = run.first, &b = run.second;
    const Made& made = run.made;
    const topo::Provenance& p = made.provenance;

    const auto vertex = vertex_at(model, made.body, {1, 2, 2});
    const auto piercing = edge_between(model, a.made.body, {0, 2, 2}, {2, 2, 2});
    ASSERT_TRUE(vertex && piercing);
    const Shape pierced = b.face(Coord::X, Side::Min);
    // Exactly the entities through the point may have made it: the edge, A's two faces along it, B's face.
    const std::set<Shape> through = {*piercing, a.face(Coord::Y, Side::Max), a.face(Coord::Z, Side::Max), pierced};
    std::set<Shape> from;
    for (const auto& [relation, origin] : p.origins(*vertex)) {
        EXPECT_EQ(relation, Relation::Generated);
        from.insert(*origin.entity());
    }
    EXPECT_TRUE(from.contains(*piercing) && from.contains(pierced)) << p.text();
    EXPECT_TRUE(std::includes(through.begin(), through.end(), from.begin(), from.end())) << p.text();

    const auto section = edge_between(model, made.body, {1, 2, 1}, {1, 2, 2});
    ASSERT_TRUE(section);
    EXPECT_EQ(p.origins(*section),
              (std::vector<std::pair<Relation, Origin>>{{Relation::Generated, Origin(a.face(Coord::Y, Side::Max))},
                                                        {Relation::Generated, Origin(pierced)}}))
        << p.text();
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean
