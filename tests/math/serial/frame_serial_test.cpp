/*
 * Checks how 3D and 2D frames travel through JSON text, parsed JSON documents and binary bytes.
 * The readers refuse axes that are not orthonormal, so a frame that was read has passed that
 * check. Messages from text end in a line and column, those from a document do not, and binary
 * failures carry only a BinaryError code.
 */
#include "math/serial/frame_serial.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

using platform::BinaryError;
using platform::from_binary;
using platform::from_json;
using platform::parse_json;
using platform::read_json;
using platform::to_binary;
using platform::to_json;
using platform::Vec2;
using platform::Vec3;

constexpr const char* kWorldJson = R"({"origin":[0.0,0.0,0.0],"x":[1.0,0.0,0.0],"y":[0.0,1.0,0.0],"z":[0.0,0.0,1.0]})";

// Builds the expected binary form: the doubles follow each other with no header, count or field
// names. The writer appends to the vector it was given.
std::vector<std::uint8_t> doubles(std::initializer_list<double> values) {
    std::vector<std::uint8_t> out;
    platform::BinaryWriter w(out);
    for (double v : values) w.f64(v);
    return out;
}

// Reading `text` as T from the text and from its document: the two messages ("" when read).
template <class T>
std::pair<std::string, std::string> errors(std::string_view text) {
    // The text must be well-formed JSON, since value() throws when parse_json fails; a refusal has
    // to come from reading T.
    const auto t = from_json<T>(text);
    const auto d = read_json<T>(parse_json(text).value());
    return {t ? "" : t.error().message(), d ? "" : d.error().message()};
}

TEST(FrameSerial, JsonAndBinaryForms) {
    EXPECT_EQ(to_json(Frame::world()).value(), kWorldJson);
    EXPECT_EQ(from_json<Frame>(kWorldJson), Frame::world());
    EXPECT_EQ(to_binary(Frame::world()), doubles({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(to_json(Frame2::identity()).value(), R"({"origin":[0.0,0.0],"x":[1.0,0.0],"y":[0.0,1.0]})");
    EXPECT_EQ(to_binary(Frame2::identity()).size(), 48u);
    EXPECT_EQ(to_binary(Frame2::identity()), doubles({0, 0, 1, 0, 0, 1}));
}

TEST(FrameSerial, RoundTripsBitForBit) {
    // (0.3, -0.4, 1.2) has length 1.3 and is not a unit vector, so the stored axes are rounded
    // fractions. The JSON text must carry enough digits to bring back the same doubles, and the
    // reader's check must accept the small rounding errors in them.
    const Frame f = Frame::make({1.5, -2e-9, 3e20}, {0.3, -0.4, 1.2}, {1, 1e-3, 0}).value();
    EXPECT_EQ(from_json<Frame>(to_json(f).value()), f);
    EXPECT_EQ(read_json<Frame>(parse_json(to_json(f).value()).value()), f);
    EXPECT_EQ(from_binary<Frame>(to_binary(f)), f);
    EXPECT_EQ(to_binary(f).size(), 96u);
    const Frame2 g = Frame2::make({0.25, -7}, {3, -4}, true).value();
    EXPECT_EQ(from_json<Frame2>(to_json(g).value()), g);
    EXPECT_EQ(from_binary<Frame2>(to_binary(g)), g);
}

TEST(FrameSerial, ReadsObjectsInAnyOrderAndArrays) {
    // Members are found by name in an object, and an unknown one such as note is skipped with its
    // nested value. An array has no names, so its order is fixed: origin, x, y, z.
    const char* texts[] = {
        R"({"z":[0,0,1],"y":[0,1,0],"note":{"a":[1]},"x":[1,0,0],"origin":[0,0,0]})",
        R"([[0,0,0],[1,0,0],[0,1,0],[0,0,1]])",
    };
    for (const char* text : texts) {
        EXPECT_EQ(from_json<Frame>(text), Frame::world()) << text;
        EXPECT_EQ(read_json<Frame>(parse_json(text).value()), Frame::world()) << text;
    }
    EXPECT_EQ(from_json<Frame2>(R"([[0,0],[1,0],[0,1]])"), Frame2::identity());
}

TEST(FrameSerial, NotOrthonormalFailsWithTheFrameText) {
    // z is the negated cross product: a left-handed triple.
    const auto [text, document] = errors<Frame>(R"({"origin":[0,0,0],"x":[1,0,0],"y":[0,1,0],"z":[0,0,-1]})");
    // Column 55 is the closing brace: the axes can only be judged once the whole value has been
    // read.
    EXPECT_EQ(text, "frame axes are not orthonormal at line 1 column 55");
    EXPECT_EQ(document, "frame axes are not orthonormal");
    EXPECT_EQ(from_binary<Frame>(doubles({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, -1})), std::unexpected(BinaryError::Invalid));
    // An x axis too long by 2^-40, about 9e-13, is already refused, so the check allows less than
    // that.
    EXPECT_EQ(from_binary<Frame>(doubles({0, 0, 0, 1 + 0x1p-40, 0, 0, 0, 1, 0, 0, 0, 1})),
              std::unexpected(BinaryError::Invalid));
    EXPECT_EQ(from_binary<Frame>(doubles({NAN, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1})), std::unexpected(BinaryError::Invalid));
    EXPECT_EQ(errors<Frame2>(R"([[0,0],[1,0],[0,2]])").first, "frame axes are not orthonormal at line 1 column 19");
}

TEST(FrameSerial, LeftHandedFrame2IsAccepted) {
    // y = −(x turned +90 degrees)
    const Vec2 x{0.6, 0.8};
    // x turned by +90 degrees is (-0.8, 0.6), so y is (0.8, -0.6). A mirrored pair is still
    // orthonormal, and Frame2 reports it through left_handed(), where Frame refuses a left-handed
    // triple.
    const Vec2 y = -x.perp();
    const auto g = from_json<Frame2>(R"({"origin":[1,2],"x":[0.6,0.8],"y":[0.8,-0.6]})");
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->y(), y);
    EXPECT_TRUE(g->left_handed());
    EXPECT_TRUE(from_binary<Frame2>(doubles({1, 2, x.x, x.y, y.x, y.y})).has_value());
}

TEST(FrameSerial, ShapeRefusals) {
    const std::pair<const char*, const char*> frame_cases[] = {
        {R"([[0,0,0],[1,0,0],[0,1,0]])", "invalid length 3, expected struct FrameRepr with 4 elements"},
        {R"("world")", "invalid type: string \"world\", expected struct FrameRepr"},
        {R"({"origin":[0,0],"x":[1,0,0],"y":[0,1,0],"z":[0,0,1]})", "invalid length 2, expected a matrix array"},
        {R"({"origin":[0,0,0,0],"x":[1,0,0],"y":[0,1,0],"z":[0,0,1]})", "invalid length 4, expected a matrix array"},
        {R"({"origin":[0,null,0],"x":[1,0,0],"y":[0,1,0],"z":[0,0,1]})", "invalid type: null, expected f64"},
        {R"({"origin":[0,0,0],"x":[1,0,0],"y":[0,1,0]})", "missing field `z`"},
    };
    for (const auto& [text, message] : frame_cases) {
        const auto [t, d] = errors<Frame>(text);
        EXPECT_TRUE(t.starts_with(std::string(message) + " at line 1 column ")) << text << ": " << t;
        EXPECT_EQ(d, message) << text;
    }
    const std::pair<const char*, const char*> frame2_cases[] = {
        {R"([[0,0],[1,0]])", "invalid length 2, expected struct Frame2Repr with 3 elements"},
        {R"(null)", "invalid type: null, expected struct Frame2Repr"},
        {R"([[0,0,0],[1,0],[0,1]])", "invalid length 3, expected a matrix array"},
    };
    for (const auto& [text, message] : frame2_cases) {
        const auto [t, d] = errors<Frame2>(text);
        EXPECT_TRUE(t.starts_with(std::string(message) + " at line 1 column ")) << text << ": " << t;
        EXPECT_EQ(d, message) << text;
    }
    const auto bytes = to_binary(Frame::world());
    // Steps of 7 against doubles of 8 bytes put cuts inside numbers as well as between them, at 0
    // and 56. Each short input gives End, not Invalid, as the values are incomplete.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7)
        EXPECT_EQ(from_binary<Frame>(std::span(bytes.data(), cut)), std::unexpected(BinaryError::End)) << cut;
}

TEST(FrameSerial, NonFiniteCoordinatesAreRefusedByTheJsonWriter) {
    // FrameRepr is filled directly, so no frame check stands in the way. The message names the
    // field but not the index within it.
    const FrameRepr repr{{0, std::numeric_limits<double>::infinity(), 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(to_json(repr).error().message(), "the non-finite number inf in field `origin` cannot be written as JSON");
}

}  // namespace
}  // namespace norve::math
