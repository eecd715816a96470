/*
 * Pins the exact JSON text, bytes and error messages that ids, handles and id maps are written to
 * and read from. A value goes out through to_json or to_binary and comes back by one of three
 * routes: from_json on raw text, read_json on a document already parsed by parse_json, or
 * from_binary on bytes. The two JSON routes get separate expectations, because they word some
 * refusals differently and raw text adds a line and column. In the tables an empty message means
 * that the read succeeds. The tests share no state beyond the constant sample built by sample_map,
 * so they run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/topo/serial_texts.h"
#include "topo/error.h"
#include "topo/serial/id_serial.h"
#include "topo/serial/idmap_serial.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using platform::BinaryError;
using platform::from_binary;
using platform::from_json;
using platform::parse_json;
using platform::read_json;
using platform::to_binary;
using platform::to_json;
using testing::errors;
using Bytes = std::vector<std::uint8_t>;

TEST(IdSerial, WritesCompactJsonAndBytes) {
    const FaceId f12{12, 0};
    EXPECT_EQ(to_json(VertexId{3, 0}).value(), R"({"index":3,"generation":0})");
    // EntityId and Shape can hold several kinds, so their id is wrapped in a key naming the kind.
    // A plain VertexId or Face needs no such key, because the type asked for already settles it.
    EXPECT_EQ(to_json(EntityId(f12)).value(), R"({"Face":{"index":12,"generation":0}})");
    EXPECT_EQ(to_json(Face{f12, Orientation::Forward}).value(),
              R"({"id":{"index":12,"generation":0},"orientation":"Forward"})");
    EXPECT_EQ(to_json(Shape(Face{f12, Orientation::Reversed})).value(),
              R"({"id":{"Face":{"index":12,"generation":0}},"orientation":"Reversed"})");

    // Integers are written seven bits at a time, low bits first, with the top bit set while more
    // follow. For 300 the low seven bits are 44, written as 44 + 128 = 172, and the rest is 300 /
    // 128 = 2. The final 0 is the generation.
    EXPECT_EQ(to_binary(VertexId{300, 0}), (Bytes{172, 2, 0}));
    EXPECT_EQ(to_binary(EdgeId{300, 1}), (Bytes{0xAC, 0x02, 0x01}));
    // The bytes are the kind tag 2 for a face, index 1, generation 0 and then 1 for Reversed.
    EXPECT_EQ(to_binary(Shape(Face{{1, 0}, Orientation::Reversed})), (Bytes{2, 1, 0, 1}));
    EXPECT_EQ(to_binary(EntityId(f12)), (Bytes{0x02, 0x0C, 0x00}));
    EXPECT_EQ(to_binary(Edge{{300, 1}, Orientation::Reversed}), (Bytes{0xAC, 0x02, 0x01, 0x01}));
    EXPECT_EQ(to_binary(Shape(Face{f12, Orientation::Reversed})), (Bytes{0x02, 0x0C, 0x00, 0x01}));
    // This sits on the width boundary: 127 still fits in one byte, while 128 needs two, 128 and
    // then 1.
    EXPECT_EQ(to_binary(VertexId{127, 128}), (Bytes{127, 128, 1}));
}

TEST(IdSerial, ReadsBinaryWithinItsWidths) {
    struct Case {
        Bytes bytes;
        std::expected<VertexId, BinaryError> id;
    };
    // Four bytes of 255 carry 28 bits, so the fifth may add only four more. 15 gives exactly
    // 4294967295, 16 would set bit 32, and 0x8F asks for a sixth byte; the last two get the same
    // error. A lone 128 promises a byte that is not there, which is End instead. The padded zero
    // 128, 0 is accepted as index 0, so reading is more lenient than writing.
    const Case cases[] = {
        {{255, 255, 255, 255, 15, 0}, VertexId{4294967295u, 0}},
        {{255, 255, 255, 255, 16, 0}, std::unexpected(BinaryError::UnterminatedVarint)},
        {{255, 255, 255, 255, 0x8F, 0}, std::unexpected(BinaryError::UnterminatedVarint)},
        {{128}, std::unexpected(BinaryError::End)},
        {{128, 0, 7}, VertexId{0, 7}},
        {{5}, std::unexpected(BinaryError::End)},
    };
    for (const Case& c : cases) EXPECT_EQ(from_binary<VertexId>(c.bytes), c.id) << ::testing::PrintToString(c.bytes);

    // Orientation has only the values 0 and 1. An unknown value is Invalid, which tells it apart
    // from input that ran out.
    EXPECT_EQ(from_binary<Orientation>(Bytes{2}), std::unexpected(BinaryError::Invalid));
    EXPECT_EQ(from_binary<Orientation>(Bytes{1}), Orientation::Reversed);
    // The kind tags run from 0 to 4, with 4 for a body. Tag 5 is refused although a readable index
    // and generation follow it.
    EXPECT_EQ(from_binary<EntityId>(Bytes{5, 0, 0}), std::unexpected(BinaryError::Invalid));
    EXPECT_EQ(from_binary<EntityId>(Bytes{4, 0, 0}), EntityId(BodyId{0, 0}));
    EXPECT_EQ(from_binary<Shape>(Bytes{2, 1, 0, 1}), Shape(Face{{1, 0}, Orientation::Reversed}));
}

TEST(IdSerial, ReadsIdsFromTextAndDocument) {
    // Fields are matched by name, so their order is free, and an unknown field is skipped together
    // with its nested contents.
    EXPECT_EQ(from_json<VertexId>(R"({"generation":1,"index":2,"extra":[true,{"a":[]}]})"), (VertexId{2, 1}));
    // The array form has no names and goes by position: index first, then generation.
    EXPECT_EQ(read_json<CurveId>(parse_json("[4294967295,7]").value()), (CurveId{4294967295u, 7}));
    EXPECT_EQ(from_json<SurfaceId>(" [ 3 , 0 ] "), (SurfaceId{3, 0}));
}

TEST(IdSerial, RefusesMalformedIds) {
    struct Case {
        const char* text;
        std::string from_text, from_value;
    };
    // The routes part in a few rows. On a repeated `index` the text reader stops at the second
    // key, column 18, while the document holds one `index` and so lacks `generation`. With both
    // fields bad, text reports whichever stands first, but the document reports `generation` in
    // either order. Text that does not parse yields no document, which the "unparsed: " prefix
    // shows. Names are case-sensitive, so `Index` counts as unknown.
    const Case cases[] = {
        {"[1]", "invalid length 1, expected struct VertexId with 2 elements at line 1 column 3",
         "invalid length 1, expected struct VertexId with 2 elements"},
        {"[]", "invalid length 0, expected struct VertexId with 2 elements at line 1 column 2",
         "invalid length 0, expected struct VertexId with 2 elements"},
        {"[1,2,3]", "trailing characters at line 1 column 6", "invalid length 3, expected fewer elements in array"},
        {"[1,2,]", "trailing comma at line 1 column 6", "unparsed: trailing comma at line 1 column 6"},
        {R"({"index":4294967296,"generation":0})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 19",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"index":-1,"generation":0})", "invalid value: integer `-1`, expected u32 at line 1 column 11",
         "invalid value: integer `-1`, expected u32"},
        {R"({"index":1.0,"generation":0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 12",
         "invalid type: floating point `1.0`, expected u32"},
        {R"({"index":1e3,"generation":0})", "invalid type: floating point `1000.0`, expected u32 at line 1 column 12",
         "invalid type: floating point `1000.0`, expected u32"},
        {"{}", "missing field `index` at line 1 column 2", "missing field `index`"},
        {R"({"index":1,"index":2})", "duplicate field `index` at line 1 column 18", "missing field `generation`"},
        {R"({"generation":1,"Index":2})", "missing field `index` at line 1 column 26", "missing field `index`"},
        {R"({"generation":-1,"index":1.5})", "invalid value: integer `-1`, expected u32 at line 1 column 16",
         "invalid value: integer `-1`, expected u32"},
        {R"({"index":1.5,"generation":-1})", "invalid type: floating point `1.5`, expected u32 at line 1 column 12",
         "invalid value: integer `-1`, expected u32"},
        {R"("v3")", "invalid type: string \"v3\", expected struct VertexId at line 1 column 4",
         "invalid type: string \"v3\", expected struct VertexId"},
        {"", "EOF while parsing a value at line 1 column 0", "unparsed: EOF while parsing a value at line 1 column 0"},
    };
    // The input is streamed into each failure message, since the loop would otherwise not tell
    // which row failed.
    for (const Case& c : cases) {
        const auto [text, value] = errors<VertexId>(c.text);
        EXPECT_EQ(text, c.from_text) << c.text;
        EXPECT_EQ(value, c.from_value) << c.text;
    }
}

TEST(IdSerial, ReadsOrientationsAndHandles) {
    struct Case {
        const char* text;
        std::string from_text, from_value;
    };
    // A variant without data may be a bare string or a map from its name to null, and such a map
    // must hold exactly one key. In `{"Reversed":null,"x":1}` the text reader wants the closing
    // brace at column 17 and finds a comma, whereas the document reader sees the whole map and can
    // say what is wrong with it.
    const Case orientations[] = {
        {R"("Reversed")", "", ""},
        {R"({"Reversed":null})", "", ""},
        {R"("reversed")", "unknown variant `reversed`, expected `Forward` or `Reversed` at line 1 column 10",
         "unknown variant `reversed`, expected `Forward` or `Reversed`"},
        {R"({"Reversed":null,"x":1})", "expected value at line 1 column 17",
         "invalid value: map, expected map with a single key"},
        {"1", "expected value at line 1 column 1", "invalid type: integer `1`, expected string or map"},
        {R"({"Reversed":1})", "invalid type: integer `1`, expected unit at line 1 column 13",
         "invalid type: integer `1`, expected unit"},
        {"{}", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
    };
    for (const Case& c : orientations) {
        const auto [text, value] = errors<Orientation>(c.text);
        EXPECT_EQ(text, c.from_text) << c.text;
        EXPECT_EQ(value, c.from_value) << c.text;
        // errors hands back messages only, so the accepted rows are read once more to check the
        // value. The accepted rows must therefore stay spellings of Reversed.
        if (c.from_text.empty()) {
            EXPECT_EQ(from_json<Orientation>(c.text), Orientation::Reversed);
        }
    }

    // The positional and named forms can be mixed by level: here the handle is an array and its id
    // an object.
    EXPECT_EQ(from_json<Face>(R"([{"index":4,"generation":1},"Reversed"])"), (Face{{4, 1}, Orientation::Reversed}));
    const Case handles[] = {
        {R"({"id":{"index":1,"generation":0},"orientation":"forward"})",
         "unknown variant `forward`, expected `Forward` or `Reversed` at line 1 column 56",
         "unknown variant `forward`, expected `Forward` or `Reversed`"},
        {R"({"orientation":"Forward"})", "missing field `id` at line 1 column 25", "missing field `id`"},
        // A face record where a face handle stands: the handle's fields are missing.
        {R"({"surface":[0,0],"loops":[],"tolerance":1e-7})", "missing field `id` at line 1 column 45",
         "missing field `id`"},
        {"[[1,0]]", "invalid length 1, expected struct Face with 2 elements at line 1 column 7",
         "invalid length 1, expected struct Face with 2 elements"},
    };
    for (const Case& c : handles) {
        const auto [text, value] = errors<Face>(c.text);
        EXPECT_EQ(text, c.from_text) << c.text;
        EXPECT_EQ(value, c.from_value) << c.text;
    }
}

TEST(IdSerial, ReadsKindTaggedIdsFromADocument) {
    struct Case {
        const char* text;
        std::string error;
    };
    // An entity id needs a payload under its kind, so the bare string "Face" is refused where a
    // bare orientation name would pass. Loop is not a kind that has ids of its own.
    const Case cases[] = {
        {R"("Face")", "invalid type: unit variant, expected newtype variant"},
        {R"({"Face":[2,0]})", ""},
        {R"({"Face":[2,0],"Edge":[1,0]})", "invalid value: map, expected map with a single key"},
        {R"({"Loop":[2,0]})", "unknown variant `Loop`, expected one of `Vertex`, `Edge`, `Face`, `Shell`, `Body`"},
        {"[2,0]", "invalid type: sequence, expected string or map"},
    };
    for (const Case& c : cases) {
        // These rows must be well-formed JSON, because value() is taken from the parse before the
        // reader under test runs.
        const auto read = read_json<EntityId>(parse_json(c.text).value());
        EXPECT_EQ(read ? "" : read.error().message(), c.error) << c.text;
        if (c.error.empty()) {
            EXPECT_EQ(read, EntityId(FaceId{2, 0}));
        }
    }
    const Shape shape(Edge{{7, 3}, Orientation::Reversed});
    EXPECT_EQ(read_json<Shape>(parse_json(to_json(shape).value()).value()), shape);
    EXPECT_EQ(from_json<Shape>(to_json(shape).value()), shape);
}

TEST(IdSerial, NotFoundDebugText) {
    // The text nests from the outside in: the geometry group, then the curve kind, then the id
    // with its fields.
    EXPECT_EQ((NotFound{CurveId{5, 2}}.debug()),
              "NotFound { id: Geometry(Curve(CurveId { index: 5, generation: 2 })) }");
}

IdMap sample_map() {
    IdMap m;
    // Keys must rise within a list, by index and then by generation, or the map could not be read
    // back. So {2, 5} comes before {3, 0} in the faces. The values are free: here the vertices map
    // to index 5 and then to index 0.
    m.vertices = {{{0, 0}, {5, 1}}, {{3, 1}, {0, 0}}};
    m.faces = {{{2, 5}, {1, 0}}, {{3, 0}, {2, 0}}};
    m.curve2s = {{{9, 0}, {9, 9}}};
    return m;
}

TEST(IdMapSerial, WritesEveryListInFieldOrder) {
    const char* empty = R"({"vertices":[],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]})";
    EXPECT_EQ(to_json(IdMap{}).value(), empty);
    // Each of the eight empty lists is a single zero count, hence eight zero bytes.
    EXPECT_EQ(to_binary(IdMap{}), Bytes(8, 0));
    EXPECT_EQ(read_json<IdMap>(parse_json(empty).value()), IdMap{});
    EXPECT_EQ(from_binary<IdMap>(Bytes(8, 0)), IdMap{});

    IdMap one;
    one.vertices = {{{0, 0}, {5, 1}}};
    // The first 69 characters run exactly to the end of the vertices list, so the comparison
    // leaves out the seven empty lists behind it.
    EXPECT_EQ(to_json(one).value().substr(0, 69),
              R"({"vertices":[[{"index":0,"generation":0},{"index":5,"generation":1}]])");
    // The count 1 is followed by the key 0, 0 and the value 5, 1, and then by seven zero counts.
    EXPECT_EQ(to_binary(one), (Bytes{1, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0}));

    const IdMap m = sample_map();
    const std::string text = to_json(m).value();
    EXPECT_EQ(read_json<IdMap>(parse_json(text).value()), m);
    EXPECT_EQ(from_json<IdMap>(text), m);
    EXPECT_EQ(from_binary<IdMap>(to_binary(m)), m);
}

TEST(IdMapSerial, RefusesFormsAndKeysOutOfOrder) {
    // The outer bracket is left open so that rows can append an eighth list, a ninth or none
    // before closing it.
    const std::string lists7 = "[[],[],[],[],[],[],[]";
    struct Case {
        std::string text;
        std::string error;
    };
    // Keys must rise strictly, so an equal key is refused like a falling one, and so is {3, 0}
    // after {3, 1}. The message gives the kind's letter and the index of the offending key. When
    // vertices and bodies are both out of order, the error names b4, so the lists are not checked
    // in field order here. For missing lists the first in field order is named: `surfaces`,
    // although `curve2s` is absent too.
    const Case cases[] = {
        {lists7 + ",[]]", ""},
        {lists7 + "]", "invalid length 7, expected struct IdMap with 8 elements"},
        {lists7 + ",[],[]]", "invalid length 9, expected fewer elements in array"},
        {R"({"vertices":[[[2,0],[0,0]],[[1,0],[1,0]]],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]})",
         "keys out of order at v1"},
        {R"({"vertices":[[[2,0],[0,0]],[[1,0],[1,0]]],"edges":[],"faces":[],"shells":[],"bodies":[[[4,0],[0,0]],[[4,0],[1,0]]],"curves":[],"surfaces":[],"curve2s":[]})",
         "keys out of order at b4"},
        {R"({"vertices":[[[3,0],[0,0]],[[3,0],[1,0]]],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]})",
         "keys out of order at v3"},
        {R"({"vertices":[[[3,1],[0,0]],[[3,0],[1,0]]],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]})",
         "keys out of order at v3"},
        {R"({"vertices":[[[3,0],[0,0]],[[3,1],[0,0]]],"edges":[],"faces":[[[2,5],[0,0]],[[3,0],[0,0]]],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[],"loops":[1]})",
         ""},
        {R"({"vertices":[],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[]})", "missing field `surfaces`"},
        {R"({"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]})",
         "missing field `vertices`"},
        {R"("map")", "invalid type: string \"map\", expected struct IdMap"},
        {"null", "invalid type: null, expected struct IdMap"},
        {"true", "invalid type: boolean `true`, expected struct IdMap"},
        {"7", "invalid type: integer `7`, expected struct IdMap"},
        {R"({"vertices":[[[1,0]]],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]})",
         "invalid length 1, expected a tuple of size 2"},
    };
    for (const Case& c : cases) {
        const auto read = read_json<IdMap>(parse_json(c.text).value());
        EXPECT_EQ(read ? "" : read.error().message(), c.error) << c.text;
    }
    // Binary: the same falling keys are the generic refusal.
    EXPECT_EQ(from_binary<IdMap>(Bytes{2, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
              std::unexpected(BinaryError::Invalid));
}

}  // namespace
}  // namespace norve::topo
