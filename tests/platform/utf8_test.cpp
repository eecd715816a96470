// tests/platform/utf8_test.cpp
#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

TEST(Utf8, DecodesOneCharacterOrOneBadByte) {
    struct Case {
        std::string text;
        std::uint32_t code;
        std::size_t length;
        bool valid;
    };
    // Two bytes give 0xE9 as (0x03 << 6) | 0x29. Each bad row gives U+FFFD with length 1, even
    // when more bytes follow, so a caller can step one byte and try again.
    const Case cases[] = {
        {"a", 'a', 1, true},
        {std::string(1, '\0'), 0, 1, true},
        {"\xc3\xa9!", 0xE9, 2, true},
        {"\xe2\x82\xac", 0x20AC, 3, true},
        {"\xf0\x9f\x99\x82", 0x1F642, 4, true},
        {"\xff", 0xFFFD, 1, false},
        {"\x80", 0xFFFD, 1, false},
        {"\xc3", 0xFFFD, 1, false},          // cut short
        {"\xc0\xaf", 0xFFFD, 1, false},      // overlong
        {"\xed\xa0\x80", 0xFFFD, 1, false},  // surrogate
        {"\xf4\x90\x80\x80", 0xFFFD, 1, false},  // above U+10FFFF
        {"\xe2\x28\xa1", 0xFFFD, 1, false},  // bad continuation
    };
    for (const Case& c : cases) {
        const Utf8Char got = decode_utf8(c.text, 0);
        EXPECT_EQ(got.code, c.code) << c.text;
        EXPECT_EQ(got.length, c.length) << c.text;
        EXPECT_EQ(got.valid, c.valid) << c.text;
        // This judges the whole text, the decoder only its first character; they agree because
        // what follows a valid character here is at most an ASCII one.
        EXPECT_EQ(valid_utf8(c.text), c.valid) << c.text;
    }
    // The second argument is a byte offset; 1 skips the x.
    EXPECT_EQ(decode_utf8("x\xc3\xa9", 1).code, 0xE9u);
    EXPECT_TRUE(valid_utf8(""));
    EXPECT_FALSE(valid_utf8("ok\xc3"));
}

}  // namespace
}  // namespace norve::platform
