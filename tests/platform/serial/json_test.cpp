/*
 * Covers JSON below the level of typed records, in three parts. The writer turns a sequence of
 * calls into text and keeps its own track of commas, so begin and end calls must pair up and a key
 * must precede its value. The parser builds a document whose members can be looked up by key,
 * while the reader walks the text directly and leaves its position after what it consumed. Syntax
 * errors carry a line and a column, and the writer's failure is asked for after writing.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/serial/json_document.h"
#include "platform/serial/json_reader.h"
#include "platform/serial/json_writer.h"

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

TEST(JsonWriter, PlacesCommasAndWritesNoWhiteSpace) {
    std::string out;
    JsonWriter w(out);
    w.begin_object();
    w.key("a");
    w.begin_array();
    w.integer(1);
    w.signed_integer(-2);
    // Empty containers between other elements check that closing one restores the comma state of
    // the list around it.
    w.begin_object();
    w.end_object();
    w.begin_array();
    w.end_array();
    w.null();
    w.boolean(false);
    w.end_array();
    w.key("b\"");
    w.number(0.5);
    w.key("c");
    w.string("x");
    w.end_object();
    EXPECT_EQ(out, R"({"a":[1,-2,{},[],null,false],"b\"":0.5,"c":"x"})");
    EXPECT_TRUE(w.status().has_value());
}

TEST(JsonWriter, EscapesControlCharactersOnly) {
    std::string out;
    append_json_escaped(out, std::string("q\"b\\ \b\t\n\f\r\x1f\x7f\xE2\x82\xAC/", 16));
    EXPECT_EQ(out, "q\\\"b\\\\ \\b\\t\\n\\f\\r\\u001f\x7f\xE2\x82\xAC/");
}

// A call to number() reports nothing itself, so writing carries on to the end. The later NaN in
// `hi` must not replace the stored error, which names the key that was open when -inf arrived.
TEST(JsonWriter, RemembersTheFirstNonFiniteNumber) {
    std::string out;
    JsonWriter w(out);
    w.begin_object();
    w.key("lo");
    w.number(-std::numeric_limits<double>::infinity());
    w.key("hi");
    w.number(std::numeric_limits<double>::quiet_NaN());
    w.end_object();
    ASSERT_FALSE(w.status().has_value());
    EXPECT_EQ(w.status().error().message(), "the non-finite number -inf in field `lo` cannot be written as JSON");
}

TEST(JsonDocument, KeepsTheLastDuplicateAndSortsKeysByByte) {
    const auto doc = parse_json(R"({"b":1,"a":{"z":0},"B":2,"b":3,"\u00e9":4,"aa":5})");
    ASSERT_TRUE(doc.has_value());
    const auto& members = doc->as_object();
    std::vector<std::string> keys;
    for (const auto& m : members) keys.push_back(m.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "aa", "b", "\xC3\xA9"}));
    EXPECT_EQ(doc->find("b")->as_number().u, 3u);
    EXPECT_EQ(doc->find("missing"), nullptr);
    EXPECT_TRUE(doc->find("a")->is_object());
}

// Integers keep their exact value from -2^63 up to 2^64 - 1. One step beyond either end the number
// becomes a double, so 18446744073709551616 is described as 1.8446744073709552e19. "-0" is also
// held as a double, since an integer would lose its sign.
TEST(JsonDocument, NumbersKeepTheirClass) {
    const auto doc = parse_json(R"([0,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809,1.5,-0])");
    ASSERT_TRUE(doc.has_value());
    const auto& a = doc->as_array();
    const std::string expected[] = {
        "integer `0`", "integer `18446744073709551615`", "floating point `1.8446744073709552e19`",
        "integer `-9223372036854775808`", "floating point `-9.223372036854776e18`", "floating point `1.5`",
        "floating point `-0.0`",
    };
    // A wrong length stops the test here, before the loop could index past the expected texts.
    ASSERT_EQ(a.size(), std::size(expected));
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].describe(), expected[i]) << i;
}

TEST(JsonSyntax, RefusesMalformedText) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{a:1}", "key must be a string at line 1 column 2"},
        {"[x]", "expected value at line 1 column 2"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"nul1", "expected ident at line 1 column 4"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 5"},
        {"\"a\\qb\"", "invalid escape at line 1 column 4"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xC3\x28\"", "invalid unicode code point at line 1 column 3"},
        {"[1] [2]", "trailing characters at line 1 column 5"},
        {"[\n\n  1,\n  x]", "expected value at line 4 column 3"},
    };
    for (const auto& [text, message] : cases) {
        const auto doc = parse_json(text);
        // Asking for error() is valid just when there is no value, so an unexpected success has to
        // stop the test first.
        ASSERT_FALSE(doc.has_value()) << text;
        EXPECT_EQ(doc.error().message(), message) << text;
    }
}

TEST(JsonSyntax, AcceptsEveryValueKind) {
    // The doubled backslashes reach the parser as JSON escapes, while the closing \r\n is real
    // white space after the value.
    const auto doc = parse_json(" {\"s\":\"a\\u0041\\n\",\"t\":true,\"f\":false,\"n\":null,\"x\":-1.25E+2,\"e\":[]}\r\n");
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->find("s")->as_string(), "aA\n");
    EXPECT_TRUE(doc->find("t")->as_bool());
    EXPECT_FALSE(doc->find("f")->as_bool());
    EXPECT_TRUE(doc->find("n")->is_null());
    EXPECT_EQ(doc->find("x")->as_number().as_double(), -125.0);
    EXPECT_TRUE(doc->find("e")->as_array().empty());
}

TEST(JsonReader, SkipsAnyWellFormedValue) {
    // The string "\"]" holds an escaped quote and a bracket; a skip that merely counted brackets
    // would end the array there. Afterwards the same reader must stand right before the 5.
    JsonReader r(R"([{"a":[1,{"b":"\"]"}],"c":null},true] 5)");
    ASSERT_TRUE(r.skip_value().has_value());
    const auto n = r.unsigned_integer(10, "u8");
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, 5u);
    EXPECT_TRUE(r.finish().has_value());
}

}  // namespace
}  // namespace norve::platform
