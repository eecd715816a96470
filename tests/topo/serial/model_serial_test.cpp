/*
 * Pins how topology records, arena slots and whole models are written, read back and refused, in
 * JSON and in binary. Each model travels from json_of or bytes_of to from_text, from_document or
 * from_bytes, and is mostly compared by writing it again and matching the output. Records go
 * through the generic to_ and from_ calls directly. Loading checks form, precision and a few local
 * rules, but not whether ids resolve; the last test shows where dangling ids come to light.
 * kPrecision and kLists are spliced into many of the expected texts, so their exact spelling
 * matters to the tests that use them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/topo/serial_texts.h"
#include "topo/serial/entity_serial.h"
#include "topo/serial/model_serial.h"
#include "topo/serial/slot_serial.h"
#include "topo/walk.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using platform::BinaryError;
using platform::BinaryReader;
using platform::BinaryWriter;
using platform::from_binary;
using platform::from_json;
using platform::JsonReader;
using platform::parse_json;
using platform::read_json;
using platform::to_binary;
using platform::to_json;
using testing::errors;
using Bytes = std::vector<std::uint8_t>;

// This must equal, character for character, what a default Model writes for its precision. Its
// length of 142 characters also enters the columns expected in the refusal table, so even an added
// space would shift them.
constexpr const char* kPrecision =
    R"({"default_tolerance":1e-7,"min_tolerance":1e-12,"max_tolerance":0.01,"angular_tolerance":1e-12,"parametric_tolerance":1e-7,"check_samples":23})";
// The eight empty lists come without braces, so that they can follow a precision and a comma
// inside a larger object.
constexpr const char* kLists =
    R"("vertices":[],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[])";

// The writer collects failures in its status instead of returning them from write_json, so the
// status is checked once after the whole model. A failure there marks the test as failed, but the
// text written so far is still returned.
std::string json_of(const Model& m) {
    std::string out;
    platform::JsonWriter w(out);
    write_json(w, m);
    EXPECT_TRUE(w.status().has_value());
    return out;
}

Bytes bytes_of(const Model& m) {
    Bytes out;
    BinaryWriter w(out);
    write_binary(w, m);
    return out;
}

// The model is read straight from the characters. finish() is a separate step after the read, and
// its error counts as a failed load just like one from the model itself. Errors are reduced to
// their message so that tables can compare strings.
std::expected<Model, std::string> from_text(std::string_view text) {
    JsonReader r(text);
    auto m = read_model_json(r);
    if (!m) return std::unexpected(m.error().message());
    if (auto end = r.finish(); !end) return std::unexpected(end.error().message());
    return std::move(*m);
}

// The same result is reached in two stages, first a parsed document and then a model from it. A
// failure of either stage comes back as a plain message, so an expected text must itself tell
// which stage refused.
std::expected<Model, std::string> from_document(std::string_view text) {
    auto doc = parse_json(text);
    if (!doc) return std::unexpected(doc.error().message());
    auto m = read_model_json(*doc);
    if (!m) return std::unexpected(m.error().message());
    return std::move(*m);
}

// The error code is passed on unchanged, since binary refusals carry no message or position to
// compare.
std::expected<Model, BinaryError> from_bytes(const Bytes& bytes) {
    BinaryReader r(bytes);
    return read_model_binary(r);
}

// The bounds must not be reversed, because the interval is unwrapped without a check. Equal bounds
// are allowed, as in range(1, 1).
math::Interval range(double lo, double hi) { return math::Interval::make(lo, hi).value(); }

// A face bounded by one line edge that starts and ends at one vertex, in a shell and a body,
// with free slots left in the vertex and curve arenas.
Model small_model() {
    Model m;
    // This vertex takes slot 0 and v takes slot 1, so freeing it later leaves a hole in front of a
    // live slot. That is a case a reader that simply appended live records would get wrong.
    const VertexId gone = m.push_vertex({{9, 9, 9}, 1e-7});
    const VertexId v = m.push_vertex({{1, 2, 3}, 1e-7});
    const CurveId line = m.add_curve(geom::Line{{1, 2, 3}, {1, 0, 0}});
    const CurveId spare = m.add_curve(geom::Line{{0, 0, 0}, {0, 1, 0}});
    const SurfaceId plane = m.add_surface(geom::Plane{});
    const Curve2Id p = m.add_curve2(geom::Line2{{0, 0}, {1, 0}});
    const EdgeId e = m.push_edge({record::EdgeGeometry::Curve{line, range(0, 2)}, v, v, 1e-7});
    // A degenerate edge carries a range but no curve. It is used both in the loop and as a free
    // edge of the body, so both kinds of reference are written.
    const EdgeId d = m.push_edge({record::EdgeGeometry::Degenerate{range(-1, 1)}, v, v, 1e-6});
    record::Face f{plane, {record::Loop{{{e, Orientation::Forward, p}, {d, Orientation::Reversed, p}}}}, 1e-7};
    const FaceId face = m.push_face(std::move(f));
    const ShellId shell = m.push_shell({{Face{face, Orientation::Reversed}}});
    m.push_body({record::BodyKind::Sheet, {Shell{shell, Orientation::Forward}}, {Edge{d, Orientation::Reversed}}, {v}});
    // The slots are freed only after the last push, because a push into an arena with a free slot
    // would reuse it and close the hole.
    EXPECT_TRUE(m.free_slot<IdKind::Vertex>(gone.index));
    EXPECT_TRUE(m.free_slot<IdKind::Curve>(spare.index));
    // The round-trip test compares the indices of this model with those of a loaded one, so they
    // have to match the records as they finally stand.
    m.rebuild_indices();
    return m;
}

TEST(RecordSerial, WritesRecordsInFieldOrder) {
    // Whole numbers in floating-point fields keep their ".0" when written, although the readers
    // also accept them without it.
    EXPECT_EQ(to_json(record::Vertex{{1, 2, 3}, 1e-7}).value(), R"({"point":[1.0,2.0,3.0],"tolerance":1e-7})");
    const record::Edge e{record::EdgeGeometry::Curve{{4, 0}, range(0, 1.5)}, {1, 0}, {2, 3}, 1e-7};
    EXPECT_EQ(to_json(e).value(),
              R"({"geometry":{"Curve":{"curve":{"index":4,"generation":0},"range":{"lo":0.0,"hi":1.5}}},"start":{"index":1,"generation":0},"end":{"index":2,"generation":3},"tolerance":1e-7})");
    const record::Edge degenerate{record::EdgeGeometry::Degenerate{range(1, 1)}, {1, 0}, {1, 0}, 0.5};
    EXPECT_EQ(to_json(degenerate).value(),
              R"({"geometry":{"Degenerate":{"range":{"lo":1.0,"hi":1.0}}},"start":{"index":1,"generation":0},"end":{"index":1,"generation":0},"tolerance":0.5})");
    // The sum is one byte for the geometry variant, 16 for the two range bounds, two for each
    // vertex id and eight for the tolerance, 29 in all. The absent curve takes no space.
    EXPECT_EQ(to_binary(degenerate).size(), 1 + 16 + 2 + 2 + 8u);
    const record::Body body{record::BodyKind::General, {Shell{{2, 0}, Orientation::Reversed}}, {}, {VertexId{5, 1}}};
    EXPECT_EQ(to_json(body).value(),
              R"({"kind":"General","shells":[{"id":{"index":2,"generation":0},"orientation":"Reversed"}],"free_edges":[],"free_vertices":[{"index":5,"generation":1}]})");
    // In order these are kind 3 for General, one shell with id 2, 0 and orientation 1, no free
    // edges, and one free vertex with id 5, 1. A list always starts with its count, so the empty
    // one still takes a byte.
    EXPECT_EQ(to_binary(body), (Bytes{3, 1, 2, 0, 1, 0, 1, 5, 1}));
    for (const auto& r : {e, degenerate}) {
        EXPECT_EQ(from_json<record::Edge>(to_json(r).value()), r);
        EXPECT_EQ(read_json<record::Edge>(parse_json(to_json(r).value()).value()), r);
        EXPECT_EQ(from_binary<record::Edge>(to_binary(r)), r);
    }
    EXPECT_EQ(from_json<record::Body>(to_json(body).value()), body);
    EXPECT_EQ(from_binary<record::Body>(to_binary(body)), body);
}

// The binary reader refuses the id that marks a degenerate edge's missing curve as the text
// readers do; the geometry's kinds, curves and ranges each tell records apart.
TEST(RecordSerial, TheMissingCurvesIdIsNoCurve) {
    // Only the pair of largest index and largest generation marks a missing curve. This id has the
    // largest index but generation 0, so it is an ordinary id, if a dangling one, and must be
    // readable.
    const record::Edge e{record::EdgeGeometry::Curve{{4294967295u, 0}, range(0, 1)}, {1, 0}, {2, 0}, 0.0};
    Bytes bytes = to_binary(e);
    // Reading the untouched bytes first shows that the record is otherwise good, so the later
    // refusal can come only from the changed generation.
    EXPECT_EQ(from_binary<record::Edge>(bytes), e);
    const Bytes max_generation = to_binary(CurveId{4294967295u, 4294967295u});
    const Bytes zero_generation = to_binary(CurveId{4294967295u, 0});
    // The id is located by its own encoding, not by a fixed offset. The two encodings differ in
    // length, six bytes against ten, so the old one has to be removed and cannot be overwritten in
    // place.
    const auto at = std::search(bytes.begin(), bytes.end(), zero_generation.begin(), zero_generation.end());
    ASSERT_NE(at, bytes.end());
    bytes.erase(at, at + static_cast<std::ptrdiff_t>(zero_generation.size()));
    bytes.insert(bytes.begin() + (at - bytes.begin()), max_generation.begin(), max_generation.end());
    EXPECT_FALSE(from_binary<record::Edge>(bytes).has_value());

    // Building such a geometry in code throws, whereas reading one from input returns an error:
    // the first is a broken precondition, the second is ordinary bad data.
    EXPECT_THROW((record::EdgeGeometry{record::EdgeGeometry::Curve{record::EdgeGeometry::kNoCurve, range(0, 1)}}),
                 InternalFault);
    const record::EdgeGeometry curve{record::EdgeGeometry::Curve{{3, 0}, range(0, 1)}};
    const record::EdgeGeometry degenerate{record::EdgeGeometry::Degenerate{range(0, 1)}};
    // Each comparison changes one thing only. Both geometries here have the range 0 to 1, so the
    // kind alone separates them; the next two differ from the first in the generation and in the
    // upper bound.
    EXPECT_FALSE(curve == degenerate);
    EXPECT_FALSE(curve == (record::EdgeGeometry{record::EdgeGeometry::Curve{{3, 1}, range(0, 1)}}));
    EXPECT_FALSE(curve == (record::EdgeGeometry{record::EdgeGeometry::Curve{{3, 0}, range(0, 2)}}));
    EXPECT_EQ(degenerate, (record::EdgeGeometry{record::EdgeGeometry::Degenerate{range(0, 1)}}));
    EXPECT_TRUE(degenerate.is_degenerate());
    // curve() gives null for a degenerate edge, so callers must test it before use. That is also
    // why the check on the other geometry is an ASSERT: the line after it dereferences the
    // pointer.
    EXPECT_EQ(degenerate.curve(), nullptr);
    ASSERT_NE(curve.curve(), nullptr);
    EXPECT_EQ(*curve.curve(), (CurveId{3, 0}));
}

TEST(RecordSerial, RefusesMalformedRecords) {
    struct Case {
        // The flag picks the route: false for raw text, true for a parsed document.
        std::string (*read)(std::string_view, bool);
        const char* text;
        std::string from_text, from_value;
    };
    // This makes one reader per record type, so that rows of different types fit in one table. The
    // pointer argument serves only to deduce T and is not read, which is why null is passed below.
    // The unary plus turns the captureless lambda into a plain function pointer, the one type the
    // rows can share.
    auto as = []<class T>(T*) {
        return +[](std::string_view text, bool document) {
            const auto [t, v] = errors<T>(text);
            return document ? v : t;
        };
    };
    const auto edge = as(static_cast<record::Edge*>(nullptr));
    const auto vertex = as(static_cast<record::Vertex*>(nullptr));
    const auto geometry = as(static_cast<serial::EdgeGeometryRepr*>(nullptr));
    const auto kind = as(static_cast<record::BodyKind*>(nullptr));
    const auto coedge = as(static_cast<record::Coedge*>(nullptr));
    const auto loop = as(static_cast<record::Loop*>(nullptr));
    const auto shell = as(static_cast<record::Shell*>(nullptr));
    const auto body = as(static_cast<record::Body*>(nullptr));
    // Checks happen at different moments. The reversed interval is refused at its own closing
    // brace, column 50, but the id that names no slot only at column 120, where the whole edge
    // ends. The routes also differ in what they accept: a struct variant given as an array, as in
    // `{"Degenerate":[...]}`, is read from text but refused from a document. A free vertex is a
    // bare id, so an `orientation` beside it is just an unknown field and is ignored.
    const Case cases[] = {
        {edge, R"({"end":[0,0],"tolerance":0})", "missing field `geometry` at line 1 column 27",
         "missing field `geometry`"},
        {edge, R"({"start":[0,0],"start":[0,0]})", "duplicate field `start` at line 1 column 22",
         "missing field `geometry`"},
        {edge, R"([{"Degenerate":{"range":[0,1]}},[0,0],[0,0]])",
         "invalid length 3, expected struct Edge with 4 elements at line 1 column 44",
         "invalid length 3, expected struct Edge with 4 elements"},
        {edge, "[]", "invalid length 0, expected struct Edge with 4 elements at line 1 column 2",
         "invalid length 0, expected struct Edge with 4 elements"},
        {edge, R"({"geometry":{"Degenerate":{"range":{"lo":2,"hi":1}}},"start":[0,0],"end":[0,0],"tolerance":0})",
         "interval [2, 1] is reversed at line 1 column 50", "interval [2, 1] is reversed"},
        // The id that marks a degenerate edge's missing curve names no slot and is refused; a
        // dangling id of the same index is read.
        {edge, R"({"geometry":{"Curve":{"curve":[4294967295,4294967295],"range":{"lo":0,"hi":1}}},"start":[0,0],"end":[0,0],"tolerance":0})",
         "an edge's curve id names no slot (index and generation 4294967295) at line 1 column 120",
         "an edge's curve id names no slot (index and generation 4294967295)"},
        {edge, R"({"geometry":{"Curve":{"curve":[4294967295,0],"range":{"lo":0,"hi":1}}},"start":[0,0],"end":[0,0],"tolerance":0})",
         "", ""},
        {vertex, "[[1,2,3],1e-7,4]", "trailing characters at line 1 column 15",
         "invalid length 3, expected fewer elements in array"},
        {vertex, "[[1,2],1e-7]", "invalid length 2, expected a matrix array at line 1 column 6",
         "invalid length 2, expected a matrix array"},
        {vertex, "[[1,2,3,4],1e-7]", "invalid length 4, expected a matrix array at line 1 column 9",
         "invalid length 4, expected a matrix array"},
        {vertex, R"({"point":[1,2,3],"tolerance":1})", "", ""},
        {vertex, R"("v")", "invalid type: string \"v\", expected struct Vertex at line 1 column 3",
         "invalid type: string \"v\", expected struct Vertex"},
        {geometry, R"("Degenerate")", "invalid type: unit variant, expected struct variant at line 1 column 12",
         "invalid type: unit variant, expected struct variant"},
        {geometry, R"({"Degenerate":[{"lo":0,"hi":1}]})", "", "invalid type: sequence, expected struct variant"},
        {geometry, R"({"Degenerate":{"range":{"lo":1,"hi":1}}})", "", ""},
        {geometry, R"({"Curve":{"range":{"lo":1,"hi":1}}})", "missing field `curve` at line 1 column 34",
         "missing field `curve`"},
        {geometry, R"({"Line":{}})", "unknown variant `Line`, expected `Curve` or `Degenerate` at line 1 column 7",
         "unknown variant `Line`, expected `Curve` or `Degenerate`"},
        {geometry, R"({"Curve":[[0,0],{"lo":0,"hi":1}],"Degenerate":[]})", "expected value at line 1 column 33",
         "invalid value: map, expected map with a single key"},
        {geometry, "[]", "expected value at line 1 column 1", "invalid type: sequence, expected string or map"},
        {kind, R"("solid")",
         "unknown variant `solid`, expected one of `Solid`, `Sheet`, `Wire`, `General` at line 1 column 7",
         "unknown variant `solid`, expected one of `Solid`, `Sheet`, `Wire`, `General`"},
        {kind, R"({"Wire":null})", "", ""},
        {coedge, R"({"edge":[0,0],"orientation":"Forward"})", "missing field `pcurve` at line 1 column 38",
         "missing field `pcurve`"},
        {loop, "[]", "invalid length 0, expected struct Loop with 1 element at line 1 column 2",
         "invalid length 0, expected struct Loop with 1 element"},
        {loop, R"({"coedges":[]})", "", ""},
        {loop, R"({"coedges":{}})", "invalid type: map, expected a sequence at line 1 column 11",
         "invalid type: map, expected a sequence"},
        {shell, R"({"faces":[]})", "", ""},
        {shell, "[]", "invalid length 0, expected struct Shell with 1 element at line 1 column 2",
         "invalid length 0, expected struct Shell with 1 element"},
        {body, R"({"kind":"Solid","shells":[],"free_edges":[],"free_vertices":[]})", "", ""},
        {body, R"({"kind":"Solid","shells":[],"free_edges":[],"free_vertices":[{"index":1,"generation":0,"orientation":"Forward"}]})",
         "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(c.text, false), c.from_text) << c.text;
        EXPECT_EQ(c.read(c.text, true), c.from_value) << c.text;
    }
    // The kinds run from 0 to 3, so 4 is the first unknown one. An edge starts with its geometry
    // variant, and there 2 is already unknown, so the reader gives up before it misses the
    // remaining bytes.
    EXPECT_EQ(from_binary<record::BodyKind>(Bytes{4}), std::unexpected(BinaryError::Invalid));
    EXPECT_EQ(from_binary<record::Edge>(Bytes{2}), std::unexpected(BinaryError::Invalid));
}

TEST(SlotSerial, ReadsSlotRecordsInEitherShape) {
    using Slot = SlotRepr<record::Vertex>;
    struct Case {
        const char* text;
        std::expected<Slot, std::string> text_read, value_read;
    };
    // A slot without a value is a free one, and it still carries a generation. The generation must
    // survive, since it decides which ids the slot answers to when it is used again.
    const Slot free4{4, std::nullopt}, free2{2, std::nullopt};
    const Slot live{0, record::Vertex{{1, 2, 3}, 1e-7}};
    // As an object, a slot may leave out `value`, which then means free, but it may not leave out
    // `generation`. As an array it needs both elements, so `[7]` is refused while
    // `{"generation":2}` is read. A repeated generation is an error in text, but a document keeps
    // the last one, so 1 followed by 2 reads as 2.
    const Case cases[] = {
        {R"({"value":null,"generation":4})", free4, free4},
        {R"({"generation":2})", free2, free2},
        {R"({"value":null})", std::unexpected("missing field `generation` at line 1 column 14"),
         std::unexpected("missing field `generation`")},
        {R"({"generation":0,"value":null,"x":[1,{"y":2}]})", Slot{}, Slot{}},
        {R"({"Generation":2})", std::unexpected("missing field `generation` at line 1 column 16"),
         std::unexpected("missing field `generation`")},
        {"[7,null]", Slot{7, std::nullopt}, Slot{7, std::nullopt}},
        {"[7]", std::unexpected("invalid length 1, expected struct SlotRepr with 2 elements at line 1 column 3"),
         std::unexpected("invalid length 1, expected struct SlotRepr with 2 elements")},
        {"[]", std::unexpected("invalid length 0, expected struct SlotRepr with 2 elements at line 1 column 2"),
         std::unexpected("invalid length 0, expected struct SlotRepr with 2 elements")},
        {"[7,null,1]", std::unexpected("trailing characters at line 1 column 9"),
         std::unexpected("invalid length 3, expected fewer elements in array")},
        {R"({"generation":1,"generation":2,"value":null})",
         std::unexpected("duplicate field `generation` at line 1 column 28"), free2},
        {R"({"generation":4294967295})", Slot{4294967295u, std::nullopt}, Slot{4294967295u, std::nullopt}},
        {R"({"generation":4294967296})",
         std::unexpected("invalid value: integer `4294967296`, expected u32 at line 1 column 24"),
         std::unexpected("invalid value: integer `4294967296`, expected u32")},
        {R"({"generation":-1})", std::unexpected("invalid value: integer `-1`, expected u32 at line 1 column 16"),
         std::unexpected("invalid value: integer `-1`, expected u32")},
        {R"({"generation":1.0})", std::unexpected("invalid type: floating point `1.0`, expected u32 at line 1 column 17"),
         std::unexpected("invalid type: floating point `1.0`, expected u32")},
        {R"({"generation":0,"value":{"point":[1,2,3],"tolerance":1e-7}})", live, live},
        {"null", std::unexpected("invalid type: null, expected struct SlotRepr at line 1 column 4"),
         std::unexpected("invalid type: null, expected struct SlotRepr")},
    };
    // The two routes are reduced to one result type with a string error, so that both compare
    // directly with the table.
    auto message = [](auto r) -> std::expected<Slot, std::string> {
        if (!r) return std::unexpected(r.error().message());
        return *r;
    };
    // This is used only in failure output, where it turns a slot into a short phrase such as
    // "generation 4 free".
    auto shown = [](const std::expected<Slot, std::string>& r) {
        return r ? "generation " + std::to_string(r->generation) + (r->value ? " live" : " free") : r.error();
    };
    for (const Case& c : cases) {
        const auto t = message(from_json<Slot>(c.text));
        const auto v = message(read_json<Slot>(parse_json(c.text).value()));
        EXPECT_EQ(t, c.text_read) << c.text << ": " << shown(t);
        EXPECT_EQ(v, c.value_read) << c.text << ": " << shown(v);
    }
    EXPECT_EQ(to_json(free2).value(), R"({"generation":2,"value":null})");
    // The generation 3 is followed by a presence marker, 0 for no value. The marker may only be 0
    // or 1, so 2 has an error of its own, BadMarker.
    EXPECT_EQ(to_binary(Slot{3, std::nullopt}), (Bytes{3, 0}));
    EXPECT_EQ(from_binary<Slot>(Bytes{3, 2}), std::unexpected(BinaryError::BadMarker));
}

TEST(SlotSerial, ListsEverySlotOfAnArena) {
    Arena<record::Vertex> arena;
    for (int i = 0; i < 5; ++i) arena.push({{double(i), 0, 0}, 1e-7});
    // Slot 1 is freed once and slot 3 twice, yet both are expected at generation 1 below. A second
    // free of an empty slot must therefore change nothing, or ids handed out later would skip a
    // generation.
    arena.free_slot(1);
    arena.free_slot(3);
    arena.free_slot(3);
    const auto list = slots_of(arena);
    // Free slots stay in the list, because the position in the list is the slot's index. Dropping
    // slots 1 and 3 would move the vertex at 4 to position 2 and break the ids that refer to it.
    // The size is asserted since the lines below index into the list.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[1], (SlotRepr<record::Vertex>{1, std::nullopt}));
    EXPECT_EQ(list[3], (SlotRepr<record::Vertex>{1, std::nullopt}));
    EXPECT_EQ(list[4], (SlotRepr<record::Vertex>{0, record::Vertex{{4, 0, 0}, 1e-7}}));
    EXPECT_TRUE(slots_of(Arena<record::Vertex>{}).empty());
}

TEST(ModelSerial, EmptyAndOneVertexModelsByteForByte) {
    // These are the encoded precision fields: five doubles of eight bytes and a one-byte sample
    // count, 41 bytes together. They open each encoded model here, before the first list.
    const Bytes precision = {0x48, 0xAF, 0xBC, 0x9A, 0xF2, 0xD7, 0x7A, 0x3E, 0x11, 0xEA, 0x2D, 0x81, 0x99, 0x97,
                             0x71, 0x3D, 0x7B, 0x14, 0xAE, 0x47, 0xE1, 0x7A, 0x84, 0x3F, 0x11, 0xEA, 0x2D, 0x81,
                             0x99, 0x97, 0x71, 0x3D, 0x48, 0xAF, 0xBC, 0x9A, 0xF2, 0xD7, 0x7A, 0x3E, 0x17};
    Bytes empty = precision;
    // One zero count for each of the eight lists brings the size to 41 + 8 = 49.
    empty.insert(empty.end(), 8, 0);
    EXPECT_EQ(bytes_of(Model{}), empty);
    EXPECT_EQ(empty.size(), 49u);
    const std::string empty_text = std::string(R"({"precision":)") + kPrecision + "," + kLists + "}";
    EXPECT_EQ(json_of(Model{}), empty_text);

    Model one;
    one.push_vertex({{1, 2, 3}, 1e-7});
    Bytes expected = precision;
    // The count 1, the generation 0 and the marker 1 come before the record, which is three
    // coordinates and a tolerance of eight bytes each. That is 35 bytes, so with the precision and
    // seven empty lists the model takes 41 + 35 + 7 = 83.
    const Bytes vertex = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0x08, 0x40,
                          0x48, 0xAF, 0xBC, 0x9A, 0xF2, 0xD7, 0x7A, 0x3E};
    expected.insert(expected.end(), vertex.begin(), vertex.end());
    expected.insert(expected.end(), 7, 0);
    EXPECT_EQ(bytes_of(one), expected);
    EXPECT_EQ(expected.size(), 83u);
    EXPECT_NE(json_of(one).find(R"("vertices":[{"generation":0,"value":{"point":[1.0,2.0,3.0],"tolerance":1e-7}}],)"),
              std::string::npos);

    const Model none;
    // Pointers let the loop visit both models without copying them. The cast gives the two list
    // elements one type, which is needed because one is const and the other is not.
    for (const Model* model_ptr : {static_cast<const Model*>(&one), &none}) {
        const Model& model = *model_ptr;
        // A loaded model is judged by writing it again, which covers everything the format stores
        // but nothing it leaves out.
        EXPECT_EQ(bytes_of(from_bytes(bytes_of(model)).value()), bytes_of(model));
        EXPECT_EQ(json_of(from_text(json_of(model)).value()), json_of(model));
        EXPECT_EQ(json_of(from_document(json_of(model)).value()), json_of(model));
    }
}

TEST(ModelSerial, RoundTripKeepsSlotsGenerationsAndFreeSlots) {
    const Model m = small_model();
    const std::string text = json_of(m);
    const Bytes bytes = bytes_of(m);
    // The three routes must agree with each other and with the original, so each result goes
    // through the same checks.
    for (const Model& read : {from_text(text).value(), from_document(text).value(), from_bytes(bytes).value()}) {
        EXPECT_EQ(json_of(read), text);
        EXPECT_EQ(bytes_of(read), bytes);
        // The free lists are compared on their own as well, since they govern which slot a later
        // push takes.
        EXPECT_EQ(read.arena<IdKind::Vertex>().free(), m.arena<IdKind::Vertex>().free());
        EXPECT_EQ(read.arena<IdKind::Curve>().free(), m.arena<IdKind::Curve>().free());
        // The indices are not among the written fields, so equality here means that loading has
        // worked them out again from the records.
        EXPECT_EQ(read.indices(), m.indices());
        EXPECT_EQ(walk(read, Body{{0, 0}, Orientation::Forward}), walk(m, Body{{0, 0}, Orientation::Forward}));
        // A freed slot is reused under the generation it had, as in the written model.
        Model a = read.clone(), b = m.clone();
        // The copies are pushed to in step, so the same id must come back from both. The first
        // push fills the hole in slot 0. With slot 1 taken, the second has to append, which gives
        // index 2 at generation 0. Clones are used so that the loaded model and m stay unchanged
        // for the next round.
        EXPECT_EQ(a.push_vertex({{0, 0, 0}, 1e-7}), b.push_vertex({{0, 0, 0}, 1e-7}));
        EXPECT_EQ(a.push_vertex({{0, 0, 0}, 1e-7}), (VertexId{2, 0}));
    }
}

TEST(ModelSerial, RefusesModelDocuments) {
    const std::string p = kPrecision;
    const std::string lists = kLists;
    const std::string slots = R"([[],[],[],[],[],[],[],[]])";
    struct Case {
        std::string text;
        std::string from_text, from_value;
    };
    // A missing list is noticed only at the closing brace. In the second row that is 13 characters
    // of opening, 142 of precision and 72 of lists, so column 228; of the two absent lists, the
    // first in field order is named. Lists may come in any order and unknown keys are skipped. An
    // inconsistent precision is reported at the end of the record, so a malformed slot further on
    // is reported in its place.
    const Case cases[] = {
        {"{}", "missing field `precision` at line 1 column 2", "missing field `precision`"},
        {R"({"precision":)" + p + R"(,"vertices":[],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[]})",
         "missing field `surfaces` at line 1 column 228", "missing field `surfaces`"},
        {R"({"precision":)" + p + R"(,"vertices":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]})",
         "missing field `edges` at line 1 column 233", "missing field `edges`"},
        {R"({"curve2s":[],"surfaces":[],"curves":[],"bodies":[],"shells":[],"faces":[],"edges":[],"vertices":[],"precision":)" +
             p + "}",
         "", ""},
        {R"({"note":{"a":[1,"x"]},"precision":)" + p + "," + lists + "}", "", ""},
        {R"({"precision":)" + p + R"(,"vertices":[],"vertices":[{"generation":1}],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]})",
         "duplicate field `vertices` at line 1 column 180", ""},
        {R"({"precision":)" + p + R"(,"Vertices":[],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]})",
         "missing field `vertices` at line 1 column 255", "missing field `vertices`"},
        {"[" + p + ",[],[],[],[],[],[],[],[]]", "", ""},
        {"[" + p + ",[],[],[],[],[],[],[]]",
         "invalid length 8, expected struct ModelRepr with 9 elements at line 1 column 165",
         "invalid length 8, expected struct ModelRepr with 9 elements"},
        {"[" + p + ",[],[],[],[],[],[],[],[],[]]", "trailing characters at line 1 column 169",
         "invalid length 10, expected fewer elements in array"},
        {R"({"precision":)" + p + R"(,"vertices":null,"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]})",
         "invalid type: null, expected a sequence at line 1 column 171", "invalid type: null, expected a sequence"},
        {"7", "invalid type: integer `7`, expected struct ModelRepr at line 1 column 1",
         "invalid type: integer `7`, expected struct ModelRepr"},
        // The precision is judged after the whole record: the malformed slot is reported.
        {R"({"precision":{"default_tolerance":1e-7,"min_tolerance":1,"max_tolerance":0.01,"angular_tolerance":1e-12,"parametric_tolerance":1e-7,"check_samples":23},"vertices":[{"value":null}],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]})",
         "missing field `generation` at line 1 column 178", "missing field `generation`"},
        {R"({"precision":{"default_tolerance":1e-7,"min_tolerance":1,"max_tolerance":0.01,"angular_tolerance":1e-12,"parametric_tolerance":1e-7,"check_samples":23},)" +
             lists + "}",
         "precision is inconsistent: Precision { default_tolerance: 1e-7, min_tolerance: 1.0, max_tolerance: 0.01, "
         "angular_tolerance: 1e-12, parametric_tolerance: 1e-7, check_samples: 23 } at line 1 column 251",
         "precision is inconsistent: Precision { default_tolerance: 1e-7, min_tolerance: 1.0, max_tolerance: 0.01, "
         "angular_tolerance: 1e-12, parametric_tolerance: 1e-7, check_samples: 23 }"},
    };
    // The loaders return their own result types with string errors, so success maps to the empty
    // string that the table uses.
    for (const Case& c : cases) {
        const auto t = from_text(c.text);
        const auto d = from_document(c.text);
        EXPECT_EQ(t ? "" : t.error(), c.from_text) << c.text;
        EXPECT_EQ(d ? "" : d.error(), c.from_value) << c.text;
    }
    // Parsed, the repeated key keeps its last list.
    const auto twice = from_document(cases[5].text);
    // The index 5 picks the row with `vertices` given twice, so rows added above it would shift
    // this. The first list there is empty and the second holds one free slot, and a length of 1
    // shows that the second won. The length counts free slots too.
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(twice->arena<IdKind::Vertex>().len(), 1u);
    (void)slots;
}

TEST(ModelSerial, BinaryRefusals) {
    Bytes head = bytes_of(Model{});
    // Cutting the eight zero counts off an empty model leaves just its 41 bytes of precision, so
    // the tails below start at the count of vertices.
    head.resize(41);
    auto with = [&](Bytes tail) {
        Bytes b = head;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    struct Case {
        Bytes bytes;
        BinaryError error;
    };
    // The fifth byte 0x10 adds 16 times 2^28, which is 2^32. As a generation that overflows 32
    // bits and the number itself is refused. A count is read wider, so 2^32 passes and only 2^32 +
    // 1, with 0x81 in front, is too many. In the last row there are no vertices, then one edge
    // slot with generation 0 and marker 1, so the 2 is read as its geometry variant.
    const Case cases[] = {
        {with({}), BinaryError::End},
        {with({1, 0, 2}), BinaryError::BadMarker},
        {with({1, 0x80, 0x80, 0x80, 0x80, 0x10}), BinaryError::UnterminatedVarint},
        // A declared count above what an arena can hold is refused before any slot is read.
        {with({0x81, 0x80, 0x80, 0x80, 0x10}), BinaryError::Invalid},
        {with({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), BinaryError::Invalid},
        // 2^32 slots may be declared; the input then runs out.
        {with({0x80, 0x80, 0x80, 0x80, 0x10, 0}), BinaryError::End},
        {with({0, 1, 0, 1, 2}), BinaryError::Invalid},  // an edge geometry variant 2
    };
    for (const Case& c : cases) EXPECT_EQ(from_bytes(c.bytes), std::unexpected(c.error)) << ::testing::PrintToString(c.bytes);
    Model bad = Model{};
    Bytes inconsistent = bytes_of(bad);
    // Bytes 8 to 15 hold min_tolerance with its lowest byte first, so byte 15 carries the sign and
    // the top of the exponent. Going from 0x3D to 0x3F raises the exponent by 32, which turns
    // 1e-12 into about 0.0043. The bytes stay well-formed, so only the consistency check can
    // refuse them.
    inconsistent[15] = 0x3F;  // min_tolerance far above default_tolerance
    EXPECT_EQ(from_bytes(inconsistent), std::unexpected(BinaryError::Invalid));
}

TEST(ModelSerial, LoadedDanglingReferencesFailOnlyWhenMet) {
    // A face whose loop names a free edge slot and a surface never pushed; a shell naming a face
    // past the arena; a body naming the shell and a dead vertex.
    const std::string text = std::string(R"({"precision":)") + kPrecision +
        R"(,"vertices":[],"edges":[{"generation":3}],)"
        R"("faces":[{"generation":0,"value":{"surface":[7,0],"loops":[{"coedges":[[[0,3],"Forward",[0,0]]]}],"tolerance":1e-7}}],)"
        R"("shells":[[0,{"faces":[[[0,0],"Forward"],[[9,0],"Reversed"]]}]],)"
        R"("bodies":[[0,["Solid",[[[0,0],"Forward"]],[[[0,0],"Forward"]],[[4,0]]]]],)"
        R"("curves":[],"surfaces":[],"curve2s":[]})";
    for (const auto& read : {from_text(text), from_document(text)}) {
        ASSERT_TRUE(read.has_value()) << read.error();
        const Model& m = *read;
        // The id agrees with slot 0 in both index and generation, but the slot holds no value. A
        // matching generation alone is thus not enough to resolve an id.
        EXPECT_EQ(m.edge({0, 3}), std::unexpected(NotFound{EdgeId{0, 3}}));
        EXPECT_EQ(m.surface({7, 0}), std::unexpected(NotFound{SurfaceId{7, 0}}));
        EXPECT_EQ(m.edge_uses({0, 3}).error(), (NotFound{EdgeId{0, 3}}));
        // The face is still listed under its one shell, although that shell also names a face that
        // does not exist. Loading keeps the usable references and does not drop the record.
        EXPECT_EQ(m.face_shells({0, 0}).value().size(), 1u);
        // The walk goes on past what it cannot resolve: of the shell's two faces only the one at
        // index 0 is found, and the loop's edge is a free slot, so no edges are collected. The
        // result is a success with fewer members, not an error.
        const auto w = walk(m, Body{{0, 0}, Orientation::Forward}).value();
        EXPECT_EQ(w.faces.size(), 1u);
        EXPECT_TRUE(w.edges.empty());
        // The closure treats the surface in the same way: the id of surface 7 leads nowhere and is
        // left out.
        const auto c = closure(m, Body{{0, 0}, Orientation::Forward}).value();
        EXPECT_TRUE(c.surfaces.empty());
        // Copying the body meets the dead surface: an unresolved id, the target unchanged.
        Model target;
        // An import has to copy what the face refers to, so here, unlike in the walk, an id that
        // does not resolve is an error. not_found() gives access to that cause.
        const auto imported = target.import(m, Body{{0, 0}, Orientation::Forward});
        ASSERT_FALSE(imported.has_value());
        EXPECT_TRUE(imported.error().not_found() != nullptr);
        // Matching the bytes of an empty model shows that the failed import left no slots behind,
        // not even freed ones, since those would be written as well.
        EXPECT_EQ(bytes_of(target), bytes_of(Model{}));
        // Writing keeps dangling ids as they are, so a model with broken references comes through
        // the binary form unchanged.
        EXPECT_EQ(json_of(from_bytes(bytes_of(m)).value()), json_of(m));
    }
}

}  // namespace
}  // namespace norve::topo
