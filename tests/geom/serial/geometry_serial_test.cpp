/*
 * Pins down how curves, pcurves and surfaces are written as JSON and as binary, and which
 * malformed inputs are refused with which message or error. The helpers read a value along several
 * routes: straight from JSON text, from an already parsed document, and from bytes. The routes
 * must agree on good values but may word a refusal differently, so the tests compare the two JSON
 * messages separately. Byte counts and literal texts are spelled out, so a change of format fails
 * here even if writing and reading still match each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geom/nurbs/nurbs_serial.h"
#include "geom/serial/curve_serial.h"
#include "geom/serial/surface_serial.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using nurbs::NurbsCurve;
using nurbs::NurbsCurve2;
using nurbs::NurbsSurface;
using platform::BinaryError;
using platform::from_binary;
using platform::from_json;
using platform::parse_json;
using platform::read_json;
using platform::to_binary;
using platform::to_json;
using platform::Vec2;
using platform::Vec3;

// Spliced into longer literals as a frame. Its whole numbers read as doubles, although the writer
// prints them as 0.0 and 1.0.
constexpr const char* kWorld = R"({"origin":[0,0,0],"x":[1,0,0],"y":[0,1,0],"z":[0,0,1]})";

// The messages of reading `text` as T from the text and from its document ("" when read).
template <class T>
std::pair<std::string, std::string> errors(std::string_view text) {
    const auto t = from_json<T>(text);
    const auto document = parse_json(text);
    // Needs `text` to be well-formed JSON: a refusal by T is reported, but a syntax error leaves
    // no document to read.
    const auto d = read_json<T>(document.value());
    return {t ? "" : t.error().message(), d ? "" : d.error().message()};
}

// Equality decides each route, so a value holding a NaN cannot pass through here, since NaN
// differs from itself.
template <class T>
void expect_round_trip(const T& value, const std::string& what) {
    const std::string text = to_json(value).value();
    EXPECT_EQ(from_json<T>(text), value) << what;
    EXPECT_EQ(read_json<T>(parse_json(text).value()), value) << what;
    EXPECT_EQ(from_binary<T>(to_binary(value)), value) << what;
}

// Appends eight bytes for each value to `head`. As `head` is taken by value, the caller's bytes
// stay as they were and calls can be chained to build mixed layouts.
std::vector<std::uint8_t> doubles(std::vector<std::uint8_t> head, std::initializer_list<double> values) {
    platform::BinaryWriter w(head);
    for (double v : values) w.f64(v);
    return head;
}

// The directions passed in are neither of unit length nor perpendicular (the first has length 1.3,
// their dot product is 0.1), so the resulting axes are not round numbers and test that doubles
// survive exactly.
math::Frame tilted() { return math::Frame::make({1, 2, -3}, {0.3, -0.4, 1.2}, {1, 0.5, 0}).value(); }

TEST(CurveSerial, LineTextAndBytes) {
    const Curve line = Line{{1.5, -2.5, 0.75}, {0.36, 0.48, 0.8}};
    EXPECT_EQ(to_json(line).value(), R"({"Line":{"origin":[1.5,-2.5,0.75],"direction":[0.36,0.48,0.8]}})");
    // One byte for the variant index, then six bare doubles with no names or counts: 1 + 6 * 8 =
    // 49 bytes.
    EXPECT_EQ(to_binary(line), doubles({0x00}, {1.5, -2.5, 0.75, 0.36, 0.48, 0.8}));
    const Curve2 line2 = Line2{{1.5, -2.5}, {0.6, 0.8}};
    EXPECT_EQ(to_json(line2).value(), R"({"Line":{"origin":[1.5,-2.5],"direction":[0.6,0.8]}})");
}

TEST(CurveSerial, BinarySizesAndRoundTrips) {
    const NurbsCurve nurbs = NurbsCurve::circle(tilted(), 2.0, 0.0, 2 * M_PI).value();
    const NurbsCurve2 nurbs2 = NurbsCurve2::make(1, {0, 0, 1, 1}, {{0, 0}, {1, 0}}, {1, 1}).value();
    struct Case {
        Curve curve;
        std::size_t bytes;
    };
    // A frame takes twelve doubles, its origin and three axes. A circle is therefore 1 + 13 * 8 =
    // 105 bytes, and an ellipse with its second radius 113.
    const Case cases[] = {
        {Line{{1, 2, 3}, {0, 0, 1}}, 49},
        {Circle{tilted(), 2.5}, 105},
        {Ellipse{tilted(), 3, 1}, 113},
        {nurbs, 1 + to_binary(nurbs).size()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_binary(c.curve).size(), c.bytes) << c.curve.index();
        expect_round_trip(c.curve, "curve " + std::to_string(c.curve.index()));
    }
    const math::Frame2 f2 = math::Frame2::make({1, -1}, {3, 4}, true).value();
    // A plane frame takes six doubles, so a circle is 1 + 7 * 8 = 57 bytes. The NURBS pcurve is 84
    // bytes by itself plus the variant index.
    const std::pair<Curve2, std::size_t> cases2[] = {
        {Line2{{1, 2}, {0, 1}}, 33}, {Circle2{f2, 2.5}, 57}, {Ellipse2{f2, 3, 1}, 65}, {nurbs2, 85}};
    for (const auto& [curve, bytes] : cases2) {
        EXPECT_EQ(to_binary(curve).size(), bytes) << curve.index();
        expect_round_trip(curve, "pcurve " + std::to_string(curve.index()));
    }
    // Radii are not validated: non-finite ones round-trip in binary, and JSON refuses to write them.
    const Curve odd = Circle{tilted(), NAN};
    EXPECT_TRUE(std::isnan(geom::get<Circle>(from_binary<Curve>(to_binary(odd)).value()).radius));
    EXPECT_FALSE(to_json(odd).has_value());
}

TEST(NurbsSerial, ExactBytesOfAPcurveAndABilinearSurface) {
    const NurbsCurve2 c = NurbsCurve2::make(1, {0, 0, 1, 1}, {{0, 0}, {1, 0}}, {1, 1}).value();
    // The degree and the knot count come first, each small enough for one byte, then the four
    // knots.
    std::vector<std::uint8_t> expected = doubles({0x01, 0x04}, {0, 0, 1, 1});
    // The count is of control points, not of doubles: two points, so four doubles follow.
    expected.push_back(0x02);
    expected = doubles(expected, {0, 0, 1, 0});
    expected.push_back(0x02);
    expected = doubles(expected, {1, 1});
    EXPECT_EQ(to_binary(c), expected);
    // 2 + 32 for degree and knots, 1 + 32 for points, 1 + 16 for weights.
    EXPECT_EQ(expected.size(), 84u);

    const NurbsSurface s =
        NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                           {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}}, {1, 1, 1, 1})
            .value();
    const std::vector<std::uint8_t> bytes = to_binary(s);
    // Two degree bytes without a count, two knot vectors of 1 + 32, twelve coordinates after a
    // count (97) and four weights after a count (33) make 198.
    EXPECT_EQ(bytes.size(), 198u);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0x04);
    EXPECT_EQ(to_json(s).value(),
              R"({"degree":[1,1],"knots":[[0.0,0.0,1.0,1.0],[0.0,0.0,1.0,1.0]],)"
              R"("control_points":[[0.0,0.0,0.0],[0.0,1.0,0.0],[1.0,0.0,0.0],[1.0,1.0,1.0]],"weights":[1.0,1.0,1.0,1.0]})");
    expect_round_trip(s, "bilinear");
    EXPECT_EQ(to_binary(Surface{s}).size(), 199u);
    expect_round_trip(Surface{s}, "as a surface");
}

TEST(NurbsSerial, ReadsThroughTheConstructors) {
    // A fifth key is ignored; an array of the four values reads the same.
    const char* object = R"({"degree":1,"period":7,"knots":[0,0,1,1],"control_points":[[0,0,0],[1,0,0]],"weights":[1,1]})";
    const NurbsCurve line = NurbsCurve::make(1, {0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}}, {1, 1}).value();
    EXPECT_EQ(from_json<NurbsCurve>(object), line);
    EXPECT_EQ(from_json<NurbsCurve>(R"([1,[0,0,1,1],[[0,0,0],[1,0,0]],[1,1]])"), line);
    // In the array form position stands for the key, so leaving out the weights shows up as a
    // wrong length.
    EXPECT_EQ(errors<NurbsCurve>(R"([1,[0,0,1,1],[[0,0,0],[1,0,0]]])").second,
              "invalid length 3, expected struct NurbsCurveRepr with 4 elements");

    const char* short_weights = R"({"degree":1,"knots":[0,0,1,1],"control_points":[[0,0,0],[1,0,0]],"weights":[1]})";
    const auto [text, document] = errors<NurbsCurve>(short_weights);
    EXPECT_EQ(document, "degenerate NURBS curve: 1 weights for 2 control points");
    EXPECT_TRUE(text.starts_with("degenerate NURBS curve: 1 weights for 2 control points at line 1")) << text;
    std::vector<std::uint8_t> bytes = to_binary(line);
    // The stream ends with this count and two doubles, hence 17 bytes from the end. Lowering the
    // count and dropping one weight keeps the bytes well-formed, so the refusal is Invalid, from
    // the mismatch with two control points, and not End.
    bytes[bytes.size() - 17] = 0x01;  // the weight count
    bytes.resize(bytes.size() - 8);
    EXPECT_EQ(from_binary<NurbsCurve>(bytes), std::unexpected(BinaryError::Invalid));

    // A periodic curve gets its period back, although none is stored.
    const NurbsCurve periodic = NurbsCurve::make(2, {0, 1, 2, 3, 4, 5, 6, 7, 8},
                                                 {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}},
                                                 {1, 1, 1, 1, 1, 1})
                                    .value();
    // The last two control points repeat the first two and the knots are evenly spaced, so this
    // curve of degree 2 closes over its domain from 2 to 6.
    ASSERT_TRUE(periodic.period().has_value());
    EXPECT_EQ(from_json<NurbsCurve>(to_json(periodic).value())->period(), periodic.period());
    EXPECT_EQ(from_binary<NurbsCurve>(to_binary(periodic))->period(), periodic.period());

    // A surface net of the wrong size, and a degree pair of three.
    EXPECT_EQ(errors<NurbsSurface>(R"({"degree":[1,1],"knots":[[0,0,1,1],[0,0,1,1]],"control_points":[[0,0,0]],"weights":[1]})")
                  .second,
              "degenerate NURBS surface: 1 control points for a 2 \u00d7 2 net");
    // Only the refusal is checked, not its wording.
    const auto three = errors<NurbsSurface>(R"({"degree":[1,1,1],"knots":[[0,0,1,1],[0,0,1,1]],"control_points":[],"weights":[]})");
    EXPECT_FALSE(three.first.empty());
    EXPECT_FALSE(three.second.empty());
}

TEST(CurveSerial, TaggedEnumRefusals) {
    const std::string circle_array = std::string(R"({"Circle":[)") + kWorld + ",2.5]}";
    EXPECT_EQ(from_json<Curve>(circle_array), Curve(Circle{math::Frame::world(), 2.5}));
    const auto [short_text, short_document] = errors<Curve>(std::string(R"({"Circle":[)") + kWorld + "]}");
    EXPECT_TRUE(short_text.starts_with("invalid length 1, expected struct variant Curve::Circle with 2 elements"))
        << short_text;
    // The two routes differ here: the document route rejects an array as the wrong type before it
    // looks at the length.
    EXPECT_TRUE(short_document.starts_with("invalid type")) << short_document;
    EXPECT_NE(short_document.find("struct variant"), std::string::npos);
    // The same array that was read from text above is refused from a document.
    EXPECT_NE(errors<Curve>(circle_array).second.find("expected struct variant"), std::string::npos);

    const auto both = errors<Curve>(std::string(R"({"Line":{"origin":[0,0,0],"direction":[1,0,0]},"Circle":{"frame":)") +
                                    kWorld + R"(,"radius":1}})");
    // An object naming two variants is refused, not read as the first of them.
    EXPECT_TRUE(both.first.starts_with("expected value")) << both.first;
    EXPECT_FALSE(both.second.empty());

    // The frame is refused as soon as it is read, before the missing radius is noticed.
    const auto frame_first = errors<Curve>(
        R"({"Ellipse":{"frame":{"origin":[0,0,0],"x":[1,0,0],"y":[0,1,0],"z":[0,0,-1]},"minor_radius":1}})");
    // These axes are unit and perpendicular, but x cross y is +z while z points the other way, so
    // the message also covers left-handed frames.
    EXPECT_TRUE(frame_first.first.starts_with("frame axes are not orthonormal")) << frame_first.first;
    EXPECT_EQ(frame_first.second, "frame axes are not orthonormal");

    // Binary: an unknown index, an index in two bytes, a cut line, a malformed varint, a refused
    // frame before a cut radius.
    EXPECT_EQ(from_binary<Curve>(std::vector<std::uint8_t>{4}), std::unexpected(BinaryError::Invalid));
    // 0x80 carries seven zero bits and a continuation flag, so the two bytes decode to 0, a line.
    // The longer spelling is accepted.
    EXPECT_EQ(from_binary<Curve>(doubles({0x80, 0x00}, {1, 2, 3, 0, 0, 1})), Curve(Line{{1, 2, 3}, {0, 0, 1}}));
    std::vector<std::uint8_t> cut = doubles({0x00}, {1, 2, 3, 0, 0, 1});
    cut.pop_back();
    // With 48 of the 49 bytes left, the last double is incomplete.
    EXPECT_EQ(from_binary<Curve>(cut), std::unexpected(BinaryError::End));
    // The fifth byte does end the varint, but it adds 0x10 << 28, which is 2^32 and no longer fits
    // 32 bits. That is reported with the same error.
    EXPECT_EQ(from_binary<Curve>(std::vector<std::uint8_t>{0x80, 0x80, 0x80, 0x80, 0x10}),
              std::unexpected(BinaryError::UnterminatedVarint));
    // The radius is missing too, so getting Invalid and not End shows that the frame is checked
    // before reading goes on.
    EXPECT_EQ(from_binary<Curve>(doubles({0x01}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, -1})),
              std::unexpected(BinaryError::Invalid));
}

TEST(SurfaceSerial, SizesTextsAndRoundTrips) {
    const math::Frame f = tilted();
    // As with curves: one index byte, 96 bytes of frame and eight for each radius or angle.
    const std::pair<Surface, std::size_t> cases[] = {
        {Plane{f}, 97},          {Cylinder{f, 2}, 105}, {EllipticCylinder{f, 3, 1}, 113},
        {Cone{f, 1, 0.5}, 113},  {Sphere{f, 4}, 105},   {Torus{f, 3, 1}, 113},
    };
    for (const auto& [surface, bytes] : cases) {
        EXPECT_EQ(to_binary(surface).size(), bytes) << surface.index();
        EXPECT_EQ(to_binary(surface)[0], surface.index());
        expect_round_trip(surface, "surface " + std::to_string(surface.index()));
    }
    EXPECT_EQ(to_json(Surface{Plane{math::Frame::world()}}).value(),
              R"({"Plane":{"frame":{"origin":[0.0,0.0,0.0],"x":[1.0,0.0,0.0],"y":[0.0,1.0,0.0],"z":[0.0,0.0,1.0]}}})");
    // The count in the message also decides between "element" and "elements".
    EXPECT_TRUE(errors<Surface>(R"({"Plane":[]})").first.starts_with(
        "invalid length 0, expected struct variant Surface::Plane with 1 element"));
    EXPECT_TRUE(errors<Surface>(std::string(R"({"Sphere":[)") + kWorld + "]}")
                    .first.starts_with("invalid length 1, expected struct variant Surface::Sphere with 2 elements"));
    EXPECT_EQ(from_binary<Surface>(std::vector<std::uint8_t>{7}), std::unexpected(BinaryError::Invalid));
}

}  // namespace
}  // namespace norve::geom
