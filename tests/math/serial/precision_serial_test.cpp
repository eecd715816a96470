/*
 * Checks the JSON and binary forms of Precision, five tolerances and a sample count. The readers
 * verify shape and types but not whether the values fit together. Binary stores the tolerances as
 * eight-byte doubles followed by the count as a variable-length integer. The default is pinned to
 * its exact text and bytes, so a changed default or field order fails here.
 */
#include "math/serial/precision_serial.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

using platform::from_binary;
using platform::from_json;
using platform::parse_json;
using platform::read_json;
using platform::to_binary;
using platform::to_json;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kDefaultJson =
    R"({"default_tolerance":1e-7,"min_tolerance":1e-12,"max_tolerance":0.01,"angular_tolerance":1e-12,)"
    R"("parametric_tolerance":1e-7,"check_samples":23})";

// Compares bit patterns because == on doubles is looser and stranger: it treats 0.0 and -0.0 as
// equal, and a NaN as different from itself. The count is an integer, where == is already exact.
bool same_bits(const Precision& a, const Precision& b) {
    return std::bit_cast<std::uint64_t>(a.default_tolerance) == std::bit_cast<std::uint64_t>(b.default_tolerance) &&
           std::bit_cast<std::uint64_t>(a.min_tolerance) == std::bit_cast<std::uint64_t>(b.min_tolerance) &&
           std::bit_cast<std::uint64_t>(a.max_tolerance) == std::bit_cast<std::uint64_t>(b.max_tolerance) &&
           std::bit_cast<std::uint64_t>(a.angular_tolerance) == std::bit_cast<std::uint64_t>(b.angular_tolerance) &&
           std::bit_cast<std::uint64_t>(a.parametric_tolerance) ==
               std::bit_cast<std::uint64_t>(b.parametric_tolerance) &&
           a.check_samples == b.check_samples;
}

TEST(PrecisionSerial, DefaultJsonText) {
    EXPECT_EQ(to_json(Precision::DEFAULT).value(), kDefaultJson);
    EXPECT_EQ(from_json<Precision>(kDefaultJson), Precision::DEFAULT);
    EXPECT_EQ(read_json<Precision>(parse_json(kDefaultJson).value()), Precision::DEFAULT);
}

TEST(PrecisionSerial, DefaultIsFortyOneBinaryBytes) {
    // Five doubles take 40 bytes and the count 23 fits in one, which makes 41.
    const Bytes expected{0x48, 0xAF, 0xBC, 0x9A, 0xF2, 0xD7, 0x7A, 0x3E, 0x11, 0xEA, 0x2D, 0x81, 0x99, 0x97,
                         0x71, 0x3D, 0x7B, 0x14, 0xAE, 0x47, 0xE1, 0x7A, 0x84, 0x3F, 0x11, 0xEA, 0x2D, 0x81,
                         0x99, 0x97, 0x71, 0x3D, 0x48, 0xAF, 0xBC, 0x9A, 0xF2, 0xD7, 0x7A, 0x3E, 0x17};
    EXPECT_EQ(to_binary(Precision::DEFAULT), expected);
    const auto back = from_binary<Precision>(expected);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(same_bits(*back, Precision::DEFAULT));
    // Every proper prefix, the empty one included, must give End; no field falls back to a default
    // when its bytes are missing.
    for (std::size_t cut = 0; cut < expected.size(); ++cut)
        EXPECT_EQ(from_binary<Precision>(std::span(expected.data(), cut)),
                  std::unexpected(platform::BinaryError::End)) << cut;
}

TEST(PrecisionSerial, CheckSamplesIsAVarint) {
    Precision p = Precision::DEFAULT;
    p.check_samples = 300;
    const Bytes bytes = to_binary(p);
    // Each varint byte carries seven bits, lowest first, with the top bit set when more follow.
    // 300 is 2 * 128 + 44, so the bytes are 0x80 + 44 = 0xAC and 2.
    ASSERT_EQ(bytes.size(), 42u);
    EXPECT_EQ(bytes[40], 0xAC);
    EXPECT_EQ(bytes[41], 0x02);
    p.check_samples = UINT64_MAX;
    Bytes widest = to_binary(p);
    // 64 bits at seven per byte need ten bytes, so 40 + 10 = 50. Nine bytes hold 63 bits, which
    // leaves the tenth just one bit: 1 fits and 2 does not.
    EXPECT_EQ(widest.size(), 50u);
    EXPECT_EQ(from_binary<Precision>(widest), p);
    widest.back() = 0x02;  // the tenth byte would pass 64 bits
    EXPECT_EQ(from_binary<Precision>(widest), std::unexpected(platform::BinaryError::UnterminatedVarint));
}

TEST(PrecisionSerial, ReadsObjectsInAnyOrderAndArrays) {
    // Different spellings of a number, such as 1e-7 and 0.0000001, must give the same double, as
    // the comparison has no tolerance.
    const char* accepted[] = {
        R"({"check_samples":23,"parametric_tolerance":1e-7,"angular_tolerance":1e-12,"max_tolerance":0.01,)"
        R"("min_tolerance":1e-12,"default_tolerance":1e-7})",
        R"({"comment":"any value","default_tolerance":1e-7,"min_tolerance":1e-12,"max_tolerance":0.01,)"
        R"("angular_tolerance":1e-12,"parametric_tolerance":1e-7,"check_samples":23})",
        R"([1e-7,1e-12,0.01,1e-12,1e-7,23])",
        R"([0.0000001,1E-12,1e-2,0.000000000001,1e-7,23])",
    };
    for (const char* text : accepted) {
        EXPECT_EQ(from_json<Precision>(text), Precision::DEFAULT) << text;
        EXPECT_EQ(read_json<Precision>(parse_json(text).value()), Precision::DEFAULT) << text;
    }
}

TEST(PrecisionSerial, RefusalsNameTheField) {
    // 18446744073709551616 is one above the u64 maximum, so it is read as a double and fails by
    // type, like 23.5. -23 is still an integer, so it is refused for its value instead.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"default_tolerance":1e-7,"min_tolerance":1e-12,"max_tolerance":0.01,"angular_tolerance":1e-12,)"
         R"("parametric_tolerance":1e-7})",
         "missing field `check_samples`"},
        {R"({"default_tolerance":1e-7,"min_tolerance":1e-12,"min_tolerance":1e-12})", "duplicate field `min_tolerance`"},
        {R"([1e-7,1e-12,0.01,1e-12,1e-7])", "invalid length 5, expected struct Precision with 6 elements"},
        {R"([1e-7,1e-12,0.01,1e-12,1e-7,23,1])", "trailing characters"},
        {R"("default")", "invalid type: string \"default\", expected struct Precision"},
        {R"([1e-7,1e-12,null,1e-12,1e-7,23])", "invalid type: null, expected f64"},
        {R"([1e-7,1e-12,0.01,1e-12,1e-7,23.5])", "invalid type: floating point `23.5`, expected u64"},
        {R"([1e-7,1e-12,0.01,1e-12,1e-7,-23])", "invalid value: integer `-23`, expected u64"},
        {R"([1e-7,1e-12,0.01,1e-12,1e-7,18446744073709551616])",
         "invalid type: floating point `1.8446744073709552e19`, expected u64"},
    };
    for (const auto& [text, message] : cases) {
        const auto v = from_json<Precision>(text);
        ASSERT_FALSE(v.has_value()) << text;
        EXPECT_EQ(v.error().text, message) << text;
        EXPECT_TRUE(v.error().has_position()) << text;
    }
    // The text reader stops after six elements and finds trailing characters; a document already
    // holds all seven, so the same input gets another message.
    EXPECT_EQ(read_json<Precision>(parse_json(R"([1e-7,1e-12,0.01,1e-12,1e-7,23,1])").value()).error().message(),
              "invalid length 7, expected fewer elements in array");
}

TEST(PrecisionSerial, InfiniteToleranceIsRefusedInJsonAndKeptInBinary) {
    Precision p = Precision::DEFAULT;
    p.max_tolerance = std::numeric_limits<double>::infinity();
    const auto text = to_json(p);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message(), "the non-finite number inf in field `max_tolerance` cannot be written as JSON");
    // The text other writers produce for it does not read back.
    EXPECT_EQ(from_json<Precision>(R"([1e-7,1e-12,null,1e-12,1e-7,23])").error().message(),
              "invalid type: null, expected f64 at line 1 column 16");
    EXPECT_EQ(from_binary<Precision>(to_binary(p)), p);
}

TEST(PrecisionSerial, InconsistentValuesReadUnchecked) {
    Precision p = Precision::DEFAULT;
    // A minimum of 1.0 lies above the maximum of 0.01, and the count is zero, yet both forms read
    // back. Code that needs consistent values has to check them after reading.
    p.min_tolerance = 1.0;
    p.check_samples = 0;
    EXPECT_EQ(from_json<Precision>(to_json(p).value()), p);
    EXPECT_EQ(from_binary<Precision>(to_binary(p)), p);
}

}  // namespace
}  // namespace norve::math
