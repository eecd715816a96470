#include "platform/serial/serial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "platform/boxed.h"
#include "platform/number_text.h"

// Small types shaped like the kernel's ids, handles, records and enums, described in the few
// declarative lines the framework asks for; the tests check the texts every such type inherits.
namespace norve::platform {
namespace serial_types {

template <int Kind>
struct Id {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(const Id&, const Id&) = default;
};
using VertexId = Id<0>;
using EdgeId = Id<1>;
using FaceId = Id<2>;

enum class Orientation { Forward, Reversed };
enum class BodyKind { Solid, Sheet, Wire, General };
using EntityId = std::variant<VertexId, EdgeId, FaceId>;

struct Span {
    double lo = 0.0, hi = 0.0;
    friend bool operator==(const Span&, const Span&) = default;
};
struct SpanRepr {
    double lo = 0.0, hi = 0.0;
};

struct CurveGeometry {
    EdgeId curve;
    Span range;
    friend bool operator==(const CurveGeometry&, const CurveGeometry&) = default;
};
struct DegenerateGeometry {
    Span range;
    friend bool operator==(const DegenerateGeometry&, const DegenerateGeometry&) = default;
};
using Geometry = std::variant<CurveGeometry, DegenerateGeometry>;
// The same enum with its second kind boxed: it must read and write exactly as the plain one.
using BoxedGeometry = std::variant<CurveGeometry, Boxed<DegenerateGeometry>>;

struct Vertex {
    Vec3 point;
    double tolerance = 0.0;
    friend bool operator==(const Vertex&, const Vertex&) = default;
};

struct Slot {
    std::uint32_t generation = 0;
    std::optional<Vertex> value;
    friend bool operator==(const Slot&, const Slot&) = default;
};

struct Body {
    BodyKind kind = BodyKind::Solid;
    std::vector<VertexId> free_vertices;
    std::uint64_t samples = 0;
    friend bool operator==(const Body&, const Body&) = default;
};

}  // namespace serial_types

template <int Kind>
struct Serial<serial_types::Id<Kind>> {
    using Form = RecordForm;
    static constexpr std::string_view expecting =
        Kind == 0 ? "struct VertexId" : (Kind == 1 ? "struct EdgeId" : "struct FaceId");
    static constexpr auto fields =
        std::tuple{field("index", &serial_types::Id<Kind>::index), field("generation", &serial_types::Id<Kind>::generation)};
};
template <>
struct Serial<serial_types::Orientation> {
    using Form = UnitEnumForm;
    static constexpr std::array<std::string_view, 2> variants{"Forward", "Reversed"};
};
template <>
struct Serial<serial_types::BodyKind> {
    using Form = UnitEnumForm;
    static constexpr std::array<std::string_view, 4> variants{"Solid", "Sheet", "Wire", "General"};
};
template <>
struct Serial<serial_types::EntityId> {
    using Form = VariantForm;
    static constexpr std::array<std::string_view, 3> variants{"Vertex", "Edge", "Face"};
};
template <>
struct Serial<serial_types::SpanRepr> {
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct IntervalRepr";
    static constexpr auto fields = std::tuple{field("lo", &serial_types::SpanRepr::lo), field("hi", &serial_types::SpanRepr::hi)};
};
template <>
struct Serial<serial_types::Span> {
    using Repr = serial_types::SpanRepr;
    static serial_types::SpanRepr to_repr(const serial_types::Span& s) { return {s.lo, s.hi}; }
    static std::expected<serial_types::Span, std::string> from_repr(const serial_types::SpanRepr& r) {
        if (std::isnan(r.lo) || std::isnan(r.hi)) return std::unexpected("interval end is NaN");
        if (r.lo > r.hi) return std::unexpected("interval [" + plain(r.lo) + ", " + plain(r.hi) + "] is reversed");
        return serial_types::Span{r.lo, r.hi};
    }
};
template <>
struct Serial<serial_types::CurveGeometry> {
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant EdgeGeometry::Curve";
    static constexpr auto fields =
        std::tuple{field("curve", &serial_types::CurveGeometry::curve), field("range", &serial_types::CurveGeometry::range)};
};
template <>
struct Serial<serial_types::DegenerateGeometry> {
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant EdgeGeometry::Degenerate";
    static constexpr auto fields = std::tuple{field("range", &serial_types::DegenerateGeometry::range)};
};
template <>
struct Serial<serial_types::Geometry> {
    using Form = VariantForm;
    static constexpr std::array<std::string_view, 2> variants{"Curve", "Degenerate"};
};
template <>
struct Serial<serial_types::BoxedGeometry> {
    using Form = VariantForm;
    static constexpr std::array<std::string_view, 2> variants{"Curve", "Degenerate"};
};
template <>
struct Serial<serial_types::Vertex> {
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Vertex";
    static constexpr auto fields = std::tuple{field("point", &serial_types::Vertex::point), field("tolerance", &serial_types::Vertex::tolerance)};
};
template <>
struct Serial<serial_types::Slot> {
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct SlotRepr";
    static constexpr auto fields = std::tuple{field("generation", &serial_types::Slot::generation), field("value", &serial_types::Slot::value)};
};
template <>
struct Serial<serial_types::Body> {
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Body";
    static constexpr auto fields = std::tuple{field("kind", &serial_types::Body::kind), field("free_vertices", &serial_types::Body::free_vertices),
                                              field("samples", &serial_types::Body::samples)};
};

namespace NORVE_TEST_NAMESPACE {

using namespace serial_types;

using Bytes = std::vector<std::uint8_t>;

// The message of reading `text` as T, from the text and from its parsed document ("" when read).
template <class T>
std::string text_error(std::string_view text) {
    auto v = from_json<T>(text);
    return v ? "" : v.error().message();
}
template <class T>
std::string document_error(std::string_view text) {
    auto doc = parse_json(text);
    if (!doc) return "syntax: " + doc.error().message();
    auto v = read_json<T>(*doc);
    return v ? "" : v.error().message();
}

TEST(SerialWrite, CompactJsonInDeclarationOrder) {
    EXPECT_EQ(to_json(FaceId{12, 0}).value(), R"({"index":12,"generation":0})");
    EXPECT_EQ(to_json(EntityId{FaceId{12, 0}}).value(), R"({"Face":{"index":12,"generation":0}})");
    EXPECT_EQ(to_json(Orientation::Reversed).value(), R"("Reversed")");
    EXPECT_EQ(to_json(Geometry{DegenerateGeometry{{0.0, 1.5}}}).value(), R"({"Degenerate":{"range":{"lo":0.0,"hi":1.5}}})");
    EXPECT_EQ(to_json(Slot{3, std::nullopt}).value(), R"({"generation":3,"value":null})");
    EXPECT_EQ(to_json(Slot{1, Vertex{{1, -0.0, 1e-7}, 1e20}}).value(),
              R"({"generation":1,"value":{"point":[1.0,-0.0,1e-7],"tolerance":1e+20}})");
    EXPECT_EQ(to_json(Body{BodyKind::Wire, {}, 300}).value(), R"({"kind":"Wire","free_vertices":[],"samples":300})");
    EXPECT_EQ(to_json(std::pair<VertexId, std::array<double, 2>>{{1, 2}, {0.5, 2}}).value(),
              R"([{"index":1,"generation":2},[0.5,2.0]])");
    EXPECT_EQ(to_json(std::string("a\"b\\c\n\x01\x7f\xC3\xA9")).value(), "\"a\\\"b\\\\c\\n\\u0001\x7f\xC3\xA9\"");
}

TEST(SerialWrite, NonFiniteDoubleIsAnEncodeErrorNamingItsField) {
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case {
        Vertex v;
        std::string message;
    };
    const Case cases[] = {
        {{{0, 0, 0}, inf}, "the non-finite number inf in field `tolerance` cannot be written as JSON"},
        {{{0, -inf, 0}, 1}, "the non-finite number -inf in field `point` cannot be written as JSON"},
        {{{NAN, 0, 0}, inf}, "the non-finite number NaN in field `point` cannot be written as JSON"},
    };
    for (const auto& c : cases) {
        const auto out = to_json(c.v);
        ASSERT_FALSE(out.has_value());
        EXPECT_EQ(out.error().message(), c.message);
    }
    EXPECT_EQ(to_json(std::vector<double>{1, NAN}).error().message(),
              "the non-finite number NaN cannot be written as JSON");
}

TEST(SerialBinary, LayoutsByKind) {
    EXPECT_EQ(to_binary(EdgeId{300, 1}), (Bytes{0xAC, 0x02, 0x01}));
    EXPECT_EQ(to_binary(EntityId{FaceId{12, 0}}), (Bytes{0x02, 0x0C, 0x00}));
    EXPECT_EQ(to_binary(Orientation::Reversed), (Bytes{0x01}));
    EXPECT_EQ(to_binary(Slot{0, std::nullopt}), (Bytes{0x00, 0x00}));
    EXPECT_EQ(to_binary(std::vector<VertexId>{}), (Bytes{0x00}));
    Bytes slot{0x02, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};  // generation, marker, x = 1.0
    slot.resize(slot.size() + 24, 0);                        // y, z, tolerance
    EXPECT_EQ(to_binary(Slot{2, Vertex{{1, 0, 0}, 0}}), slot);
    EXPECT_EQ(to_binary(Body{BodyKind::General, {{1, 0}, {2, 0}}, 0}), (Bytes{0x03, 0x02, 1, 0, 2, 0, 0}));
    EXPECT_EQ(to_binary(Geometry{DegenerateGeometry{{0, 0}}}).size(), 17u);
}

TEST(SerialBinary, RoundTripsAndRefusals) {
    const Body body{BodyKind::Sheet, {{5, 1}, {4294967295u, 0}}, UINT64_MAX};
    EXPECT_EQ(from_binary<Body>(to_binary(body)), body);
    const Geometry g = CurveGeometry{{7, 0}, {-1, std::numeric_limits<double>::infinity()}};
    EXPECT_EQ(from_binary<Geometry>(to_binary(g)), g);

    struct Case {
        Bytes in;
        BinaryError error;
    };
    const Case entity_cases[] = {
        {{0x03, 0x00, 0x00}, BinaryError::Invalid},  // one past the last variant
        {{0x80, 0x80, 0x80, 0x80, 0x10}, BinaryError::UnterminatedVarint},
        {{0x02, 0x80}, BinaryError::End},
    };
    for (const auto& c : entity_cases) EXPECT_EQ(from_binary<EntityId>(c.in), std::unexpected(c.error));
    EXPECT_EQ(from_binary<Orientation>(Bytes{0x02}), std::unexpected(BinaryError::Invalid));
    EXPECT_EQ(from_binary<Slot>(Bytes{0x00, 0x02}), std::unexpected(BinaryError::BadMarker));
    // A validating type's refusal is the generic failure in binary.
    Bytes reversed;
    BinaryWriter w(reversed);
    w.byte(1);
    w.f64(2);
    w.f64(1);
    EXPECT_EQ(from_binary<Geometry>(reversed), std::unexpected(BinaryError::Invalid));
    // Cut anywhere, the input ends early.
    const Bytes full = to_binary(Slot{300, Vertex{{1, 2, 3}, 4}});
    for (std::size_t cut = 0; cut < full.size(); ++cut)
        EXPECT_EQ(from_binary<Slot>(std::span(full.data(), cut)), std::unexpected(BinaryError::End)) << cut;
    // A list whose count is far beyond the input fails on the missing bytes, not on memory.
    EXPECT_EQ(from_binary<std::vector<double>>(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
              std::unexpected(BinaryError::End));
}

TEST(SerialJson, RecordsReadFromObjectsOrArrays) {
    const std::pair<const char*, VertexId> cases[] = {
        {R"({"index":2,"generation":1})", {2, 1}},
        {R"({"generation":1,"index":2})", {2, 1}},
        {R"({"generation":1,"index":2,"extra":[true,{"a":[null]}]})", {2, 1}},
        {R"( [ 2 , 1 ] )", {2, 1}},
        {"{\n\"index\": 4294967295, \"generation\": 0}", {4294967295u, 0}},
    };
    for (const auto& [text, id] : cases) {
        EXPECT_EQ(from_json<VertexId>(text), id) << text;
        auto doc = parse_json(text);
        ASSERT_TRUE(doc.has_value()) << text;
        EXPECT_EQ(read_json<VertexId>(*doc), id) << text;
    }
}

TEST(SerialJson, RecordRefusalsFromText) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"generation":1})", "missing field `index` at line 1 column 16"},
        {R"({})", "missing field `index` at line 1 column 2"},
        {R"({"index":1,"index":2})", "duplicate field `index` at line 1 column 18"},
        {R"({"index":1,"index":"x"})", "duplicate field `index` at line 1 column 18"},
        {R"([1])", "invalid length 1, expected struct VertexId with 2 elements at line 1 column 3"},
        {R"([])", "invalid length 0, expected struct VertexId with 2 elements at line 1 column 2"},
        {R"([1,2,3])", "trailing characters at line 1 column 6"},
        {R"([1,2,])", "trailing comma at line 1 column 6"},
        {R"("x")", "invalid type: string \"x\", expected struct VertexId at line 1 column 3"},
        {R"(7)", "invalid type: integer `7`, expected struct VertexId at line 1 column 1"},
        {R"(null)", "invalid type: null, expected struct VertexId at line 1 column 4"},
        {R"({"index":-1,"generation":0})", "invalid value: integer `-1`, expected u32 at line 1 column 11"},
        {R"({"index":4294967296,"generation":0})", "invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
        {R"({"index":1.5,"generation":0})", "invalid type: floating point `1.5`, expected u32 at line 1 column 12"},
        {R"({"index":1.0,"generation":0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 12"},
        {R"({"index":1e3,"generation":0})", "invalid type: floating point `1000.0`, expected u32 at line 1 column 12"},
        {R"({"index":-0,"generation":0})", "invalid type: floating point `-0.0`, expected u32 at line 1 column 11"},
        {R"({"index":true,"generation":0})", "invalid type: boolean `true`, expected u32 at line 1 column 13"},
        {R"({"index":[1],"generation":0})", "invalid type: sequence, expected u32 at line 1 column 9"},
        {R"({"index":1,"generation":0} x)", "trailing characters at line 1 column 28"},
        {"{\"index\":1,\n  \"generation\":x}", "expected value at line 2 column 16"},
        {R"({"index":1,"generation":0)", "EOF while parsing an object at line 1 column 25"},
        {R"([1,2)", "EOF while parsing a list at line 1 column 4"},
        {R"()", "EOF while parsing a value at line 1 column 0"},
        {R"({"index" 1})", "expected `:` at line 1 column 10"},
        {R"({1:2})", "key must be a string at line 1 column 2"},
        {R"({"index":1,})", "trailing comma at line 1 column 12"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(text_error<VertexId>(text), message) << text;
}

TEST(SerialJson, RecordRefusalsFromDocument) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"generation":1})", "missing field `index`"},
        {R"({"index":1,"index":2,"generation":3})", ""},  // the last duplicate wins
        {R"([1,2,3])", "invalid length 3, expected fewer elements in array"},
        {R"([1])", "invalid length 1, expected struct VertexId with 2 elements"},
        {R"({"index":-1,"generation":1.5})", "invalid type: floating point `1.5`, expected u32"},  // smaller key first
        {R"("x")", "invalid type: string \"x\", expected struct VertexId"},
        {R"({"index":4294967296,"generation":0})", "invalid value: integer `4294967296`, expected u32"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(document_error<VertexId>(text), message) << text;
    EXPECT_EQ(read_json<VertexId>(parse_json(R"({"index":1,"index":2,"generation":3})").value()), (VertexId{2, 3}));
}

TEST(SerialJson, FieldErrorsComeBeforeMissingFields) {
    EXPECT_EQ(text_error<Body>(R"({"samples":-1})"), "invalid value: integer `-1`, expected u64 at line 1 column 13");
    EXPECT_EQ(text_error<Body>(R"({"free_vertices":[],"free_vertices":[]})"),
              "duplicate field `free_vertices` at line 1 column 35");
    EXPECT_EQ(document_error<Body>(R"({"samples":1})"), "missing field `kind`");
    EXPECT_EQ(text_error<Body>(R"({"kind":"Solid","free_vertices":{},"samples":1})"),
              "invalid type: map, expected a sequence at line 1 column 32");
}

TEST(SerialJson, UnitEnums) {
    EXPECT_EQ(from_json<Orientation>(R"("Reversed")"), Orientation::Reversed);
    EXPECT_EQ(from_json<Orientation>(R"({"Reversed":null})"), Orientation::Reversed);
    EXPECT_EQ(read_json<Orientation>(parse_json(R"({"Forward":null})").value()), Orientation::Forward);
    const std::pair<const char*, const char*> text_cases[] = {
        {R"("reversed")", "unknown variant `reversed`, expected `Forward` or `Reversed` at line 1 column 10"},
        {R"("Loop")", "unknown variant `Loop`, expected `Forward` or `Reversed` at line 1 column 6"},
        {R"({"Reversed":null,"x":1})", "expected value at line 1 column 17"},
        {R"({"Reversed":1})", "invalid type: integer `1`, expected unit at line 1 column 13"},
        {R"({})", "expected value at line 1 column 2"},
        {R"({1:null})", "key must be a string at line 1 column 2"},
        {R"({"Reversed" null})", "expected `:` at line 1 column 13"},
        {R"({"Reversed":null)", "EOF while parsing an object at line 1 column 16"},
        {R"(1)", "expected value at line 1 column 1"},
        {R"()", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& [text, message] : text_cases) EXPECT_EQ(text_error<Orientation>(text), message) << text;
    EXPECT_EQ(text_error<BodyKind>(R"("solid")"),
              "unknown variant `solid`, expected one of `Solid`, `Sheet`, `Wire`, `General` at line 1 column 7");
    const std::pair<const char*, const char*> doc_cases[] = {
        {R"("reversed")", "unknown variant `reversed`, expected `Forward` or `Reversed`"},
        {R"({"Reversed":null,"x":1})", "invalid value: map, expected map with a single key"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"({"Reversed":true})", "invalid type: boolean `true`, expected unit"},
        {R"(1)", "invalid type: integer `1`, expected string or map"},
        {R"([])", "invalid type: sequence, expected string or map"},
    };
    for (const auto& [text, message] : doc_cases) EXPECT_EQ(document_error<Orientation>(text), message) << text;
}

TEST(SerialJson, EnumsWithContent) {
    const EntityId face2 = FaceId{2, 0};
    EXPECT_EQ(from_json<EntityId>(R"({"Face":[2,0]})"), face2);
    EXPECT_EQ(read_json<EntityId>(parse_json(R"({"Face":[2,0]})").value()), face2);
    const Geometry degenerate = DegenerateGeometry{{1, 1}};
    EXPECT_EQ(from_json<Geometry>(R"({"Degenerate":[[1,1]]})"), degenerate);
    EXPECT_EQ(from_json<Geometry>(R"({"Degenerate":{"range":{"hi":1,"lo":1}}})"), degenerate);
    EXPECT_EQ(read_json<Geometry>(parse_json(R"({"Degenerate":{"range":[1,1]}})").value()), degenerate);

    const std::pair<const char*, const char*> text_cases[] = {
        {R"("Face")", "invalid type: unit variant, expected newtype variant at line 1 column 6"},
        {R"("Loop")", "unknown variant `Loop`, expected one of `Vertex`, `Edge`, `Face` at line 1 column 6"},
        {R"({"Face":{"index":1}})", "missing field `generation` at line 1 column 19"},
        {R"({"Face":[1,2],"Edge":[1,2]})", "expected value at line 1 column 14"},
    };
    for (const auto& [text, message] : text_cases) EXPECT_EQ(text_error<EntityId>(text), message) << text;
    const std::pair<const char*, const char*> geometry_text_cases[] = {
        {R"("Degenerate")", "invalid type: unit variant, expected struct variant at line 1 column 12"},
        {R"({"Curve":[{"index":0,"generation":0}]})",
         "invalid length 1, expected struct variant EdgeGeometry::Curve with 2 elements at line 1 column 37"},
        {R"({"Degenerate":{"range":{"lo":2,"hi":1}}})", "interval [2, 1] is reversed at line 1 column 38"},
        {R"({"Degenerate":[[2,1]]})", "interval [2, 1] is reversed at line 1 column 20"},
        {R"({"Degenerate":{}})", "missing field `range` at line 1 column 16"},
        {R"({"Line":{}})", "unknown variant `Line`, expected `Curve` or `Degenerate` at line 1 column 7"},
        {R"({"Degenerate":5})", "invalid type: integer `5`, expected struct variant EdgeGeometry::Degenerate at line 1 column 15"},
        {R"(5)", "expected value at line 1 column 1"},
    };
    for (const auto& [text, message] : geometry_text_cases) EXPECT_EQ(text_error<Geometry>(text), message) << text;

    const std::pair<const char*, const char*> doc_cases[] = {
        {R"("Face")", "invalid type: unit variant, expected newtype variant"},
        {R"({"Face":[2,0],"Edge":[1,0]})", "invalid value: map, expected map with a single key"},
        {R"({"Loop":[2,0]})", "unknown variant `Loop`, expected one of `Vertex`, `Edge`, `Face`"},
        {R"(7)", "invalid type: integer `7`, expected string or map"},
    };
    for (const auto& [text, message] : doc_cases) EXPECT_EQ(document_error<EntityId>(text), message) << text;
    const std::pair<const char*, const char*> geometry_doc_cases[] = {
        {R"({"Degenerate":[[1,1]]})", "invalid type: sequence, expected struct variant"},
        {R"("Degenerate")", "invalid type: unit variant, expected struct variant"},
        {R"({"Degenerate":{"range":{"lo":2,"hi":1}}})", "interval [2, 1] is reversed"},
        {R"({"Degenerate":{"range":{"lo":1,"hi":1,"x":[]}}})", ""},
    };
    for (const auto& [text, message] : geometry_doc_cases) EXPECT_EQ(document_error<Geometry>(text), message) << text;
}

// A boxed alternative is read and written as its value: the same texts, bytes and refusals.
TEST(SerialJson, ABoxedAlternativeReadsAndWritesAsItsValue) {
    const DegenerateGeometry d{{0.5, 2}};
    const BoxedGeometry boxed = Boxed<DegenerateGeometry>(d);
    EXPECT_EQ(to_json(boxed).value(), to_json(Geometry{d}).value());
    EXPECT_EQ(to_binary(boxed), to_binary(Geometry{d}));
    EXPECT_EQ(from_binary<BoxedGeometry>(to_binary(Geometry{d})), boxed);
    const char* texts[] = {
        R"({"Degenerate":{"range":{"lo":0.5,"hi":2}}})",
        R"({"Degenerate":[[1,1]]})",
        R"("Degenerate")",
        R"({"Degenerate":{"range":{"lo":2,"hi":1}}})",
        R"({"Degenerate":{}})",
        R"({"Degenerate":5})",
        R"({"Curve":[{"index":3,"generation":0},[0,1]]})",
    };
    for (const char* text : texts) {
        EXPECT_EQ(text_error<BoxedGeometry>(text), text_error<Geometry>(text)) << text;
        EXPECT_EQ(document_error<BoxedGeometry>(text), document_error<Geometry>(text)) << text;
        const auto plain = from_json<Geometry>(text);
        const auto read = from_json<BoxedGeometry>(text);
        if (!plain || !read) continue;
        EXPECT_EQ(to_json(*read).value(), to_json(*plain).value()) << text;
    }
    EXPECT_EQ(from_json<BoxedGeometry>(texts[0]), boxed);
}

TEST(SerialJson, PointsHoldExactlyTheirCoordinates) {
    EXPECT_EQ(from_json<Vertex>(R"({"point":[1,2,3],"tolerance":1})"), (Vertex{{1, 2, 3}, 1}));
    const std::pair<const char*, const char*> cases[] = {
        {R"({"point":[1,2],"tolerance":1})", "invalid length 2, expected a matrix array"},
        {R"({"point":[1,2,3,4],"tolerance":1})", "invalid length 4, expected a matrix array"},
        {R"({"point":[1,null,3],"tolerance":1})", "invalid type: null, expected f64"},
        {R"({"point":{},"tolerance":1})", "invalid type: map, expected a matrix array"},
        {R"([[1,2,3],1,2])", "trailing characters"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_TRUE(text_error<Vertex>(text).starts_with(message)) << text << ": " << text_error<Vertex>(text);
        if (std::string_view(message) != "trailing characters") {
            EXPECT_EQ(document_error<Vertex>(text), message) << text;
        }
    }
    EXPECT_EQ(document_error<Vertex>(R"([[1,2,3],1,2])"), "invalid length 3, expected fewer elements in array");
}

TEST(SerialJson, FloatsReadCorrectlyRoundedAndRoundTrip) {
    const std::pair<const char*, double> cases[] = {
        {"1", 1.0},
        {"-0.0", -0.0},
        {"-0", -0.0},
        {"0.1", 0.1},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"9007199254740993", 9007199254740992.0},  // an integer text rounds to the nearest double
        {"18446744073709551617", 18446744073709551616.0},
        {"0.30000000000000000000000000000000000000000000001", 0.3},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"4.9406564584124654e-324", 5e-324},
    };
    for (const auto& [text, value] : cases) {
        const auto v = from_json<double>(text);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(value)) << text;
        const auto doc = read_json<double>(parse_json(text).value());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*doc), std::bit_cast<std::uint64_t>(value)) << text;
    }
    EXPECT_EQ(text_error<double>("1e400"), "number out of range at line 1 column 5");
    EXPECT_EQ(text_error<double>("null"), "invalid type: null, expected f64 at line 1 column 4");
    for (double v : {0.1, 1.0 / 3.0, 1e-7, 2e15, 1e16, -1.5e300, 5e-324, 123456.789}) {
        const std::string text = to_json(v).value();
        EXPECT_EQ(from_json<double>(text), v) << text;
        EXPECT_EQ(to_json(from_json<double>(text).value()).value(), text);
    }
}

TEST(SerialJson, ListsOptionalsArraysAndTuples) {
    EXPECT_EQ(from_json<std::vector<VertexId>>(R"([[1,0],{"index":2,"generation":0}])"),
              (std::vector<VertexId>{{1, 0}, {2, 0}}));
    EXPECT_EQ(from_json<std::vector<double>>("[]"), std::vector<double>{});
    EXPECT_EQ(from_json<Slot>(R"({"generation":1})"), (Slot{1, std::nullopt}));  // an optional may be absent
    EXPECT_EQ(from_json<Slot>(R"({"generation":1,"value":null})"), (Slot{1, std::nullopt}));
    EXPECT_EQ(text_error<std::vector<double>>("[1,]"), "trailing comma at line 1 column 4");
    EXPECT_EQ(text_error<std::vector<double>>("[1 2]"), "expected `,` or `]` at line 1 column 4");
    EXPECT_EQ(text_error<std::vector<double>>("{}"), "invalid type: map, expected a sequence at line 1 column 0");
    EXPECT_EQ(document_error<std::vector<double>>("{}"), "invalid type: map, expected a sequence");
    using Pair = std::pair<VertexId, VertexId>;
    EXPECT_EQ(text_error<Pair>("[[1,0]]"), "invalid length 1, expected a tuple of size 2 at line 1 column 7");
    EXPECT_EQ(document_error<Pair>("[[1,0],[1,0],[1,0]]"), "invalid length 3, expected fewer elements in array");
    EXPECT_EQ((text_error<std::array<double, 2>>("[1]")), "invalid length 1, expected an array of length 2 at line 1 column 3");
    EXPECT_EQ(from_json<std::string>(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")"),
              "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(SerialJson, NestingIsBounded) {
    const auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
    };
    // Skipping an unknown value counts its depth too.
    const auto skipped = [&](int depth) { return R"({"index":1,"generation":2,"x":)" + nested(depth) + "}"; };
    EXPECT_EQ(text_error<VertexId>(skipped(127)), "");
    EXPECT_EQ(text_error<VertexId>(skipped(128)), "recursion limit exceeded at line 1 column 158");
    EXPECT_TRUE(parse_json(nested(128)).has_value());
    EXPECT_EQ(parse_json(nested(129)).error().message(), "recursion limit exceeded at line 1 column 129");
    EXPECT_EQ(parse_json(std::string(100000, '[')).error().text, "recursion limit exceeded");
}

TEST(SerialJson, WritingReadingAndWritingAgainGivesTheSameText) {
    const Body body{BodyKind::General, {{1, 2}, {3, 4}}, 23};
    const std::string text = to_json(body).value();
    EXPECT_EQ(to_json(from_json<Body>(text).value()).value(), text);
    EXPECT_EQ(to_json(read_json<Body>(parse_json(text).value()).value()).value(), text);
    const Geometry g = CurveGeometry{{3, 0}, {-2.5, 1e-9}};
    const std::string gtext = to_json(g).value();
    EXPECT_EQ(gtext, R"({"Curve":{"curve":{"index":3,"generation":0},"range":{"lo":-2.5,"hi":1e-9}}})");
    EXPECT_EQ(from_json<Geometry>(gtext), g);
    EXPECT_EQ(read_json<Geometry>(parse_json(gtext).value()), g);
}


// Mutated input (a byte dropped, changed or inserted, or the text cut) never crashes: it reads, or
// fails with a placed error; whatever reads writes back to a text that reads the same again.
TEST(SerialRobustness, MutatedInputReadsOrFailsCleanly) {
    const std::vector<Body> bodies{{BodyKind::General, {{1, 2}, {3, 4}}, 23}, {BodyKind::Wire, {}, 0}};
    const std::string text = to_json(bodies).value();
    const auto binary = to_binary(bodies);
    std::mt19937 rng(12345);
    const std::string alphabet = "{}[],:\"0123456789-.eE \ntrufalsn\x80";
    for (int round = 0; round < 20000; ++round) {
        std::string t = text;
        const std::size_t at = rng() % t.size();
        switch (rng() % 4) {
            case 0: t.erase(at, 1); break;
            case 1: t[at] = alphabet[rng() % alphabet.size()]; break;
            case 2: t.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            case 3: t.resize(at); break;
        }
        const auto v = from_json<std::vector<Body>>(t);
        if (v) {
            const std::string again = to_json(*v).value();
            EXPECT_EQ(from_json<std::vector<Body>>(again), *v) << t;
        } else {
            EXPECT_GE(v.error().line, 1u) << t;
            EXPECT_LE(v.error().column, t.size()) << t;
        }
        if (const auto doc = parse_json(t)) {
            const auto d = read_json<std::vector<Body>>(*doc);
            if (d) {
                EXPECT_EQ(read_json<std::vector<Body>>(parse_json(to_json(*d).value()).value()), *d) << t;
            }
        }
        auto b = binary;
        const std::size_t bat = rng() % b.size();
        b[bat] = static_cast<std::uint8_t>(rng());
        if (rng() % 2) b.resize(bat);
        if (const auto bv = from_binary<std::vector<Body>>(b)) {
            EXPECT_EQ(from_binary<std::vector<Body>>(to_binary(*bv)), *bv);
        }
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::platform
