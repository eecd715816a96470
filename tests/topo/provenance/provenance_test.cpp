/*
 * Exercises a record that ties origins, which are shapes or roles, to the shapes generated or
 * modified from them, next to a set of deleted shapes. The first tests fill a record by appends
 * and read it back through its lists, its text and its reverse lookups. Later ones chain two
 * records with `then` and rewrite ids with `mapped`, feeding tables of small records built by
 * `record` and comparing whole records with ==. List order counts in that comparison, so the order
 * of the appends in a test is part of what it checks.
 */
#include "topo/provenance/provenance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

constexpr Orientation kF = Orientation::Forward;
constexpr Orientation kR = Orientation::Reversed;

// Generation 0 and forward are the defaults, so `f(2)` and `f(2, kR)` share an id and differ only
// in orientation.
Shape f(std::uint32_t i, Orientation o = kF) { return Shape(EntityId(FaceId{i, 0}), o); }
Shape e(std::uint32_t i, Orientation o = kF) { return Shape(EntityId(EdgeId{i, 0}), o); }
Role face_role(Coord c, Side s) { return Role::box(BoxPart::Face{c, s}); }

// Copies the view into a vector, since std::span has no == of its own for EXPECT_EQ to use.
std::vector<Shape> list(std::span<const Shape> s) { return {s.begin(), s.end()}; }

TEST(PushOnce, KeepsFirstSeenOrderWithoutRepeats) {
    std::vector<Shape> l;
    // The second `f(1)` and the last `f(2)` are dropped, while `f(2, kR)` stays because
    // orientation is part of a shape's identity: five pushes leave three.
    for (Shape s : {f(1), f(2), f(1), f(2, kR), f(2)}) push_once(l, s);
    EXPECT_EQ(l, (std::vector<Shape>{f(1), f(2), f(2, kR)}));
}

TEST(Provenance, AddsOutputsOncePerOrientation) {
    Provenance p;
    const Origin o = face_role(Coord::Z, Side::Max);
    p.add_generated(o, f(5));
    p.add_generated(o, f(5, kR));
    p.add_generated(o, f(5));
    // A typed `Body` is accepted where a shape is expected and is listed as the shape of the same
    // id, generation and orientation.
    p.add_generated(o, Body{BodyId{2, 1}, kR});
    EXPECT_EQ(list(p.generated_from(o)), (std::vector<Shape>{f(5), f(5, kR), Shape(EntityId(BodyId{2, 1}), kR)}));
    // Asking about something never recorded yields an empty result in all three lookups, not an
    // error.
    EXPECT_TRUE(p.generated_from(face_role(Coord::X, Side::Min)).empty());
    EXPECT_TRUE(p.modified_from(f(5)).empty());
    EXPECT_TRUE(p.origins(f(99)).empty());
}

// Long lists (past the length a list is scanned to) keep their first-seen order without
// repeats under every way a record is filled: its appends, `then`, `mapped`, and appends to a
// record read from parts; records equal in their lists compare equal whatever they were built by.
TEST(Provenance, LongListsKeepFirstSeenOrderWithoutRepeats) {
    const Origin role = face_role(Coord::Z, Side::Max);
    std::vector<Shape> want;
    Provenance p;
    for (std::uint32_t k = 0; k < 200; ++k) {
        // The first 70 steps give faces 0 to 69 forward, the next 70 the same faces reversed, and
        // the last 60 repeat forward ones. For example k = 5 and k = 145 both give `f(5)`, while k
        // = 75 gives it reversed, so 140 of the 200 are distinct.
        const Shape s = f(k % 70, k % 140 < 70 ? kF : kR);
        p.add_generated(role, s);
        p.add_modified(e(1), s);
        // A plain linear search builds the expected list, so it shares no code with the record
        // under test.
        if (std::find(want.begin(), want.end(), s) == want.end()) want.push_back(s);
    }
    ASSERT_EQ(want.size(), 140u);
    EXPECT_EQ(list(p.generated_from(role)), want);
    EXPECT_EQ(list(p.modified_from(e(1))), want);

    // The lists are handed over ready made, so nothing has passed through the appends of `q` yet.
    // The 140 repeats that follow must still be recognised from those lists, and only `f(500)` may
    // be added, at the end.
    Provenance q = Provenance::from_parts(p.generated(), p.modified(), {});
    EXPECT_EQ(q, p);
    for (const Shape& s : want) q.add_generated(role, s);
    q.add_generated(role, f(500));
    std::vector<Shape> longer = want;
    longer.push_back(f(500));
    EXPECT_EQ(list(q.generated_from(role)), longer);
    // Composing with an empty record and mapping through an empty map must both leave the order
    // alone, even at this length.
    EXPECT_EQ(list(p.then(Provenance()).generated_from(role)), want);
    EXPECT_EQ(list(p.mapped(IdMap()).modified_from(e(1))), want);
    // Filled one relation after the other and without repeats, where `p` was filled alternately
    // with repeats. Equality must see just the resulting lists.
    Provenance r;
    for (const Shape& s : want) r.add_generated(role, s);
    for (const Shape& s : want) r.add_modified(e(1), s);
    EXPECT_EQ(r, p);
}

TEST(Provenance, TextListsGeneratedThenModifiedThenDeleted) {
    Provenance p;
    // The deletion goes in first and the generated entry last, so the order of the text cannot
    // come from the order of the calls.
    p.add_deleted(e(3));
    p.add_modified(f(2), f(7));
    p.add_modified(f(2), f(8));
    p.add_generated(face_role(Coord::Z, Side::Max), f(5));
    EXPECT_EQ(p.text(), "box:Face(Z, Max) generated +f5\n+f2 modified +f7 +f8\n+e3 deleted\n");
    EXPECT_EQ(Provenance().text(), "");

    Provenance q;
    // Within a section, lines follow the order of origins: the edge comes before both roles, and
    // box before cylinder although the cylinder was added first. The deleted edge, added twice,
    // prints once.
    q.add_generated(e(1, kR), f(4));
    q.add_generated(Role::cylinder(CylinderPart::Wall), f(6));
    q.add_generated(face_role(Coord::X, Side::Min), f(9));
    q.add_deleted(f(1, kR));
    q.add_deleted(e(0));
    q.add_deleted(e(0));
    EXPECT_EQ(q.text(),
              "-e1 generated +f4\nbox:Face(X, Min) generated +f9\ncylinder:Wall generated +f6\n+e0 deleted\n-f1 deleted\n");
}

TEST(Provenance, OriginsPutEntitiesFirstAndGeneratedBeforeModified) {
    Provenance p;
    const Role role = face_role(Coord::X, Side::Max);
    p.add_generated(role, f(5));
    p.add_modified(f(1), f(5));
    p.add_generated(f(1), f(5));
    p.add_generated(e(0), f(6));
    // The answer is ordered by origin and then by relation, not by insertion: the role was added
    // first and comes last. The entry for `f(6)` has no part in it.
    const auto got = p.origins(f(5));
    // Stops the test here if the count is off, since the lines below index into the result.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(Relation::Generated, Origin(f(1))));
    EXPECT_EQ(got[1], std::make_pair(Relation::Modified, Origin(f(1))));
    EXPECT_EQ(got[2], std::make_pair(Relation::Generated, Origin(role)));

    p.add_deleted(f(9));
    // A deleted shape is neither an output nor an origin, so `f(9)` is missing from both sets.
    EXPECT_EQ(p.outputs(), (std::set<Shape>{f(5), f(6)}));
    EXPECT_EQ(p.origins_recorded(), (std::set<Origin>{Origin(e(0)), Origin(f(1)), Origin(role)}));
    EXPECT_TRUE(p.is_deleted(f(9)));
    EXPECT_FALSE(p.is_deleted(f(9, kR)));
}

TEST(Provenance, EqualityComparesListOrder) {
    Provenance a, b;
    a.add_modified(f(1), f(2));
    a.add_modified(f(1), f(3));
    b.add_modified(f(1), f(3));
    b.add_modified(f(1), f(2));
    EXPECT_NE(a, b);
    Provenance c = a;
    EXPECT_EQ(a, c);
    c.add_deleted(e(1));
    EXPECT_NE(a, c);
}

// A small language for records: generated and modified entries and a deleted set.
struct Entry { Origin origin; std::vector<Shape> shapes; };
// Appends in the order written, so the lists of a table row are the lists of the record. A
// modified entry must have an entity as its origin, since `entity()` is dereferenced; roles belong
// in the generated entries.
Provenance record(std::vector<Entry> generated, std::vector<Entry> modified, std::set<Shape> deleted) {
    Provenance p;
    for (const Entry& en : generated)
        for (Shape s : en.shapes) p.add_generated(en.origin, s);
    for (const Entry& en : modified)
        for (Shape s : en.shapes) p.add_modified(*en.origin.entity(), s);
    for (Shape s : deleted) p.add_deleted(s);
    return p;
}

TEST(ProvenanceThen, ComposesTheChainAgainstTheFirstInputs) {
    const Role top = face_role(Coord::Z, Side::Max);
    const Role bottom = face_role(Coord::Z, Side::Min);
    struct Case { const char* name; Provenance first, next, expected; };
    // Each row gives two steps and the single record that should equal both. With `top` giving f4
    // and `next` deleting f4 and f8, f4 disappears because the first step made it, while f8 counts
    // as an input of the whole chain and is deleted. Likewise, when f0 became f1 and f2 and both
    // are deleted, f0 itself ends up deleted.
    const Case cases[] = {
        {"a box face split in two: the role lists the pieces in next's order",
         record({{top, {f(0)}}, {bottom, {f(1)}}}, {}, {}),
         record({}, {{f(0), {f(7), f(6)}}}, {}),
         record({{top, {f(7), f(6)}}, {bottom, {f(1)}}}, {}, {})},
        {"next generated from a modified piece and modified it again",
         record({}, {{f(0), {f(1)}}}, {}),
         record({{f(1), {f(2)}}}, {{f(1), {f(3)}}}, {}),
         record({{f(0), {f(2)}}}, {{f(0), {f(3)}}}, {})},
        {"next deleted one piece and left the other",
         record({}, {{f(0), {f(1), f(2)}}}, {}),
         record({}, {}, {f(1)}),
         record({}, {{f(0), {f(2)}}}, {})},
        {"next deleted every piece: the input is deleted",
         record({}, {{f(0), {f(1), f(2)}}}, {}),
         record({}, {}, {f(1), f(2)}),
         record({}, {}, {f(0)})},
        {"next deleted a generated face: the entry goes, nothing is deleted",
         record({{top, {f(4)}}}, {}, {}),
         record({}, {}, {f(4)}),
         record({}, {}, {})},
        {"an input first left alone: next's entry is carried over",
         record({{top, {f(4)}}}, {}, {}),
         record({}, {{e(9), {e(10), e(11)}}}, {}),
         record({{top, {f(4)}}}, {{e(9), {e(10), e(11)}}}, {})},
        {"next's deleted set: only entities first never produced join",
         record({{top, {f(4)}}}, {}, {e(1)}),
         record({}, {}, {f(4), f(8)}),
         record({}, {}, {e(1), f(8)})},
        {"generated from an output: the images join before the output itself",
         record({{top, {f(4)}}}, {}, {}),
         record({{f(4), {e(5), e(6)}}}, {}, {}),
         record({{top, {e(5), e(6), f(4)}}}, {}, {})},
        {"the opposite orientation does not match",
         record({{top, {f(4)}}}, {}, {}),
         record({}, {{f(4, kR), {f(5)}}}, {}),
         record({{top, {f(4)}}}, {{f(4, kR), {f(5)}}}, {})},
        {"a role of next merges after the composed entries",
         record({{top, {f(4)}}}, {}, {}),
         record({{top, {f(9), f(4)}}, {bottom, {f(8)}}}, {}, {}),
         record({{top, {f(4), f(9)}}, {bottom, {f(8)}}}, {}, {})},
        {"modified then generated only: the piece stays modified, images are generated",
         record({}, {{f(0), {f(1)}}}, {}),
         record({{f(1), {e(2)}}}, {}, {}),
         record({{f(0), {e(2)}}}, {{f(0), {f(1)}}}, {})},
    };
    for (const auto& c : cases) {
        const Provenance got = c.first.then(c.next);
        // Both texts are printed on a mismatch, because the row's name alone does not show which
        // list or order differs.
        EXPECT_EQ(got, c.expected) << c.name << "\ngot:\n" << got.text() << "expected:\n" << c.expected.text();
    }
}

TEST(ProvenanceThen, EmptyRecordsAreNeutral) {
    // Has a generated entry, a modified entry and a deletion, so that losing any of the three on
    // either side of `then` would show.
    const Provenance p = record({{face_role(Coord::X, Side::Min), {f(1), f(2)}}}, {{e(0), {e(3), e(4)}}}, {e(7)});
    EXPECT_EQ(p.then(Provenance()), p);
    EXPECT_EQ(Provenance().then(p), p);
}

TEST(ProvenanceMapped, RewritesEntitiesAndKeepsRoles) {
    const Role top = face_role(Coord::Z, Side::Max);
    IdMap map;
    // Faces 1 and 2 share one target, which forces a merge: f1 giving e5, f3 and f2 giving f3, e6
    // become one entry giving e50, f11, e6, with the image of f3 kept once.
    map.faces = {{FaceId{1, 0}, FaceId{10, 2}}, {FaceId{2, 0}, FaceId{10, 2}}, {FaceId{3, 0}, FaceId{11, 0}}};
    map.edges = {{EdgeId{5, 0}, EdgeId{50, 0}}};
    map.vertices = {{VertexId{1, 0}, VertexId{60, 0}}};  // never consulted for a face of index 1

    // Built by hand because `f` makes generation 0 only, and the mapped id has generation 2.
    const Shape f10 = Shape(EntityId(FaceId{10, 2}), kF);
    struct Case { const char* name; Provenance in, expected; };
    const Case cases[] = {
        {"two old faces map to one: entries merge, images kept once",
         record({}, {{f(1), {e(5), f(3)}}, {f(2), {f(3), e(6)}}}, {}),
         record({}, {{f10, {e(50), f(11), e(6)}}}, {})},
        {"roles pass unchanged, orientations are kept, unmapped ids stay",
         record({{top, {f(1, kR), f(2, kR), f(7)}}, {e(5, kR), {f(3)}}}, {}, {f(2), e(8)}),
         record({{Origin(Shape(EntityId(EdgeId{50, 0}), kR)), {f(11)}},
                 {top, {Shape(EntityId(FaceId{10, 2}), kR), f(7)}}},
                {}, {f10, e(8)})},
        {"an entry whose origin moves reorders by the new origins",
         record({{f(3), {e(1)}}, {f(4), {e(2)}}}, {}, {}),
         record({{f(4), {e(2)}}, {f(11), {e(1)}}}, {}, {})},
    };
    for (const auto& c : cases) {
        const Provenance got = c.in.mapped(map);
        EXPECT_EQ(got, c.expected) << c.name << "\ngot:\n" << got.text();
        // The text lists entries in order of origin, so it also shows where a moved origin lands:
        // f3 sorts before f4, but as f11 it comes after.
        EXPECT_EQ(got.text(), c.expected.text()) << c.name;
    }
    // No id is in an empty map, so every one stays and the record comes back equal.
    const Provenance p = record({{top, {f(1)}}}, {{e(0), {e(3)}}}, {e(7)});
    EXPECT_EQ(p.mapped(IdMap{}), p);
}

}  // namespace
}  // namespace norve::topo
