/*
 * Pins down how text in UTF-8 is repaired, decoded one character at a time, counted and made
 * printable. The tables pair raw bytes with the expected result, and malformed input has a defined
 * answer in each: a replacement character, a length of 0, or the byte itself.
 */
#include "text/utf8.hpp"

#include <gtest/gtest.h>

namespace vitrell::text {
namespace {

TEST(ValidUtf8, KeepsValidTextAndReplacesEachMaximalInvalidPart) {
    // U+FFFD, the replacement character, as its three UTF-8 bytes.
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Literals such as "\xE2\x82" "A" are split because a hex escape takes in every hex digit
    // after it. The case with a NUL passes its length, 8, since the text would otherwise end after
    // "nul".
    const Case cases[] = {
        {"", ""},
        {"plain ASCII\n", "plain ASCII\n"},
        {"图像 \xF0\x9F\x98\x80 é", "图像 \xF0\x9F\x98\x80 é"},
        {"a\xFF" "b", "a" + R + "b"},
        {"\x80\xBF", R + R},                              // stray continuation bytes, one each
        {"\xE2\x82" "A", R + "A"},                       // truncated sequence: one replacement
        {"end \xF0\x9F\x98", "end " + R},                // truncated at the very end
        {"\xC0\xAF", R + R},                              // overlong form of '/'
        {"\xE0\x80\x80", R + R + R},                      // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},                      // UTF-16 surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},              // above U+10FFFF
        {std::string("nul\0kept", 8), std::string("nul\0kept", 8)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valid_utf8(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
    }
}

TEST(DecodeUtf8, ReadsOneWellFormedCharacterOrNone) {
    struct Case {
        std::string text;
        size_t at;
        char32_t value;
        size_t length;
    };
    // `at` counts bytes: in the second case byte 1 is where the two-byte é starts, after the x.
    // Malformed input gives length 0 and value 0.
    const Case cases[] = {
        {"a", 0, U'a', 1},
        {"x\u00E9", 1, 0xE9, 2},
        {"\u3000", 0, 0x3000, 3},
        {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},
        {"\xC0\xA0", 0, 0, 0},          // overlong blank
        {"\xED\xA0\x80", 0, 0, 0},      // surrogate
        {"\xE3\x80", 0, 0, 0},          // cut off
        {"\x80", 0, 0, 0},              // stray continuation byte
    };
    for (const Case& c : cases) {
        const CodePoint point = decode_utf8_at(c.text, c.at);
        EXPECT_EQ(point.length, c.length) << ::testing::PrintToString(c.text);
        EXPECT_EQ(point.value, c.value) << ::testing::PrintToString(c.text);
    }
}

TEST(DecodeUtf8, ReadsTheLastCharacterOnlyWhenItEndsWellFormed) {
    EXPECT_EQ(decode_last_utf8("ab").value, U'b');
    EXPECT_EQ(decode_last_utf8("a\u3000").value, char32_t{0x3000});
    EXPECT_EQ(decode_last_utf8("a\u3000").length, 3u);
    // The valid "a" before the cut-off sequence must not be returned in its place.
    EXPECT_EQ(decode_last_utf8("a\xE3\x80").length, 0u);
    // A UTF-8 character has at most three continuation bytes, so four in a row cannot end one.
    EXPECT_EQ(decode_last_utf8("\x80\x80\x80\x80").length, 0u);
    EXPECT_EQ(decode_last_utf8("").length, 0u);
}

TEST(CodePointCount, CountsCharactersNotBytes) {
    EXPECT_EQ(code_point_count(""), 0u);
    EXPECT_EQ(code_point_count("FFCC00"), 6u);
    // 红 takes three bytes, so these 8 bytes are 6 characters.
    EXPECT_EQ(code_point_count("红12345"), 6u);
    EXPECT_EQ(code_point_count("\xF0\x9F\x98\x80"), 1u);
}

}  // namespace
}  // namespace vitrell::text

namespace vitrell::text {
namespace {

TEST(EscapedControlCharacters, WritesOutEveryControlCharacterAndKeepsTheRest) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"photo 图像 é.png", "photo 图像 é.png"},
        {"a\nb.png", "a\\nb.png"},
        {"x\r\t.png", "x\\r\\t.png"},
        {"\x1B[2Jclear.png", "\\x1B[2Jclear.png"},
        {"del\x7F.png", "del\\x7F.png"},
        {"next line\xC2\x85.png", "next line\\u0085.png"},
        {"bad \xFF byte\n", "bad \xFF byte\\n"},  // a byte that starts no character passes as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escaped_control_characters(c.text), c.shown) << ::testing::PrintToString(c.text);
    }
}

}  // namespace
}  // namespace vitrell::text
