/*
 * Checks the JSON and binary forms of an interval and the refusals on reading. JSON is an object
 * or a two-element array, binary is lo then hi as raw doubles, and both paths reject reversed
 * ends. Only JSON explains a failure; binary gives a bare code.
 */
#include "math/serial/interval_serial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ieee.h"

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

using platform::BinaryError;
using platform::from_binary;
using platform::from_json;
using platform::parse_json;
using platform::read_json;
using platform::to_binary;
using platform::to_json;

using norve::platform::kInf;

TEST(IntervalSerial, Forms) {
    const Interval i = Interval::make(-0.5, 2).value();
    EXPECT_EQ(to_json(i).value(), R"({"lo":-0.5,"hi":2.0})");
    EXPECT_EQ(to_binary(i), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0xE0, 0xBF, 0, 0, 0, 0, 0, 0, 0, 0x40}));
    EXPECT_EQ(from_json<Interval>(R"({"hi":2,"lo":-0.5})"), i);
    EXPECT_EQ(from_json<Interval>(R"([-0.5,2])"), i);
    EXPECT_EQ(read_json<Interval>(parse_json(R"({"lo":-0.5,"hi":2,"x":null})").value()), i);
    EXPECT_EQ(from_binary<Interval>(to_binary(i)), i);
}

// lo equal to hi is a valid interval of one point; the order check refuses only lo above hi.
TEST(IntervalSerial, EqualEndsRead) {
    EXPECT_EQ(from_json<Interval>(R"({"lo":1,"hi":1})"), Interval::make(1, 1).value());
    EXPECT_EQ(from_binary<Interval>(to_binary(Interval::make(3, 3).value())), Interval::make(3, 3).value());
}

TEST(IntervalSerial, ReversedFailsWithTheIntervalText) {
    const auto t = from_json<Interval>(R"({"lo":2,"hi":1})");
    ASSERT_FALSE(t.has_value());
    EXPECT_EQ(t.error().message(), "interval [2, 1] is reversed at line 1 column 15");
    EXPECT_EQ(read_json<Interval>(parse_json(R"([2,1])").value()).error().message(), "interval [2, 1] is reversed");
    // error().text leaves out the position that message() adds. The numbers are written as plain
    // decimals, without an exponent.
    EXPECT_EQ(from_json<Interval>(R"([1e-7,-1e20])").error().text, "interval [0.0000001, -100000000000000000000] is reversed");
}

TEST(IntervalSerial, BinaryRefusalsAreGeneric) {
    std::vector<std::uint8_t> bytes;
    platform::BinaryWriter w(bytes);
    w.f64(std::numeric_limits<double>::quiet_NaN());
    w.f64(1);
    EXPECT_EQ(from_binary<Interval>(bytes), std::unexpected(BinaryError::Invalid));
    // The writer still appends to this vector, so clearing it is enough to write the next input
    // from the start.
    bytes.clear();
    w.f64(2);
    w.f64(1);
    EXPECT_EQ(from_binary<Interval>(bytes), std::unexpected(BinaryError::Invalid));
    // One byte short of two doubles: the missing byte is reported, not the reversed ends.
    EXPECT_EQ(from_binary<Interval>(std::span(bytes.data(), 15)), std::unexpected(BinaryError::End));
}

// Infinite ends are valid for an interval, but JSON has no number for them, so only the binary
// form round-trips the whole line.
TEST(IntervalSerial, InfiniteEndsOnlyInBinary) {
    const Interval line = Interval::make(-kInf, kInf).value();
    EXPECT_EQ(from_binary<Interval>(to_binary(line)), line);
    EXPECT_EQ(to_json(line).error().message(), "the non-finite number -inf in field `lo` cannot be written as JSON");
}

TEST(IntervalSerial, ShapeRefusals) {
    // A duplicate field is refused where its second name ends, column 12, so the new value does
    // not replace the first.
    const std::pair<const char*, const char*> cases[] = {
        {R"([1])", "invalid length 1, expected struct IntervalRepr with 2 elements at line 1 column 3"},
        {R"(1.5)", "invalid type: floating point `1.5`, expected struct IntervalRepr at line 1 column 3"},
        {R"({"lo":1})", "missing field `hi` at line 1 column 8"},
        {R"({"lo":1,"lo":2,"hi":3})", "duplicate field `lo` at line 1 column 12"},
        {R"({"lo":null,"hi":3})", "invalid type: null, expected f64 at line 1 column 10"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(from_json<Interval>(text).error().message(), message) << text;
}

}  // namespace
}  // namespace norve::math
