// The serial framework on small kernel-shaped types: reading JSON, from text and from a parsed
// document.
#include "platform/serial/serial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/platform/serial_types.h"

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

using namespace serial_types;

// A record can be given as an object, with its members in any order and unknown ones skipped, or
// as an array in field order. The first index of the last row is the largest u32. Both routes,
// straight from text and through a parsed document, must give the same value.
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

// The column shows when a refusal is decided. A missing field is noticed at the closing brace, so
// {"generation":1} reports 16. A repeated field is noticed at the end of its key, before the value
// is looked at, which is why 2 and "x" give the same message at 18. A number's class follows its
// spelling: 1.0 and 1e3 are floating point and are refused for a u32, even though their values are
// whole.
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

// Errors from a document have no position, and an empty message stands for success. Parsing has
// already merged duplicates and sorted the keys, so `generation` is read before `index` and its
// 1.5 is reported ahead of the -1. An array that is too long is refused by its whole length, where
// the text route stops at the first extra element.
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

// Absent fields are looked for after the members have been read. {"samples":-1} also lacks `kind`,
// but the bad value is met first and is what gets reported.
TEST(SerialJson, FieldErrorsComeBeforeMissingFields) {
    EXPECT_EQ(text_error<Body>(R"({"samples":-1})"), "invalid value: integer `-1`, expected u64 at line 1 column 13");
    EXPECT_EQ(text_error<Body>(R"({"free_vertices":[],"free_vertices":[]})"),
              "duplicate field `free_vertices` at line 1 column 35");
    EXPECT_EQ(document_error<Body>(R"({"samples":1})"), "missing field `kind`");
    // The column is that of the colon, 32, because the wrong kind is recognised from the opening
    // brace before it is consumed.
    EXPECT_EQ(text_error<Body>(R"({"kind":"Solid","free_vertices":{},"samples":1})"),
              "invalid type: map, expected a sequence at line 1 column 32");
}

// A variant without content can be its bare name or an object with that name as its single key and
// null as the value. Names are matched with their case.
TEST(SerialJson, UnitEnums) {
    EXPECT_EQ(from_json<Orientation>(R"("Reversed")"), Orientation::Reversed);
    EXPECT_EQ(from_json<Orientation>(R"({"Reversed":null})"), Orientation::Reversed);
    EXPECT_EQ(read_json<Orientation>(parse_json(R"({"Forward":null})").value()), Orientation::Forward);
    // The text route finds a second key when it meets the comma at column 17 where the closing
    // brace should be, so the message is a plain "expected value". It cannot know the number of
    // keys in advance.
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
    // With four names the message lists them after "one of"; the two names of Orientation are
    // joined by "or".
    EXPECT_EQ(text_error<BodyKind>(R"("solid")"),
              "unknown variant `solid`, expected one of `Solid`, `Sheet`, `Wire`, `General` at line 1 column 7");
    // A document knows its size up front, so no key and two keys are both refused as a map without
    // a single key, before any variant name is examined.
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
    // The content of this variant is the id itself, so [2,0] is directly its index and generation.
    const EntityId face2 = FaceId{2, 0};
    EXPECT_EQ(from_json<EntityId>(R"({"Face":[2,0]})"), face2);
    EXPECT_EQ(read_json<EntityId>(parse_json(R"({"Face":[2,0]})").value()), face2);
    // Here the content is a set of named fields, which takes one more level: in [[1,1]] the outer
    // array lists the fields and the inner one is the range. Equal bounds are accepted.
    const Geometry degenerate = DegenerateGeometry{{1, 1}};
    EXPECT_EQ(from_json<Geometry>(R"({"Degenerate":[[1,1]]})"), degenerate);
    EXPECT_EQ(from_json<Geometry>(R"({"Degenerate":{"range":{"hi":1,"lo":1}}})"), degenerate);
    EXPECT_EQ(read_json<Geometry>(parse_json(R"({"Degenerate":{"range":[1,1]}})").value()), degenerate);

    // A bare "Face" is a known name without its content, so the complaint is about the kind of
    // variant. "Loop" fails earlier, on the name itself.
    const std::pair<const char*, const char*> text_cases[] = {
        {R"("Face")", "invalid type: unit variant, expected newtype variant at line 1 column 6"},
        {R"("Loop")", "unknown variant `Loop`, expected one of `Vertex`, `Edge`, `Face` at line 1 column 6"},
        {R"({"Face":{"index":1}})", "missing field `generation` at line 1 column 19"},
        {R"({"Face":[1,2],"Edge":[1,2]})", "expected value at line 1 column 14"},
    };
    for (const auto& [text, message] : text_cases) EXPECT_EQ(text_error<EntityId>(text), message) << text;
    // The bounds are compared once both have been read, so a reversed range is reported at the
    // bracket or brace that closes it: column 20 in the array form and 38 in the object form. An
    // unknown variant is refused at the end of its key, column 7 for "Line", and its content is
    // not read.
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
    // The document route is stricter than the text route: the fields of a variant must form an
    // object, so [[1,1]] is refused here although it reads from text. The range inside may still
    // be an array. In the last row the unknown `x` is ignored and the empty message means success.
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
    // Bytes written from the unboxed type are read into the boxed one, which proves more than a
    // round trip within a single type would.
    EXPECT_EQ(from_binary<BoxedGeometry>(to_binary(Geometry{d})), boxed);
    // The list mixes accepted and refused texts. The first one spells the same range as d, 0.5 to
    // 2, and is used again after the loop, so it has to stay in front.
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
        // Refused texts have no value to write. Their messages were compared just above, including
        // the empty message that stands for acceptance on both sides.
        if (!plain || !read) continue;
        // Comparing the written text gets around the two variants being different types.
        EXPECT_EQ(to_json(*read).value(), to_json(*plain).value()) << text;
    }
    EXPECT_EQ(from_json<BoxedGeometry>(texts[0]), boxed);
}

// A point takes exactly three numbers, and null does not stand in for one. The count is checked
// for two and for four elements.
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
        // Only the start is compared, because the text route appends a line and column that the
        // table leaves out.
        EXPECT_TRUE(text_error<Vertex>(text).starts_with(message)) << text << ": " << text_error<Vertex>(text);
        // The string_view makes this a comparison of characters, not of pointers. The row is left
        // out because the document route words the same excess element differently, as checked
        // after the loop.
        if (std::string_view(message) != "trailing characters") {
            EXPECT_EQ(document_error<Vertex>(text), message) << text;
        }
    }
    EXPECT_EQ(document_error<Vertex>(R"([[1,2,3],1,2])"), "invalid length 3, expected fewer elements in array");
}

// 9007199254740993 is 2^53 + 1, halfway between two doubles, and rounds to the even one, 2^53.
// 18446744073709551617 is 2^64 + 1 and is too large for a 64-bit integer. Values below the
// smallest subnormal become zero with the sign of the text.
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
        // Bits are compared because == would let -0.0 pass for 0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(value)) << text;
        const auto doc = read_json<double>(parse_json(text).value());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*doc), std::bit_cast<std::uint64_t>(value)) << text;
    }
    EXPECT_EQ(text_error<double>("1e400"), "number out of range at line 1 column 5");
    EXPECT_EQ(text_error<double>("null"), "invalid type: null, expected f64 at line 1 column 4");
    // The values lie on both sides of the switch to exponents, with 2e15 positional and 1e16 not.
    // Writing again after reading must also give the same characters, so stored text does not
    // drift.
    for (double v : {0.1, 1.0 / 3.0, 1e-7, 2e15, 1e16, -1.5e300, 5e-324, 123456.789}) {
        const std::string text = to_json(v).value();
        EXPECT_EQ(from_json<double>(text), v) << text;
        EXPECT_EQ(to_json(from_json<double>(text).value()).value(), text);
    }
}

TEST(SerialJson, ListsOptionalsArraysAndTuples) {
    // Elements of one list may mix the array and the object form, as each is read on its own.
    EXPECT_EQ(from_json<std::vector<VertexId>>(R"([[1,0],{"index":2,"generation":0}])"),
              (std::vector<VertexId>{{1, 0}, {2, 0}}));
    EXPECT_EQ(from_json<std::vector<double>>("[]"), std::vector<double>{});
    EXPECT_EQ(from_json<Slot>(R"({"generation":1})"), (Slot{1, std::nullopt}));  // an optional may be absent
    EXPECT_EQ(from_json<Slot>(R"({"generation":1,"value":null})"), (Slot{1, std::nullopt}));
    EXPECT_EQ(text_error<std::vector<double>>("[1,]"), "trailing comma at line 1 column 4");
    EXPECT_EQ(text_error<std::vector<double>>("[1 2]"), "expected `,` or `]` at line 1 column 4");
    // Column 0 means nothing has been consumed: the brace is seen to be the wrong kind while it is
    // still ahead.
    EXPECT_EQ(text_error<std::vector<double>>("{}"), "invalid type: map, expected a sequence at line 1 column 0");
    EXPECT_EQ(document_error<std::vector<double>>("{}"), "invalid type: map, expected a sequence");
    using Pair = std::pair<VertexId, VertexId>;
    // The missing second half is noticed at the outer closing bracket, the seventh byte.
    EXPECT_EQ(text_error<Pair>("[[1,0]]"), "invalid length 1, expected a tuple of size 2 at line 1 column 7");
    EXPECT_EQ(document_error<Pair>("[[1,0],[1,0],[1,0]]"), "invalid length 3, expected fewer elements in array");
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((text_error<std::array<double, 2>>("[1]")), "invalid length 1, expected an array of length 2 at line 1 column 3");
    EXPECT_EQ(from_json<std::string>(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")"),
              "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(SerialJson, NestingIsBounded) {
    // Builds that many opening brackets followed by as many closing ones, so the innermost array
    // is empty and the text is well formed at any depth.
    const auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
    };
    // Skipping an unknown value counts its depth too.
    const auto skipped = [&](int depth) { return R"({"index":1,"generation":2,"x":)" + nested(depth) + "}"; };
    // The surrounding object takes one of the 128 levels, so 127 arrays fit and 128 do not. The
    // text before them is 30 bytes long, which puts the refused bracket at column 30 + 128 = 158.
    EXPECT_EQ(text_error<VertexId>(skipped(127)), "");
    EXPECT_EQ(text_error<VertexId>(skipped(128)), "recursion limit exceeded at line 1 column 158");
    EXPECT_TRUE(parse_json(nested(128)).has_value());
    // Without an enclosing object the full 128 levels go to the arrays, and the 129th bracket is
    // refused at its own column.
    EXPECT_EQ(parse_json(nested(129)).error().message(), "recursion limit exceeded at line 1 column 129");
    // These brackets are never closed, yet the limit is reported and not the end of the text, so
    // parsing stops long before the input runs out. The text member holds the sentence without the
    // position.
    EXPECT_EQ(parse_json(std::string(100000, '[')).error().text, "recursion limit exceeded");
}

TEST(SerialJson, WritingReadingAndWritingAgainGivesTheSameText) {
    // The last number is the sample count. Comparing text after a full cycle checks the member
    // order and the layout of numbers along with the values, once for each reading route.
    const Body body{BodyKind::General, {{1, 2}, {3, 4}}, 23};
    const std::string text = to_json(body).value();
    EXPECT_EQ(to_json(from_json<Body>(text).value()).value(), text);
    EXPECT_EQ(to_json(read_json<Body>(parse_json(text).value()).value()).value(), text);
    const Geometry g = CurveGeometry{{3, 0}, {-2.5, 1e-9}};
    const std::string gtext = to_json(g).value();
    // Writing uses the object form with field names at each level, though arrays are accepted when
    // reading. The bound 1e-9 is small enough to be written with an exponent, while -2.5 stays
    // positional.
    EXPECT_EQ(gtext, R"({"Curve":{"curve":{"index":3,"generation":0},"range":{"lo":-2.5,"hi":1e-9}}})");
    EXPECT_EQ(from_json<Geometry>(gtext), g);
    EXPECT_EQ(read_json<Geometry>(parse_json(gtext).value()), g);
}


}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::platform
