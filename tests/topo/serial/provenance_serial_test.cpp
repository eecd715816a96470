/*
 * Pins the JSON and binary forms of Provenance and its origin keys against literal text and bytes.
 * Small builders make shapes and a sample value, and read_error turns raw JSON into the message
 * its reader gives. Good values are written and read back through both forms, while malformed
 * input is spelled out by hand as text or bytes. The binary reader reports just an error code, so
 * exact wording is checked through JSON or, for long lists, through records::deserialize. Changing
 * a field's order, a variant's index or a message therefore breaks a literal here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "topo/serial/provenance_serial.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using platform::BinaryError;
using platform::from_binary;
using platform::parse_json;
using platform::read_json;
using platform::to_binary;
using platform::to_json;
using Bytes = std::vector<std::uint8_t>;

Shape face(std::uint32_t i, Orientation o = Orientation::Forward) { return Shape(Face{{i, 0}, o}); }
Shape edge(std::uint32_t i) { return Shape(Edge{{i, 0}, Orientation::Forward}); }

// Fills all three sections with one small value. Both add_modified calls name face 2, so they end
// up in one record with two outputs, kept in call order. The reversed face 8 puts a non-zero
// orientation into the bytes.
Provenance worked_example() {
    Provenance p;
    p.add_generated(Role::box(BoxPart::Face{Coord::Z, Side::Max}), face(5));
    p.add_modified(face(2), face(7));
    p.add_modified(face(2), face(8, Orientation::Reversed));
    p.add_deleted(edge(3));
    return p;
}

// An empty result means the text was read as a Provenance. Text that is not JSON at all gives
// "unparsed", which keeps a typo in a test's own literal apart from a refusal by the reader.
std::string read_error(std::string_view text) {
    const auto doc = parse_json(text);
    if (!doc) return "unparsed";
    const auto p = read_json<Provenance>(*doc);
    return p ? "" : p.error().message();
}

TEST(ProvenanceSerial, WorkedExampleInBothForms) {
    const Provenance p = worked_example();
    const std::string text = to_json(p).value();
    // Records are written as [origin, shapes] pairs inside an array: an origin is itself an
    // object, and JSON object keys must be strings.
    EXPECT_EQ(text,
              R"({"generated":[[{"Role":{"Box":{"Face":["Z","Max"]}}},[{"id":{"Face":{"index":5,"generation":0}},"orientation":"Forward"}]]],"modified":[[{"Entity":{"id":{"Face":{"index":2,"generation":0}},"orientation":"Forward"}},[{"id":{"Face":{"index":7,"generation":0}},"orientation":"Forward"},{"id":{"Face":{"index":8,"generation":0}},"orientation":"Reversed"}]]],"deleted":[{"id":{"Edge":{"index":3,"generation":0}},"orientation":"Forward"}]})");
    // The first record reads 01 (one record), 01 00 02 02 01 (Role, Box, Face, Z, Max), 01 (one
    // output), 02 05 00 00 (Face, index 5, generation 0, Forward). The modified section follows
    // with 01, the entity key 00 02 02 00 00, a count of 02 and two shapes, the second ending in
    // 01 for Reversed. The last five bytes are the deleted count and edge 3. Sections have no
    // tags, so their order is part of the format.
    const Bytes bytes = {0x01, 0x01, 0x00, 0x02, 0x02, 0x01, 0x01, 0x02, 0x05, 0x00, 0x00, 0x01, 0x00, 0x02, 0x02, 0x00,
                         0x00, 0x02, 0x02, 0x07, 0x00, 0x00, 0x02, 0x08, 0x00, 0x01, 0x01, 0x01, 0x03, 0x00, 0x00};
    EXPECT_EQ(to_binary(p), bytes);
    EXPECT_EQ(read_json<Provenance>(parse_json(text).value()), p);
    EXPECT_EQ(platform::from_json<Provenance>(text), p);
    EXPECT_EQ(from_binary<Provenance>(bytes), p);
    EXPECT_EQ(to_json(Provenance{}).value(), R"({"generated":[],"modified":[],"deleted":[]})");
    // An empty value is three zero counts, one for each section, and not an empty byte string.
    EXPECT_EQ(to_binary(Provenance{}), (Bytes{0, 0, 0}));
    EXPECT_EQ(from_binary<Provenance>(Bytes{0, 0, 0}), Provenance{});
}

TEST(ProvenanceSerial, OriginsOfEveryShape) {
    // One origin with its two expected encodings. The loop uses the literals as reader input too,
    // so a row checks writing and reading independently of each other.
    struct Case {
        Origin origin;
        const char* json;
        Bytes bytes;
    };
    // The first byte picks Entity (0) or Role (1), and for a role the second picks its kind, from
    // Box at 0 to Split at 6. The rest belongs to the part: the edge along X with sides Min and
    // Max is 01 00 03 00 00 01, that is Role, Box, Edge, X, Min, Max. Fixed-size arrays such as
    // the sides carry no length in binary.
    const Case cases[] = {
        {Origin(face(2)), R"({"Entity":{"id":{"Face":{"index":2,"generation":0}},"orientation":"Forward"}})",
         {0x00, 0x02, 0x02, 0x00, 0x00}},
        {Role::box(BoxPart::Body{}), R"({"Role":{"Box":"Body"}})", {0x01, 0x00, 0x00}},
        {Role::box(BoxPart::Edge{Coord::X, {Side::Min, Side::Max}}),
         R"({"Role":{"Box":{"Edge":{"along":"X","sides":["Min","Max"]}}}})", {0x01, 0x00, 0x03, 0x00, 0x00, 0x01}},
        {Role::box(BoxPart::Vertex{{Side::Min, Side::Min, Side::Max}}), R"({"Role":{"Box":{"Vertex":["Min","Min","Max"]}}})",
         {0x01, 0x00, 0x04, 0x00, 0x00, 0x01}},
        {Role::cylinder(CylinderPart::Wall), R"({"Role":{"Cylinder":"Wall"}})", {0x01, 0x01, 0x02}},
        {Role::extrude(SweepPart::start_cap()), R"({"Role":{"Extrude":"StartCap"}})", {0x01, 0x02, 0x03}},
        {Role::revolve(SweepPart::side(0, 2)), R"({"Role":{"Revolve":{"Side":{"loop_index":0,"segment":2}}}})",
         {0x01, 0x03, 0x05, 0x00, 0x02}},
        {Role::extrude(SweepPart::rise(1, 3)), R"({"Role":{"Extrude":{"Rise":{"loop_index":1,"vertex":3}}}})",
         {0x01, 0x02, 0x08, 0x01, 0x03}},
        {Role::file(FileEntity{17, 0}), R"({"Role":{"File":{"id":17,"instance":0}}})", {0x01, 0x04, 0x11, 0x00}},
        {Role::consumer(ConsumerKey{3, 42}), R"({"Role":{"Consumer":{"namespace":3,"key":42}}})", {0x01, 0x05, 0x03, 0x2A}},
        {Role::split(SplitPart{PlaneSide::Negative}), R"({"Role":{"Split":{"Cap":"Negative"}}})", {0x01, 0x06, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        std::string text;
        platform::JsonWriter w(text);
        serial::write_json(w, c.origin);
        EXPECT_EQ(text, c.json) << c.origin.text();
        Bytes bytes;
        platform::BinaryWriter b(bytes);
        serial::write_binary(b, c.origin);
        EXPECT_EQ(bytes, c.bytes) << c.origin.text();
        EXPECT_EQ(serial::read_origin(parse_json(c.json).value()), c.origin) << c.origin.text();
        platform::BinaryReader r(c.bytes);
        EXPECT_EQ(serial::read_origin(r), c.origin) << c.origin.text();
        // The reader must stop exactly at the end of the origin. In a full Provenance the next
        // byte is the output count, so one byte too many or too few would shift everything after
        // it.
        EXPECT_EQ(r.remaining(), 0u);
    }
    // A variant without data may also be read as an object holding null, although the writer gives
    // the plain string "Wall".
    EXPECT_EQ(serial::read_origin(parse_json(R"({"Role":{"Cylinder":{"Wall":null}}})").value()),
              Origin(Role::cylinder(CylinderPart::Wall)));
}

TEST(ProvenanceSerial, RefusesRecordsAndValues) {
    // f7 and f7r differ in orientation alone, which is enough to make them different shapes in an
    // output list.
    const std::string f7 = R"({"id":{"Face":{"index":7,"generation":0}},"orientation":"Forward"})";
    const std::string f7r = R"({"id":{"Face":{"index":7,"generation":0}},"orientation":"Reversed"})";
    const std::string e1 = R"({"id":{"Edge":{"index":1,"generation":0}},"orientation":"Forward"})";
    const std::string e3 = R"({"id":{"Edge":{"index":3,"generation":0}},"orientation":"Forward"})";
    const std::string body = R"({"Role":{"Box":"Body"}})";
    const std::string entity = R"({"Entity":)" + e1 + "}";
    // Sections are pasted in as raw JSON, so a case can break one of them and leave the other two
    // as valid empty lists.
    auto record = [](std::string generated, std::string modified = "[]", std::string deleted = "[]") {
        return R"({"generated":)" + generated + R"(,"modified":)" + modified + R"(,"deleted":)" + deleted + "}";
    };
    // Puts one origin under test as the key of a single generated record with no outputs, so an
    // error can come from that key alone.
    auto role = [&](std::string r) { return record("[[" + r + ",[]]]"); };
    struct Case {
        std::string text;
        std::string error;
    };
    // Entity keys sort before Role keys, and a repeated key counts as out of order. The rows also
    // fix which error wins. A shape that cannot be read (the 7) is reported even when the keys are
    // out of order, so values are parsed before order is checked. Misordered keys are in turn
    // reported before a repeated output. Unknown fields are skipped, a missing field is named in
    // declaration order, and structs may be given as arrays of the right length.
    const Case cases[] = {
        {record("[[" + body + ",[]],[" + entity + ",[]]]"), "keys out of order at +e1"},
        {record("[[" + body + ",[]],[" + body + ",[]]]"), "keys out of order at box:Body"},
        {record("[[" + body + ",[" + f7 + "," + f7 + "]]]"), "box:Body lists +f7 twice"},
        {record("[[" + body + ",[" + f7 + "," + f7r + "]]]"), ""},
        {record("[[" + body + ",[]],[" + entity + ",[7]]]"), "invalid type: integer `7`, expected struct Shape"},
        {record("[[" + body + ",[]],[" + body + ",[" + f7 + "," + f7 + "]]]"), "keys out of order at box:Body"},
        {record("[]", "[[" + body + ",[]]]"), ""},
        {R"({"generated":[],"modified":[],"comment":"x","deleted":[]})", ""},
        {R"({"generated":[],"modified":[]})", "missing field `deleted`"},
        {R"({"deleted":[]})", "missing field `generated`"},
        {"[[],[],[]]", ""},
        {"[[],[]]", "invalid length 2, expected struct Provenance with 3 elements"},
        {"7", "invalid type: integer `7`, expected struct Provenance"},
        {role(R"({"Role":"Box"})"), "invalid type: unit variant, expected newtype variant"},
        {role(R"({"Role":{"Box":"Body","Cylinder":"Wall"}})"), "invalid value: map, expected map with a single key"},
        {role(R"({"Role":{"Sphere":"Body"}})"),
         "unknown variant `Sphere`, expected one of `Box`, `Cylinder`, `Extrude`, `Revolve`, `File`, `Consumer`, `Split`"},
        {role(R"({"Role":{"Split":{"Rim":"Positive"}}})"), "unknown variant `Rim`, expected `Cap`"},
        {role(R"({"Thing":{}})"), "unknown variant `Thing`, expected `Entity` or `Role`"},
        {role(R"({"Role":{"Box":"Face"}})"), "invalid type: unit variant, expected tuple variant"},
        {role(R"({"Role":{"Box":"Edge"}})"), "invalid type: unit variant, expected struct variant"},
        {role(R"({"Role":{"Box":{"Face":[]}}})"), "invalid type: unit value, expected tuple variant BoxPart::Face"},
        {role(R"({"Role":{"Box":{"Face":["Z"]}}})"), "invalid length 1, expected tuple variant BoxPart::Face with 2 elements"},
        {role(R"({"Role":{"Box":{"Edge":["X",["Min","Max"]]}}})"), "invalid type: sequence, expected struct variant"},
        {role(R"({"Role":{"Box":{"Edge":{"along":"X","sides":["Min"]}}}})"), "invalid length 1, expected an array of length 2"},
        {role(R"({"Role":{"Box":{"Vertex":["Min","Min","Min","Max"]}}})"),
         "invalid length 4, expected fewer elements in array"},
        {role(R"({"Role":{"Extrude":{"Cavity":{"loop_index":1}}}})"), "missing field `segment`"},
        {role(R"({"Role":{"File":{"id":1,"instance":4294967296}}})"), "invalid value: integer `4294967296`, expected u32"},
        {role(R"({"Role":{"File":[18446744073709551615,0]}})"), ""},
        {role(R"({"Role":{"Consumer":[1]}})"), "invalid length 1, expected struct ConsumerKey with 2 elements"},
        {role(R"({"Role":{"Cylinder":{"Wall":1}}})"), "invalid type: integer `1`, expected unit"},
        {role(R"([1])"), "invalid type: sequence, expected string or map"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;

    // The deleted set takes shapes in any order and holds a repeat once.
    const auto p = read_json<Provenance>(parse_json(record("[]", "[]", "[" + e3 + "," + e1 + "," + e3 + "]")).value());
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->deleted(), (std::set<Shape>{edge(1), edge(3)}));
    // Writing gives the set's own order, so input of e3, e1, e3 comes back as e1, e3 and the text
    // does not round-trip literally.
    EXPECT_EQ(to_json(*p).value(), record("[]", "[]", "[" + e1 + "," + e3 + "]"));
}

// Covers the largest id and instance that fit their types, then bytes that must be refused.
// Invalid means a value that breaks a rule, End means the input stopped too early.
TEST(ProvenanceSerial, BinaryRefusalsAndWideNumbers) {
    Provenance p;
    p.add_generated(Role::file(FileEntity{18446744073709551615u, 4294967295u}), face(1));
    const Bytes bytes = to_binary(p);
    // The id starts after three bytes: record count, Role and File. As a varint of seven bits per
    // byte, 64 one-bits fill nine bytes with 63 bits and leave a single bit, so the tenth byte is
    // 01.
    const Bytes id(bytes.begin() + 3, bytes.begin() + 13);
    EXPECT_EQ(id.back(), 0x01);
    EXPECT_EQ(from_binary<Provenance>(bytes), p);
    struct Case {
        Bytes bytes;
        BinaryError error;
    };
    // Most rows stop right after the bad index, so Invalid must be reported at once and not after
    // looking for more input. The row with box:Body twice also ends before the modified count,
    // which shows that the keys of one section are checked before the next section is read.
    const Case cases[] = {
        {{1, 1, 7}, BinaryError::Invalid},           // role index 7
        {{1, 2}, BinaryError::Invalid},              // origin index 2
        {{1, 1, 0, 5}, BinaryError::Invalid},        // box part index 5
        {{1, 1, 1, 10}, BinaryError::Invalid},       // cylinder part 10
        {{1, 1, 2, 11}, BinaryError::Invalid},       // sweep part 11
        {{1, 1, 6, 1}, BinaryError::Invalid},        // split part 1
        {{1, 1, 0, 2, 3}, BinaryError::Invalid},     // coord 3
        {{1, 1, 0, 2, 0, 2}, BinaryError::Invalid},  // side 2
        {{2, 1, 0, 0, 0, 1, 0, 0, 0}, BinaryError::Invalid},  // box:Body twice
        {{1, 1, 0, 0, 2, 2, 7, 0, 0, 2, 7, 0, 0, 0, 0}, BinaryError::Invalid},  // +f7 twice
        {{1, 1, 0, 0}, BinaryError::End},
        {{}, BinaryError::End},
    };
    for (const Case& c : cases)
        EXPECT_EQ(from_binary<Provenance>(c.bytes), std::unexpected(c.error)) << ::testing::PrintToString(c.bytes);
    const Bytes worked = to_binary(worked_example());
    // Every proper prefix, the empty one included, must give End. The last byte belongs to the
    // last deleted shape, so no shorter prefix is a complete value.
    for (std::size_t n = 0; n < worked.size(); ++n)
        EXPECT_EQ(from_binary<Provenance>(std::span(worked.data(), n)), std::unexpected(BinaryError::End)) << n;
}

// One box:Body record whose output list holds the faces 0 … n-1 forward, then `extra`.
Bytes long_list(std::uint32_t n, std::vector<Shape> extra) {
    // The bytes are written piece by piece and not through a Provenance, so the list may hold
    // repeats that the reader has to refuse.
    Bytes out;
    platform::BinaryWriter w(out);
    w.varint(1);
    serial::write_binary(w, Origin(Role::box(BoxPart::Body{})));
    w.varint(n + extra.size());
    for (std::uint32_t i = 0; i < n; ++i) platform::write_binary(w, face(i));
    for (const Shape& s : extra) platform::write_binary(w, s);
    // These two zeros are the empty modified and deleted sections; without them the reader would
    // run out of input.
    w.varint(0);
    w.varint(0);
    return out;
}

TEST(ProvenanceSerial, LongOutputListsAreCheckedInOnePass) {
    // Large enough to make a quadratic check costly: comparing 50000 shapes pairwise takes about
    // 1.25 billion comparisons. The test sets no time limit of its own.
    constexpr std::uint32_t n = 50000;
    struct Case {
        std::vector<Shape> extra;
        std::string outcome;
    };
    // A reversed face 0 and the unused index n are new shapes, so both lists are read. With n-1
    // and then 7 appended, two shapes repeat, and the message names f49999: the first repeat met
    // in list order, not the smallest shape.
    const Case cases[] = {
        {{}, "read"},
        {{face(0, Orientation::Reversed)}, "read"},
        {{face(n)}, "read"},
        {{face(0)}, "box:Body lists +f0 twice"},
        {{face(n - 1), face(7)}, "box:Body lists +f49999 twice"},
        {{face(n), face(n)}, "box:Body lists +f50000 twice"},
    };
    for (const Case& c : cases) {
        const Bytes bytes = long_list(n, c.extra);
        const auto read = from_binary<Provenance>(bytes);
        std::vector<Shape> shapes;
        for (std::uint32_t i = 0; i < n; ++i) shapes.push_back(face(i));
        shapes.insert(shapes.end(), c.extra.begin(), c.extra.end());
        // The same list is also handed to records::deserialize directly, because its error carries
        // the text that the binary reader reduces to a code. Both routes must agree on whether the
        // list is accepted.
        std::vector<std::pair<Origin, std::vector<Shape>>> list;
        list.emplace_back(Origin(Role::box(BoxPart::Body{})), std::move(shapes));
        const auto checked = records::deserialize(std::move(list));
        EXPECT_EQ(checked ? "read" : checked.error(), c.outcome);
        EXPECT_EQ(read.has_value(), c.outcome == "read");
        if (read) {
            EXPECT_EQ(read->generated().begin()->second.size(), n + c.extra.size());
        }
    }
}

}  // namespace
}  // namespace norve::topo
