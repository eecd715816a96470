/*
 * Tests the import of a serialized body into a model: it either succeeds or fails with an exact
 * message and leaves the model's state as it was. Most tests write the second of two boxes, decode
 * the bytes, bend the id map or the entity slots, encode again and read the result. The bent
 * streams pin the order of the checks: copying the topology, the id map, the tolerances, then the
 * full checker. The last tests cover budgets that run out, the chaining of two id maps, and the
 * translation of a provenance record into the reading model's ids.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "check/check.h"
#include "io/body/import.h"
#include "io/body/stream.h"
#include "topo/walk.h"
#include "support/io/body_stream_fixture.h"
#include "support/io/model_slots.h"

namespace norve::io::body {
namespace NORVE_TEST_NAMESPACE {

using testing::Bytes;
using topo::Model;

// Folds success and failure into one string, so a single comparison covers both and a mismatch
// prints the actual error.
std::string outcome(const std::expected<Imported, BodyError>& r) {
    return r ? "imported" : r.error().message();
}

constexpr const char* kNotOneToOne = "could not decode the body: the id map is not one to one onto the body";

// A model whose new entities take tolerance 1e-13 (its default), the box it writes second.
math::Precision fine() {
    math::Precision p = math::Precision::DEFAULT;
    p.default_tolerance = 1e-13;
    // The minimum has to drop along with the default, since 1e-13 lies below the ordinary minimum
    // of 1e-12 that the refusal messages show.
    p.min_tolerance = 1e-14;
    return p;
}

// The first box exists to shift the ids: it takes 8 vertices, 12 edges and 6 faces, so the written
// body starts at v8, e12 and f6 in the writer while the stream's own model counts from 0. A
// message that names a stream id instead of a writer id is therefore visible. The writer stays
// alive beside the bytes because some tests compare against its closure.
struct Stream {
    Model writer;
    ops::Made made;
    Bytes bytes;

    explicit Stream(const math::Precision& p = math::Precision::DEFAULT) : writer(Model::make(p).value()) {
        testing::box(writer, -5.0);
        made = testing::box(writer);
        bytes = write(writer, made.body, made.provenance).value();
    }
};

// Reads `bytes` into `reading` and expects the failure `text`, the model as it was.
void expect_refused(Model& reading, const Bytes& bytes, const std::string& text, const char* name) {
    // The state is taken before the read and compared after it, so a failure that leaves a partial
    // import behind is caught as well as a wrong message.
    const testing::State before = testing::state_of(reading);
    math::Meter meter;
    EXPECT_EQ(outcome(read(reading, bytes, meter)), text) << name;
    EXPECT_TRUE(testing::state_of(reading) == before) << name;
}

TEST(BodyImport, TheIdMapMustBeOneToOneOntoTheBody) {
    const Stream s;
    using Bend = std::function<void(BodyIn&)>;
    // Each case bends only the map and leaves the stream's model intact, so the map check is the
    // one that must refuse. The cases cover missing, repeated, surplus and misdirected entries,
    // over several entity kinds including the geometry.
    const std::pair<const char*, Bend> cases[] = {
        {"a vertex too few", [](BodyIn& in) { in.map.vertices.erase(in.map.vertices.begin()); }},
        {"two writer vertices onto one",
         [](BodyIn& in) { std::next(in.map.vertices.begin())->second = in.map.vertices.begin()->second; }},
        {"a vertex onto one outside the body", [](BodyIn& in) { in.map.vertices.begin()->second = {99, 0}; }},
        {"an edge too few", [](BodyIn& in) { in.map.edges.erase(std::next(in.map.edges.begin(), 3)); }},
        {"an extra face", [](BodyIn& in) { in.map.faces.emplace(topo::FaceId{1000, 0}, topo::FaceId{1000, 0}); }},
        {"no shell", [](BodyIn& in) { in.map.shells.clear(); }},
        {"no body", [](BodyIn& in) { in.map.bodies.clear(); }},
        {"two bodies", [](BodyIn& in) { in.map.bodies.emplace(topo::BodyId{9, 0}, in.body.id); }},
        {"the body onto another id", [](BodyIn& in) { in.map.bodies.begin()->second = {0, 1}; }},
        {"a curve onto another id", [](BodyIn& in) { in.map.curves.begin()->second = {99, 0}; }},
        {"a surface too few", [](BodyIn& in) { in.map.surfaces.erase(std::prev(in.map.surfaces.end())); }},
        {"an extra curve2", [](BodyIn& in) { in.map.curve2s.emplace(topo::Curve2Id{500, 0}, topo::Curve2Id{500, 0}); }},
        {"an empty map", [](BodyIn& in) { in.map = {}; }},
    };
    for (const auto& [name, bend] : cases) {
        // Decoding afresh for each case keeps one bend from carrying over into the next.
        BodyIn in = testing::decoded(s.bytes);
        bend(in);
        Model reading = testing::with_free_slots();
        expect_refused(reading, testing::encode(in), kNotOneToOne, name);
    }
}

TEST(BodyImport, OntoComparesSortedValuesAndCounts) {
    using V = topo::VertexId;
    // In key order the values are 2, 0 and 1 of generation 3, so they match the sorted list only
    // once they are sorted themselves. The ids passed in must already be in order.
    const std::map<V, V> map{{V{5, 0}, V{2, 0}}, {V{6, 0}, V{0, 0}}, {V{7, 0}, V{1, 3}}};
    const std::vector<V> sorted{V{0, 0}, V{1, 3}, V{2, 0}};
    EXPECT_TRUE(onto(map, std::span<const V>(sorted)));
    const std::vector<std::vector<V>> others{
        {V{0, 0}, V{1, 3}},                     // shorter
        {V{0, 0}, V{1, 3}, V{2, 0}, V{3, 0}},   // longer
        {V{0, 0}, V{1, 0}, V{2, 0}},            // another generation
        {V{0, 0}, V{0, 0}, V{2, 0}},            // a repeat
    };
    for (const auto& ids : others) EXPECT_FALSE(onto(map, std::span<const V>(ids)));
    // An empty map is onto an empty list, so a kind of entity that the body does not use passes.
    EXPECT_TRUE(onto(std::map<V, V>{}, std::span<const V>()));
}

TEST(BodyImport, AToleranceBelowTheModelsMinimumNamesTheWritersId) {
    const Stream s(fine());
    Model reading = testing::with_free_slots();
    // The stream's first vertex is the writer's v8: the second box's first.
    expect_refused(reading, s.bytes, "v8 has tolerance 1e-13, outside this model's [1e-12, 1e-2]", "below min");
    // The first read kept only the text of the error. Reading again into the unchanged model gives
    // the same failure, now inspected field by field, so callers can rely on the values without
    // parsing the message.
    math::Meter meter;
    const auto got = read(reading, s.bytes, meter);
    const auto* t = got.error().get_if<BodyError::Tolerance>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->entity, topo::EntityId(topo::VertexId{8, 0}));
    EXPECT_EQ(t->tolerance, 1e-13);
    EXPECT_EQ(t->min, 1e-12);
    EXPECT_EQ(t->max, 1e-2);
}

TEST(BodyImport, ToleranceBoundsAreClosed) {
    const Stream s(fine());
    // The stream's tolerance of 1e-13 is placed exactly on the minimum, then exactly on the
    // maximum, and both must import. The third precision puts the maximum just below it, at
    // 0.99e-13, and must refuse.
    math::Precision at_min = math::Precision::DEFAULT;
    at_min.min_tolerance = 1e-13;
    math::Precision at_max = fine();
    at_max.max_tolerance = 1e-13;
    math::Precision above_max = at_max;
    // The default is lowered together with the maximum, because the 1e-13 inherited from the finer
    // precision would otherwise lie outside [1e-14, 9.9e-14].
    above_max.default_tolerance = above_max.max_tolerance = 0.99e-13;
    for (const auto& [p, expected] : {std::pair{at_min, std::string("imported")}, std::pair{at_max, std::string("imported")},
                                      std::pair{above_max, std::string("v8 has tolerance 1e-13, outside this model's "
                                                                       "[1e-14, 9.9e-14]")}}) {
        Model reading = Model::make(p).value();
        math::Meter meter;
        EXPECT_EQ(outcome(read(reading, s.bytes, meter)), expected);
    }
}

TEST(BodyImport, EdgeAndFaceTolerancesAreCheckedAfterTheVertices) {
    const Stream s;
    // NaN has a case of its own because it compares false with both bounds: a test of the form t <
    // min or t > max would let it through.
    const std::pair<const char*, std::function<void(norve::testing::Slots&)>> cases[] = {
        {"an edge", [](norve::testing::Slots& sl) { sl.edges[3].value->tolerance = 0.5; }},
        {"a face", [](norve::testing::Slots& sl) { sl.faces[5].value->tolerance = -1.0; }},
        {"a face of NaN", [](norve::testing::Slots& sl) { sl.faces[0].value->tolerance = std::nan(""); }},
        {"an edge and a face",
         [](norve::testing::Slots& sl) {
             // The face is spoiled first, yet the edge is the one expected in the message, so the
             // order of checking decides and not the order of the changes.
             sl.faces[0].value->tolerance = 0.5;
             sl.edges[3].value->tolerance = 0.5;
         }},
    };
    // These texts run parallel to the cases by index. Ids are the writer's: edge slot 3 of the
    // stream is e15, being 12 + 3, and face slot 5 is f11, being 6 + 5.
    const std::string texts[] = {
        "e15 has tolerance 5e-1, outside this model's [1e-12, 1e-2]",
        "f11 has tolerance -1e0, outside this model's [1e-12, 1e-2]",
        "f6 has tolerance NaN, outside this model's [1e-12, 1e-2]",
        "e15 has tolerance 5e-1, outside this model's [1e-12, 1e-2]",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        BodyIn in = testing::decoded(s.bytes);
        norve::testing::Slots sl = norve::testing::slots(in.model);
        cases[i].second(sl);
        in.model = norve::testing::pushed(std::move(sl));
        Model reading = testing::with_free_slots();
        expect_refused(reading, testing::encode(in), texts[i], cases[i].first);
    }
}

TEST(BodyImport, AnIdTheInverseDoesNotHoldIsNamedAsTheStreamsOwn) {
    const Stream s;
    BodyIn in = testing::decoded(s.bytes);
    norve::testing::Slots sl = norve::testing::slots(in.model);
    sl.edges[3].value->tolerance = 0.5;
    in.model = norve::testing::pushed(std::move(sl));
    const topo::Closure closure = topo::closure(in.model, in.body).value();
    const Model reading;
    math::Meter meter;
    // The fourth argument, the inverse map from stream ids to writer ids, is empty here. The
    // lookup then finds nothing and the error falls back to the stream's id. The reading model
    // only supplies the limits, so an empty one is enough.
    const auto got = check_tolerances(reading, in.model, closure, {}, meter);
    ASSERT_FALSE(got.has_value());
    const auto* t = got.error().get_if<BodyError::Tolerance>();
    ASSERT_NE(t, nullptr);
    // The stream model's e3, where the writer's id would be e15.
    EXPECT_EQ(t->entity, topo::EntityId(topo::EdgeId{3, 0}));
    EXPECT_EQ(got.error().message(), "e3 has tolerance 5e-1, outside this model's [1e-12, 1e-2]");
}

TEST(BodyImport, ABodyTheCheckerRejectsLeavesNothingBehind) {
    const Stream s;
    BodyIn in = testing::decoded(s.bytes);
    norve::testing::Slots sl = norve::testing::slots(in.model);
    // Moving one vertex by 0.5 pulls it away from the edges that meet there, while the id map and
    // the tolerances stay valid. Only the checker is left to object.
    sl.vertices[0].value->point.z += 0.5;
    in.model = norve::testing::pushed(std::move(sl));
    const Bytes bent = testing::encode(in);
    Model reading = testing::with_free_slots();
    const testing::State before = testing::state_of(reading);
    math::Meter meter;
    const auto got = read(reading, bent, meter);
    ASSERT_FALSE(got.has_value());
    const auto* rejected = got.error().get_if<BodyError::Rejected>();
    ASSERT_NE(rejected, nullptr);
    ASSERT_FALSE(rejected->report->violations.empty());
    // The message carries the checker's whole report after a fixed first line, so the reasons for
    // the rejection reach the caller.
    EXPECT_EQ(got.error().message(), "the body read is not valid:\n" + rejected->report->text());
    EXPECT_TRUE(testing::state_of(reading) == before);
}

TEST(BodyImport, TheFirstFailingCheckDecides) {
    // Writer tolerances of 1e-13 and a vertex moved: the map goes before the tolerances, the
    // tolerances before the checker.
    const Stream s(fine());
    // The faults pile up in this one decoded body and none is repaired. Each step adds a fault
    // that an earlier check finds, so the message must change each time although the previous
    // faults are still present.
    BodyIn in = testing::decoded(s.bytes);
    norve::testing::Slots sl = norve::testing::slots(in.model);
    sl.vertices[0].value->point.z += 0.5;
    in.model = norve::testing::pushed(std::move(sl));
    Model reading;
    expect_refused(reading, testing::encode(in), "v8 has tolerance 1e-13, outside this model's [1e-12, 1e-2]",
                   "tolerance before the checker");
    in.map.vertices.clear();
    expect_refused(reading, testing::encode(in), kNotOneToOne, "the map before the tolerances");
    // The stream's model holds a single body, so b4 resolves to nothing and the copy fails before
    // the cleared map is looked at.
    in.body.id = {4, 0};
    expect_refused(reading, testing::encode(in), "b4 does not resolve in this model", "the copy before the map");
}

TEST(BodyImport, ADanglingReferenceInTheStreamIsATopologyError) {
    const Stream s;
    BodyIn in = testing::decoded(s.bytes);
    norve::testing::Slots sl = norve::testing::slots(in.model);
    // The id map is untouched, so the failure comes from following the face's reference. The
    // message names S40 as the stream does, since no writer id belongs to a surface that is not
    // there.
    sl.faces[2].value->surface = topo::SurfaceId{40, 0};
    in.model = norve::testing::pushed(std::move(sl));
    Model reading = testing::with_free_slots();
    expect_refused(reading, testing::encode(in), "S40 does not resolve in this model", "a missing surface");
}

TEST(BodyImport, EveryTickCanStopTheImport) {
    const Stream s;
    const topo::Closure c = topo::closure(s.writer, s.made.body).value();
    // One tick after the version, one to open the import, one per vertex, edge and face, then
    // the full check's of the body read.
    Model first;
    math::Meter whole;
    const auto read_once = read(first, s.bytes, whole);
    ASSERT_TRUE(read_once);
    math::Meter checking;
    // The checker runs once more on the imported body with a meter of its own, which yields its
    // share of the ticks without a fixed number in the test.
    ASSERT_TRUE(check::check(first, read_once->body, check::Level::Full, checking));
    // For a box the import itself takes 2 + 8 + 12 + 6 = 28 ticks, and the rest belongs to the
    // checker. A tick added to or removed from the import has to be reflected in this sum.
    const std::uint64_t ticks = 2 + c.vertices.size() + c.edges.size() + c.faces.size() + checking.count();
    EXPECT_EQ(whole.count(), ticks);
    // Guards against a checker that hardly ticks: the sum above would still hold, but a budget
    // could no longer stop the import in the middle of the check.
    EXPECT_GT(checking.count(), c.faces.size());
    const std::string text = to_json(s.writer, s.made.body, s.made.provenance).value();
    for (bool json : {false, true}) {
        // Each budget below the total must stop the import at a different tick and leave the model
        // unchanged, for the binary and the JSON form alike. A budget equal to the total is
        // enough, as the read after this loop shows.
        for (std::uint64_t budget = 0; budget < ticks; ++budget) {
            Model reading = testing::with_free_slots();
            const testing::State before = testing::state_of(reading);
            math::Meter meter(budget);
            const auto got = json ? from_json(reading, text, meter) : read(reading, s.bytes, meter);
            ASSERT_FALSE(got.has_value()) << budget;
            EXPECT_EQ(got.error().message(), "interrupted: the budget of " + std::to_string(budget) + " steps is spent");
            EXPECT_TRUE(testing::state_of(reading) == before) << budget;
        }
        Model reading;
        math::Meter meter(ticks);
        EXPECT_EQ(outcome(json ? from_json(reading, text, meter) : read(reading, s.bytes, meter)), "imported");
        EXPECT_EQ(meter.count(), ticks);
    }
}

TEST(BodyImport, ComposeKeepsOnlyWhatBothMapsReach) {
    using V = topo::VertexId;
    using F = topo::FaceId;
    topo::IdMap stream, imported;
    stream.vertices = {{V{10, 0}, V{0, 0}}, {V{11, 0}, V{1, 0}}, {V{12, 2}, V{2, 0}}};
    stream.faces = {{F{3, 0}, F{0, 0}}};
    // Follows each id through both maps: v10 goes to 0 and on to 40 of generation 1, and v12 of
    // generation 2 goes to 2 and on to 41. v11 stops at 1, which the second map lacks, and 9 has
    // no source in the first, so both drop out. The face has no second step either.
    imported.vertices = {{V{0, 0}, V{40, 1}}, {V{2, 0}, V{41, 0}}, {V{9, 0}, V{50, 0}}};
    const topo::IdMap c = compose(stream, imported);
    EXPECT_EQ(c.vertices, (std::map<V, V>{{V{10, 0}, V{40, 1}}, {V{12, 2}, V{41, 0}}}));
    EXPECT_TRUE(c.faces.empty());
    EXPECT_TRUE(c.edges.empty());
}

TEST(BodyImport, ForeignAndTranslatedSeparateTheBodyFromTheRest) {
    using topo::Orientation;
    using topo::Shape;
    Model writer;
    const ops::Made other = testing::box(writer, -5.0);
    const ops::Made made = testing::box(writer);
    const topo::Closure mine = topo::closure(writer, made.body).value();
    const topo::Closure theirs = topo::closure(writer, other.body).value();
    // A record as a boolean gives: an input face (of the other box) that generated one of the
    // body's faces, a face of the other box deleted, a role, and the body itself.
    const Shape input(topo::EntityId(theirs.faces[0]), Orientation::Reversed);
    const Shape gone(topo::EntityId(theirs.faces[1]), Orientation::Forward);
    const Shape face(topo::EntityId(mine.faces[2]), Orientation::Forward);
    const Shape own_input(topo::EntityId(mine.edges[0]), Orientation::Forward);
    topo::Provenance record = made.provenance;
    record.add_generated(topo::Origin(input), face);
    // Both shapes of this entry belong to the body, so it must not show up among the foreign
    // shapes, and both its sides have to be translated.
    record.add_modified(own_input, Shape(topo::EntityId(mine.edges[1]), Orientation::Forward));
    record.add_deleted(gone);

    Model reading = testing::with_free_slots();
    math::Meter meter;
    auto got = read(reading, write(writer, made.body, record).value(), meter);
    ASSERT_TRUE(got.has_value()) << outcome(got);
    EXPECT_EQ(got->foreign(), (std::vector<Shape>{input, gone}));

    // Everything of the body is translated, the foreign shapes stay as the writer named them.
    const topo::Provenance t = got->translated({});
    const Shape face_here = got->map.map(face).value();
    ASSERT_EQ(t.generated_from(topo::Origin(input)).size(), 1u);
    EXPECT_EQ(t.generated_from(topo::Origin(input))[0], face_here);
    EXPECT_TRUE(t.is_deleted(gone));
    // The entry is looked up under the edge's new id, which shows that origins are translated and
    // not only results.
    EXPECT_EQ(t.modified_from(topo::Origin(got->map.map(own_input).value())).size(), 1u);

    // `extra` maps what the body does not; the body's own entries win over it.
    topo::IdMap extra;
    extra.faces.emplace(theirs.faces[0], topo::FaceId{77, 0});
    // This entry contradicts the import's own map for a face of the body. If it won, the generated
    // face would come out as 78 instead of the id the import gave it.
    extra.faces.emplace(mine.faces[2], topo::FaceId{78, 0});
    const topo::Provenance u = got->translated(extra);
    // The id changes to 77 but the orientation stays reversed, as recorded by the writer, so
    // translation must carry the orientation over.
    const Shape input_there(topo::EntityId(topo::FaceId{77, 0}), Orientation::Reversed);
    ASSERT_EQ(u.generated_from(topo::Origin(input_there)).size(), 1u);
    EXPECT_EQ(u.generated_from(topo::Origin(input_there))[0], face_here);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::body
