#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "check/check.h"
#include "platform/overload.h"
#include "io/body/stream.h"
#include "ops/measure/mass_properties.h"
#include "topo/serial/id_serial.h"
#include "topo/serial/idmap_serial.h"
#include "topo/serial/provenance_serial.h"
#include "topo/walk.h"
#include "support/io/body_stream_fixture.h"
#include "support/io/model_slots.h"

namespace norve::io::body {
namespace NORVE_TEST_NAMESPACE {

using testing::Bytes;
using topo::Model;

Bytes with_magic(std::initializer_list<std::uint8_t> rest) {
    Bytes out(kMagic.begin(), kMagic.end());
    out.insert(out.end(), rest);
    return out;
}

std::string outcome(const std::expected<Imported, BodyError>& r) {
    return r ? "imported" : r.error().message();
}

// A writer model holding a box before the one written, so the writer's ids are not the stream's.
struct Writer {
    Model model;
    ops::Made made;
    Writer() {
        testing::box(model, -5.0);
        made = testing::box(model);
    }
};

TEST(BodyStream, BinaryIsTheMagicTheVersionAndTheFourFields) {
    const Writer w;
    const Dense d = dense(w.model, w.made.body).value();
    // The dense model holds the body and nothing else.
    EXPECT_EQ(d.model.arena<topo::IdKind::Body>().len(), 1u);
    EXPECT_EQ(topo::closure(d.model, d.body).value().faces.size(), 6u);
    EXPECT_EQ(d.map.bodies.begin()->first, w.made.body.id);
    EXPECT_EQ(d.map.vertices.begin()->first.index, 8u);

    Bytes expected(kMagic.begin(), kMagic.end());
    expected.push_back(0x01);
    for (const Bytes& field : {platform::to_binary(d.model), platform::to_binary(d.body),
                              platform::to_binary(w.made.provenance), platform::to_binary(d.map)})
        expected.insert(expected.end(), field.begin(), field.end());
    EXPECT_EQ(write(w.model, w.made.body, w.made.provenance).value(), expected);
}

TEST(BodyStream, JsonIsOneLineWithItsMembersInOrder) {
    const Writer w;
    const Dense d = dense(w.model, w.made.body).value();
    const std::string text = to_json(w.model, w.made.body, w.made.provenance).value();
    const std::string expected = R"({"magic":"NORVEBDY","version":1,"model":)" + platform::to_json(d.model).value() +
                                 R"(,"body":)" + platform::to_json(d.body).value() + R"(,"provenance":)" +
                                 platform::to_json(w.made.provenance).value() + R"(,"map":)" +
                                 platform::to_json(d.map).value() + "}";
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(text.starts_with(R"({"magic":"NORVEBDY","version":1,"model":{)"));
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(BodyStream, ReadsBackIntoAnotherModelInBothForms) {
    const Writer w;
    const Bytes bytes = write(w.model, w.made.body, w.made.provenance).value();
    const std::string text = to_json(w.model, w.made.body, w.made.provenance).value();
    for (bool json : {false, true}) {
        Model reading = testing::with_free_slots();
        math::Meter meter;
        auto got = json ? from_json(reading, text, meter) : read(reading, bytes, meter);
        ASSERT_TRUE(got.has_value()) << outcome(got);
        EXPECT_EQ(got->version, 1u);
        EXPECT_TRUE(got->foreign().empty());
        EXPECT_EQ(got->provenance, w.made.provenance);
        EXPECT_TRUE(check::check(reading, got->body, check::Level::Full).violations.empty());
        const topo::Closure written = topo::closure(w.model, w.made.body).value();
        const topo::Closure read_back = topo::closure(reading, got->body).value();
        EXPECT_EQ(read_back.faces.size(), written.faces.size());
        EXPECT_EQ(read_back.vertices.size(), written.vertices.size());
        // The composed map takes every writer id of the body to its copy here.
        ASSERT_EQ(got->map.vertices.size(), written.vertices.size());
        for (const auto& [from, to] : got->map.vertices) {
            EXPECT_EQ(*w.model.vertex(from).value(), *reading.vertex(to).value());
        }
        // The translated record names this model's entities only.
        const topo::Provenance t = got->translated({});
        ASSERT_FALSE(t.outputs().empty());
        auto in_body = [&](topo::EntityId id) {
            return std::visit(
                platform::Overload{
                    [&](topo::VertexId v) { return std::ranges::count(read_back.vertices, v) == 1; },
                    [&](topo::EdgeId e) { return std::ranges::count(read_back.edges, e) == 1; },
                    [&](topo::FaceId f) { return std::ranges::count(read_back.faces, f) == 1; },
                    [&](topo::ShellId s) { return std::ranges::count(read_back.shells, s) == 1; },
                    [&](topo::BodyId b) { return b == got->body.id; },
                },
                id.variant());
        };
        for (const topo::Shape& s : t.outputs()) {
            EXPECT_TRUE(in_body(s.id)) << s.text();
        }
        EXPECT_EQ(t.outputs().count(topo::Shape(got->body)), 1u);
    }
}

struct BinaryRefusal {
    const char* name;
    Bytes bytes;
    std::size_t variant;
    std::string text;
};

TEST(BodyStream, BinaryRefusalsInCheckOrder) {
    const std::string end = "could not decode the body: Hit the end of buffer, expected more data";
    const std::string unterminated =
        "could not decode the body: " + std::string(platform::message(platform::BinaryError::UnterminatedVarint));
    const std::string magic = "not body bytes: the magic is missing";
    const BinaryRefusal cases[] = {
        {"empty", {}, 0, magic},
        {"seven bytes of the magic", Bytes(kMagic.begin(), kMagic.end() - 1), 0, magic},
        {"eight other bytes", {'N', 'O', 'R', 'V', 'E', 'B', 'D', 'Z'}, 0, magic},
        {"no magic but a newer version", {'n', 'o', 'r', 'v', 'e', 'b', 'd', 'y', 0x02}, 0, magic},
        {"the magic alone", with_magic({}), 3, end + " at byte 8"},
        {"version 0", with_magic({0x00}), 3, "could not decode the body: no release wrote body version 0"},
        {"version 2", with_magic({0x02}), 1, "body version 2 is newer than 1, the newest this build reads"},
        {"the largest u32", with_magic({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), 1,
         "body version 4294967295 is newer than 1, the newest this build reads"},
        {"an unterminated version", with_magic({0x80, 0x80, 0x80, 0x80, 0x10}), 3, unterminated + " at byte 13"},
        {"a version running out", with_magic({0x80}), 3, end + " at byte 9"},
        {"version 1 and nothing more", with_magic({0x01}), 3, end + " at byte 9"},
    };
    for (const BinaryRefusal& c : cases) {
        Model reading = testing::with_free_slots();
        const testing::State before = testing::state_of(reading);
        math::Meter meter;
        const auto got = read(reading, c.bytes, meter);
        ASSERT_FALSE(got.has_value()) << c.name;
        EXPECT_EQ(got.error().index(), c.variant) << c.name;
        EXPECT_EQ(got.error().message(), c.text) << c.name;
        EXPECT_TRUE(testing::state_of(reading) == before) << c.name;
    }
    math::Meter meter;
    Model reading;
    const auto v = read(reading, with_magic({0x02}), meter);
    ASSERT_NE(v.error().get_if<BodyError::Version>(), nullptr);
    EXPECT_EQ(v.error().get_if<BodyError::Version>()->found, 2u);
    EXPECT_EQ(v.error().get_if<BodyError::Version>()->newest, 1u);
}

struct JsonRefusal {
    const char* name;
    std::string text;
    std::size_t variant;
    std::string text_of_error;
};

TEST(BodyStream, JsonRefusalsInCheckOrder) {
    const std::string magic = "not body bytes: the magic is missing";
    const std::string no_version = "could not decode the body: no version a u32 holds";
    const JsonRefusal cases[] = {
        {"an array", R"(["NORVEBDY",1])", 0, magic},
        {"a string", R"("NORVEBDY")", 0, magic},
        {"the magic in lower case", R"({"magic":"norvebdy","version":1})", 0, magic},
        {"a magic that is no string", R"({"magic":1,"version":1})", 0, magic},
        {"no magic", R"({"version":1})", 0, magic},
        {"the magic repeated, the last wrong", R"({"magic":"NORVEBDY","magic":"X","version":1})", 0, magic},
        {"a syntax error", R"({"magic":"NORVEBDY","version":1,)", 3,
         "could not decode the body: EOF while parsing a value at line 1 column 32"},
        {"a syntax error inside an array", R"([1,)", 3,
         "could not decode the body: EOF while parsing a value at line 1 column 3"},
        {"trailing text", R"({"magic":"NORVEBDY","version":1} x)", 3,
         "could not decode the body: trailing characters at line 1 column 34"},
        {"version 2 and nothing else", R"({"magic":"NORVEBDY","version":2})", 1,
         "body version 2 is newer than 1, the newest this build reads"},
        {"version -1", R"({"magic":"NORVEBDY","version":-1})", 3, no_version},
        {"version 1.5", R"({"magic":"NORVEBDY","version":1.5})", 3, no_version},
        {"version 1.0", R"({"magic":"NORVEBDY","version":1.0})", 3, no_version},
        {"version 1e0", R"({"magic":"NORVEBDY","version":1e0})", 3, no_version},
        {"version 2^32", R"({"magic":"NORVEBDY","version":4294967296})", 3, no_version},
        {"a version that is a string", R"({"magic":"NORVEBDY","version":"1"})", 3, no_version},
        {"no version", R"({"magic":"NORVEBDY"})", 3, no_version},
        {"version 0", R"({"magic":"NORVEBDY","version":0})", 3,
         "could not decode the body: no release wrote body version 0"},
        {"version 1 without members", R"({"magic":"NORVEBDY","version":1})", 3,
         "could not decode the body: missing field `model`"},
        {"the largest u32", R"({"version":4294967295,"magic":"NORVEBDY"})", 1,
         "body version 4294967295 is newer than 1, the newest this build reads"},
        {"nested past the limit", R"({"magic":"NORVEBDY","version":1,"x":)" + std::string(200, '[') +
                                      std::string(200, ']') + "}",
         3, "could not decode the body: recursion limit exceeded at line 1 column 164"},
    };
    for (const JsonRefusal& c : cases) {
        Model reading = testing::with_free_slots();
        const testing::State before = testing::state_of(reading);
        math::Meter meter;
        const auto got = from_json(reading, c.text, meter);
        ASSERT_FALSE(got.has_value()) << c.name;
        EXPECT_EQ(got.error().index(), c.variant) << c.name;
        EXPECT_EQ(got.error().message(), c.text_of_error) << c.name;
        EXPECT_TRUE(testing::state_of(reading) == before) << c.name;
    }
}

// With no budget at all, what is wrong with the envelope is found before the read's one tick,
// and a well-formed envelope (even of a newer version) meets the tick first.
TEST(BodyStream, TheEnvelopeIsJudgedBeforeTheTickAndTheVersionAfter) {
    struct Case {
        const char* name;
        bool json;
        Bytes bytes;
        std::string text;
        std::size_t variant;
    };
    const Case cases[] = {
        {"no magic", false, {'n', 'o', 'r', 'v', 'e', 'b', 'd', 'y', 0x01}, "", 0},
        {"a version running out", false, with_magic({0x80}), "", 3},
        {"version 2", false, with_magic({0x02}), "", 7},
        {"a syntax error", true, {}, R"({"magic":"NORVEBDY","version":2,)", 3},
        {"the magic in lower case", true, {}, R"({"magic":"norvebdy","version":2})", 0},
        {"version 1.5", true, {}, R"({"magic":"NORVEBDY","version":1.5})", 3},
        {"version 2", true, {}, R"({"magic":"NORVEBDY","version":2})", 7},
    };
    for (const Case& c : cases) {
        Model reading = testing::with_free_slots();
        const testing::State before = testing::state_of(reading);
        math::Meter meter(0);
        const auto got = c.json ? from_json(reading, c.text, meter) : read(reading, c.bytes, meter);
        ASSERT_FALSE(got.has_value()) << c.name;
        EXPECT_EQ(got.error().index(), c.variant) << c.name << ": " << got.error().message();
        // Only the envelopes that pass reach the tick.
        EXPECT_EQ(meter.stop().has_value(), c.variant == 7) << c.name;
        EXPECT_TRUE(testing::state_of(reading) == before) << c.name;
    }
}

TEST(BodyStream, ContentFieldsAreEachReadOnceWithoutAPosition) {
    const Writer w;
    const std::string text = to_json(w.model, w.made.body, w.made.provenance).value();
    const std::string body = R"("body":)" + platform::to_json(dense(w.model, w.made.body).value().body).value();
    const std::size_t at = text.find(R"(,"provenance")");
    ASSERT_NE(at, std::string::npos);
    const std::string twice = text.substr(0, at) + "," + body + text.substr(at);
    const std::string without_map = text.substr(0, text.find(R"(,"map")")) + "}";
    const std::pair<std::string, std::string> cases[] = {
        {twice, "could not decode the body: duplicate field `body`"},
        {without_map, "could not decode the body: missing field `map`"},
    };
    for (const auto& [bent, message] : cases) {
        Model reading;
        math::Meter meter;
        const auto got = from_json(reading, bent, meter);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message(), message);
    }
}

TEST(BodyStream, WhatFollowsTheContentIsNotRead) {
    const Writer w;
    Bytes bytes = write(w.model, w.made.body, w.made.provenance).value();
    bytes.insert(bytes.end(), {0xFF, 0x00, 0x13});
    std::string text = to_json(w.model, w.made.body, w.made.provenance).value();
    text.insert(1, R"("note":{"x":[1,2,null]},)");
    Model a, b;
    math::Meter meter;
    EXPECT_EQ(outcome(read(a, bytes, meter)), "imported");
    EXPECT_EQ(outcome(from_json(b, text, meter)), "imported");
}

TEST(BodyStream, NonFiniteNumbersAreRefusedByJsonAndKeptByBinary) {
    Model writer;
    const ops::Made made = testing::box(writer);
    norve::testing::Slots s = norve::testing::slots(writer);
    s.vertices[0].value->point.x = platform::kInf;
    const Model bent = norve::testing::pushed(std::move(s));

    const auto text = to_json(bent, made.body, made.provenance);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().index(), 2u);
    EXPECT_EQ(text.error().message(),
              "could not encode the body: the non-finite number inf in field `point` cannot be written as JSON");

    const Bytes bytes = write(bent, made.body, made.provenance).value();
    const BodyIn in = testing::decoded(bytes);
    EXPECT_EQ(in.model.vertex({0, 0}).value()->point.x, platform::kInf);
}

TEST(BodyStream, ABodyWrittenThroughEitherOrientationOfItsHandleReadsBackAsTheSolid) {
    Model writer;
    const ops::Made made[] = {testing::box(writer), testing::cylinder(writer)};
    for (const ops::Made& m : made) {
        math::Meter meter;
        const double volume = ops::measure::mass_properties(writer, m.body, meter).value().volume;
        for (topo::Orientation o : {topo::Orientation::Forward, topo::Orientation::Reversed}) {
            const topo::Body handle{m.body.id, o};
            const Bytes bytes = write(writer, handle, m.provenance).value();
            const std::string text = to_json(writer, handle, m.provenance).value();
            for (bool json : {false, true}) {
                const std::string what = topo::text(handle) + (json ? " as JSON" : " as bytes");
                Model reading;
                auto got = json ? from_json(reading, text, meter) : read(reading, bytes, meter);
                ASSERT_TRUE(got.has_value()) << what << ": " << outcome(got);
                EXPECT_EQ(got->body.orientation, topo::Orientation::Forward) << what;
                EXPECT_EQ(ops::measure::mass_properties(reading, got->body, meter).value().volume, volume) << what;
            }
        }
    }
}

TEST(BodyStream, WritingABodyThatDoesNotResolveIsATopologyError) {
    Model writer;
    testing::box(writer);
    const topo::Body missing{{7, 0}, topo::Orientation::Forward};
    for (const auto& error : {write(writer, missing, {}).error(), to_json(writer, missing, {}).error()}) {
        EXPECT_EQ(error.index(), 4u);
        EXPECT_EQ(error.message(), "b7 does not resolve in this model");
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::body
