/*
 * Pins the native model format, binary and JSON, by writing models and reading them back. The
 * empty model is compared with fixed literals, and a model with a discarded body checks that slots
 * and generations survive. Bad input is covered twice: by tables that give the exact refusal, and
 * by seeded mutations that must either load or fail with a permitted kind of error. A mutated
 * model that loads goes through exercise, which follows its ids and writes it out again. Small
 * helpers reduce results to bytes or strings, so one comparison covers both success and failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "io/native/native.h"
#include "ops/construct/primitive_box.h"
#include "topo/walk.h"

namespace norve::io::native {
namespace NORVE_TEST_NAMESPACE {

using Bytes = std::vector<std::uint8_t>;
using topo::IdKind;
using topo::Model;

// JsonEnvelopeRefusals cuts this text by position: 13 characters up to and including the comma
// after the version, and one closing brace. Any change in its length also moves the error columns
// expected there.
constexpr const char* kEmptyJson =
    R"({"version":1,"model":{"precision":{"default_tolerance":1e-7,"min_tolerance":1e-12,"max_tolerance":0.01,"angular_tolerance":1e-12,"parametric_tolerance":1e-7,"check_samples":23},"vertices":[],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]}})";

// BinaryEnvelopeRefusals replaces the first byte, which holds the version, and keeps the other 49
// as the body of the model.
const Bytes kEmptyBytes = {
    0x01, 0x48, 0xAF, 0xBC, 0x9A, 0xF2, 0xD7, 0x7A, 0x3E, 0x11, 0xEA, 0x2D, 0x81, 0x99, 0x97, 0x71, 0x3D,
    0x7B, 0x14, 0xAE, 0x47, 0xE1, 0x7A, 0x84, 0x3F, 0x11, 0xEA, 0x2D, 0x81, 0x99, 0x97, 0x71, 0x3D, 0x48,
    0xAF, 0xBC, 0x9A, 0xF2, 0xD7, 0x7A, 0x3E, 0x17, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Three boxes, the middle one discarded, so the arenas hold free slots between live ones.
Model boxes() {
    Model m;
    math::Meter meter;
    std::vector<topo::Body> made;
    // For i = 2 the two points are (6, 0, 0) and (7, 2, 2.5). The numbers differ from box to box,
    // so records exchanged between boxes would not compare equal.
    for (int i = 0; i < 3; ++i)
        made.push_back(ops::primitive_box(m, {3.0 * i, 0, 0}, {3.0 * i + 1, 2, 0.5 + i}, meter).value().body);
    // EXPECT rather than ASSERT, because a fatal assertion can stand only in a function that
    // returns void. After this, slot 1 of the body arena is free and its generation is 1.
    EXPECT_TRUE(m.discard_unshared(made[1]).has_value());
    return m;
}

// If writing fails, value() throws and the running test fails there, so callers need no check of
// their own.
std::string text_of(const Model& m) { return to_json(m).value(); }
Bytes bytes_of(const Model& m) { return to_bytes(m).value(); }

// Folds success and refusal into one string, so a table can list "loaded" beside the error
// messages.
std::string decode_text(const std::expected<Model, NativeError>& r) {
    return r ? "loaded" : r.error().message();
}

TEST(Native, EmptyModelBytesAndText) {
    EXPECT_EQ(bytes_of(Model{}), kEmptyBytes);
    EXPECT_EQ(kEmptyBytes.size(), 50u);
    EXPECT_EQ(text_of(Model{}), kEmptyJson);
    // Reading and writing again must reproduce the literal, which shows that the reader loses
    // nothing the writer puts out.
    EXPECT_EQ(bytes_of(from_bytes(kEmptyBytes).value()), kEmptyBytes);
    EXPECT_EQ(text_of(from_json(kEmptyJson).value()), kEmptyJson);
}

TEST(Native, BoxModelsRoundTripExactly) {
    const Model m = boxes();
    const Bytes bytes = bytes_of(m);
    const std::string text = text_of(m);
    const Model from_b = from_bytes(bytes).value();
    const Model from_j = from_json(text).value();
    // Each reader's model is written in both forms, so a loss in the binary reader would also show
    // in the text, and the other way round.
    for (const Model* read : {&from_b, &from_j}) {
        EXPECT_EQ(bytes_of(*read), bytes);
        EXPECT_EQ(text_of(*read), text);
        // Every slot comes back with its generation and an equal value.
        auto same = [&]<IdKind K>() {
            const auto& a = m.arena<K>();
            const auto& b = read->arena<K>();
            // A fatal failure leaves only this lambda, so the remaining arenas are still compared.
            // Equal lengths come first because the slots of one arena are then looked up by index
            // in the other.
            ASSERT_EQ(a.len(), b.len());
            EXPECT_EQ(a.free(), b.free());
            a.slots([&](std::uint32_t i, std::uint32_t g, const auto* v) {
                const auto s = b.slot(i);
                ASSERT_TRUE(s.has_value());
                EXPECT_EQ(s->generation, g);
                EXPECT_EQ(s->value() != nullptr, v != nullptr);
                // The check above does not stop on failure, so both pointers are tested before
                // they are dereferenced.
                if (v && s->value()) {
                    EXPECT_TRUE(*v == *s->value()) << i;
                }
            });
        };
        // K appears in no parameter and cannot be deduced, so the call operator is named with its
        // argument for each arena.
        same.template operator()<IdKind::Vertex>();
        same.template operator()<IdKind::Edge>();
        same.template operator()<IdKind::Face>();
        same.template operator()<IdKind::Shell>();
        same.template operator()<IdKind::Body>();
        same.template operator()<IdKind::Curve>();
        same.template operator()<IdKind::Surface>();
        same.template operator()<IdKind::Curve2>();
        EXPECT_EQ(read->indices(), m.indices());
        // Bodies 0 and 2 were not discarded and still have generation 0, so these ids must resolve
        // in both models.
        for (std::uint32_t b : {0u, 2u})
            EXPECT_EQ(topo::walk(*read, topo::Body{{b, 0}, topo::Orientation::Forward}),
                      topo::walk(m, topo::Body{{b, 0}, topo::Orientation::Forward}));
    }
    // The id of the discarded body stays stale after loading: it asks for generation 0 where the
    // slot now holds generation 1.
    EXPECT_FALSE(from_b.body({1, 0}).has_value());
    EXPECT_EQ(from_b.arena<IdKind::Body>().slot(1)->generation, 1u);
}

TEST(Native, BinaryEnvelopeRefusals) {
    // Puts any number of bytes in place of the one-byte version. A two-byte head gives 51 bytes in
    // all, with the body unchanged.
    auto with_head = [](Bytes head) {
        Bytes b = head;
        b.insert(b.end(), kEmptyBytes.begin() + 1, kEmptyBytes.end());
        return b;
    };
    Bytes trailing = kEmptyBytes;
    trailing.insert(trailing.end(), {0xFF, 0x00, 0x13});
    struct Case {
        Bytes bytes;
        std::string result;
    };
    // The version is a varint of 7 bits per byte, low bits first. 0x81 0x00 is therefore a longer
    // spelling of 1 and loads. Four 0xFF bytes give 28 one bits, and 0x0F fills bits 28 to 31 for
    // 4294967295, while 0x10 would set bit 32 and is refused. The version is judged before the
    // model is read, so a foreign version is reported even with no body behind it. Bytes after a
    // complete model are ignored.
    const Case cases[] = {
        {{}, "could not decode the model: Hit the end of buffer, expected more data at byte 0"},
        {with_head({0x02}), "native format version 2 is not 1, the one this build reads"},
        {with_head({0x00}), "native format version 0 is not 1, the one this build reads"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x10}, "could not decode the model: Varint did not terminate within its width at byte 5"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, "native format version 4294967295 is not 1, the one this build reads"},
        {with_head({0x81, 0x00}), "loaded"},
        {trailing, "loaded"},
        {Bytes(kEmptyBytes.begin(), kEmptyBytes.end() - 1),
         "could not decode the model: Hit the end of buffer, expected more data at byte 49"},
        {{0x01}, "could not decode the model: Hit the end of buffer, expected more data at byte 1"},
        {{0x81}, "could not decode the model: Hit the end of buffer, expected more data at byte 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_text(from_bytes(c.bytes)), c.result) << ::testing::PrintToString(c.bytes);
    // Checks the error value besides its text: the version found comes first, then the one
    // supported.
    EXPECT_EQ(from_bytes(with_head({0x02})).error(), NativeError(NativeError::Version{2, 1}));
    // Index 2 is the decoding failure. Here the version itself could not be read, so there is no
    // number to report as a foreign version.
    EXPECT_EQ(from_bytes(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x10}).error().index(), 2u);
}

TEST(Native, JsonEnvelopeRefusals) {
    // Leaves the bare "model" member, 263 of the 277 characters. Wrapped in two braces it ends at
    // column 265, the column expected for the missing version.
    const std::string model = std::string(kEmptyJson).substr(13, std::string(kEmptyJson).size() - 14);
    struct Case {
        std::string text;
        std::string result;
    };
    // A foreign version is reported even when the model is absent or of the wrong type. Member
    // order is free and unknown members are skipped, but a repeated version is refused. In the
    // last case the default tolerance 1 exceeds the maximum 0.01. Writing 1 for 1e-7 shortens the
    // text from 277 to 274 characters, so column 273 is the brace that closes the model.
    const Case cases[] = {
        {R"({"version":2})", "native format version 2 is not 1, the one this build reads"},
        {R"({"version":2,"model":7})", "native format version 2 is not 1, the one this build reads"},
        {"{" + model + "}", "could not decode the model: missing field `version` at line 1 column 265"},
        {R"({"version":1,)" + model + R"(,"note":"x"})", "loaded"},
        {"{" + model + R"(,"version":1})", "loaded"},
        {R"({"version":1.0,)" + model + "}",
         "could not decode the model: invalid type: floating point `1.0`, expected u32 at line 1 column 14"},
        {R"({"version":1,"version":1,)" + model + "}",
         "could not decode the model: duplicate field `version` at line 1 column 22"},
        {R"({"version":1})", "could not decode the model: missing field `model` at line 1 column 13"},
        {R"({"version":1,)" + model + "} x", "could not decode the model: trailing characters at line 1 column 279"},
        {R"([1])", "could not decode the model: invalid length 1, expected struct NativeIn with 2 elements at line 1 column 3"},
        {R"([])", "could not decode the model: invalid length 0, expected struct Header with 1 element at line 1 column 2"},
        {"7", "could not decode the model: invalid type: integer `7`, expected struct Header at line 1 column 1"},
        {"", "could not decode the model: EOF while parsing a value at line 1 column 0"},
        {R"({"version":1,"model":{"precision":{"default_tolerance":1,"min_tolerance":1e-12,"max_tolerance":0.01,"angular_tolerance":1e-12,"parametric_tolerance":1e-7,"check_samples":23},"vertices":[],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]}})",
         "could not decode the model: precision is inconsistent: Precision { default_tolerance: 1.0, min_tolerance: "
         "1e-12, max_tolerance: 0.01, angular_tolerance: 1e-12, parametric_tolerance: 1e-7, check_samples: 23 } at "
         "line 1 column 273"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_text(from_json(c.text)), c.result) << c.text;
}

TEST(Native, NonFiniteNumbersStayInBinaryAndRefuseJson) {
    struct Case {
        double value;
        std::string message;
    };
    const Case cases[] = {
        {std::numeric_limits<double>::infinity(),
         "could not encode the model: the non-finite number inf in field `point` cannot be written as JSON"},
        {-std::numeric_limits<double>::infinity(),
         "could not encode the model: the non-finite number -inf in field `point` cannot be written as JSON"},
        {std::numeric_limits<double>::quiet_NaN(),
         "could not encode the model: the non-finite number NaN in field `point` cannot be written as JSON"},
    };
    for (const Case& c : cases) {
        Model m = boxes();
        // This one vertex holds the only non-finite number, so the refusal must come from it.
        const topo::VertexId odd = m.push_vertex({{1, c.value, 3}, 1e-7});
        const auto text = to_json(m);
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error().message(), c.message);
        // Index 1 is the encoding failure, apart from version (0) and decoding (2).
        EXPECT_EQ(text.error().index(), 1u);
        const Bytes bytes = bytes_of(m);
        const Model read = from_bytes(bytes).value();
        EXPECT_EQ(bytes_of(read), bytes);
        // The id was issued by m, yet it resolves in the loaded model because loading keeps slots
        // and generations.
        const double y = (*read.vertex(odd))->point.y;
        // Bits are compared because NaN is unequal to itself, so comparing the doubles would fail
        // even after an exact round trip.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(y), std::bit_cast<std::uint64_t>(c.value));
    }
}

// Every id that a loaded model's records hold either resolves or fails as not found; each body
// walks, and the model writes and reads back to the same bytes.
void exercise(const Model& m) {
    m.arena<IdKind::Body>().slots([&](std::uint32_t i, std::uint32_t g, const topo::record::Body* b) {
        if (!b) return;
        // The id is built from the slot's own generation, so it refers to the live record even
        // where the slot was used before.
        const topo::Body body{{i, g}, topo::Orientation::Forward};
        const auto w = topo::walk(m, body);
        ASSERT_TRUE(w.has_value());
        const auto c = topo::closure(m, body);
        ASSERT_TRUE(c.has_value());
        for (auto f : c->faces) EXPECT_TRUE(m.face(f).has_value());
        for (auto e : c->edges) EXPECT_TRUE(m.edge_uses(e).has_value());
        Model target;
        const auto copied = target.import(m, body);
        if (!copied) {
            // A loaded file may hold ids that point at nothing, so the import may fail, but only
            // for that reason.
            EXPECT_NE(copied.error().not_found(), nullptr);
        }
    });
    // The results are dropped on purpose: a dangling id may give an error here, and the lookup
    // merely has to return.
    m.arena<IdKind::Face>().slots([&](std::uint32_t, std::uint32_t, const topo::record::Face* f) {
        if (!f) return;
        (void)m.surface(f->surface);
        for (const auto& loop : f->loops)
            for (const auto& c : loop.coedges) {
                (void)m.edge(c.edge);
                (void)m.curve2(c.pcurve);
            }
    });
    // The comparison starts from a fresh write and not from the input, since several inputs load
    // as the same model, such as one with trailing bytes.
    const Bytes again = bytes_of(m);
    EXPECT_EQ(bytes_of(from_bytes(again).value()), again);
}

TEST(Native, MutatedFilesLoadOrFailToDecode) {
    const Model m = boxes();
    const Bytes bytes = bytes_of(m);
    const std::string text = text_of(m);
    // The seed is fixed and positions are taken with % rather than a library distribution, whose
    // results may differ between implementations, so each run makes the same mutations.
    std::mt19937_64 random(20261215);
    int loaded = 0, refused = 0;
    auto judge = [&](const std::expected<Model, NativeError>& r, bool version_touched) {
        if (r) {
            ++loaded;
            exercise(*r);
            return;
        }
        ++refused;
        const std::size_t kind = r.error().index();
        // A damaged file must fail to decode (2). A version refusal (0) is accepted only where the
        // change hit the version, and an encoding error (1) not at all.
        EXPECT_TRUE(kind == 2 || (kind == 0 && version_touched)) << r.error().message();
    };
    // Proper prefixes from the empty input upwards. They leave the version byte as it was, so a
    // version refusal would be wrong.
    for (std::size_t n = 0; n < bytes.size(); n += 7) judge(from_bytes(std::span(bytes.data(), n)), false);
    for (int i = 0; i < 1200; ++i) {
        Bytes b = bytes;
        const std::size_t at = random() % b.size();
        b[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        judge(from_bytes(b), at == 0);
    }
    for (std::size_t n = 0; n < text.size(); n += 97) judge(from_json(std::string_view(text).substr(0, n)), false);
    for (int i = 0; i < 800; ++i) {
        std::string t = text;
        const std::size_t at = random() % t.size();
        // Only the low seven bits are flipped, so an ASCII character stays ASCII.
        t[at] = static_cast<char>(t[at] ^ (1u << (random() % 7)));
        // Characters 0 to 11 are the opening brace, the version's name, the colon and its digit.
        // Flipping bit 1 of "1" gives "3", a version refusal.
        judge(from_json(t), at < 12);
    }
    // Both outcomes must occur often enough, or the checks in judge would pass without having
    // tested much.
    EXPECT_GT(loaded, 50);
    EXPECT_GT(refused, 500);
}

}  // namespace
}  // namespace norve::io::native
