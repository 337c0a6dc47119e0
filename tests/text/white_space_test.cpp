/*
 * Checks what counts as white space and which ends of a text each trimming function works on.
 * Unicode blanks take several bytes in UTF-8, so the tests also make sure that trimming removes
 * whole characters and leaves broken sequences alone.
 */
#include "text/white_space.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vitrell::text {
namespace {

TEST(TrimWhiteSpace, RemovesAsciiAndUnicodeBlanksAroundOnly) {
    EXPECT_EQ(trim_white_space(" \t/out dir\u3000\u00a0\n"), "/out dir");
    EXPECT_EQ(trim_white_space("\u3000\u2003"), "");
    EXPECT_EQ(trim_white_space("输出"), "输出");
    EXPECT_EQ(trim_white_space("a\xe3\x80"), "a\xe3\x80");  // a cut-off sequence is kept as it is
}

TEST(TrimTrailingWhiteSpace, DropsEveryKindOfTrailingSpaceOnly) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"abc", "abc"},
        {"abc \t\r\n\v\f", "abc"},
        {"  leading", "  leading"},
        {"inner\nbreak\n\n", "inner\nbreak"},
        {"全角空格\u3000\u00a0\u2003", "全角空格"},
        {"猫 ", "猫"},
        {" \n\t", ""},
        {"", ""},
        {"trailing stray byte\xe3", "trailing stray byte\xe3"},  // not white space, kept
        {"\u3000 lead kept", "\u3000 lead kept"},
    };
    for (const Case& c : cases) EXPECT_EQ(trim_trailing_white_space(c.text), c.expected) << c.text;
}

TEST(TrimAsciiWhiteSpace, RemovesOnlyAsciiBlanksAround) {
    EXPECT_EQ(trim_ascii_white_space(" \t\v\f\r\nmagick: failed \n"), "magick: failed");
    // U+3000 is a blank for trim_white_space() but not here.
    EXPECT_EQ(trim_ascii_white_space("\u3000word\u3000"), "\u3000word\u3000");
    EXPECT_EQ(trim_ascii_white_space(" \n\t "), "");
    EXPECT_EQ(trim_ascii_white_space("a b"), "a b");
}

TEST(IsWhiteSpace, AsciiAndUnicodeBlanksButNotZeroWidthOrControlCharacters) {
    // The values include edges of ranges: U+200A is a blank while U+200B, right after it, is not,
    // and the same holds for U+3000 and U+3001. U+001C counts as white space although it is a
    // control character.
    for (const char32_t blank : {U' ', U'\t', U'\n', U'\v', U'\f', U'\r', U'\x1C', U'\x85', U'\xA0', U'\x1680',
                                 U'\x2000', U'\x200A', U'\x2028', U'\x2029', U'\x202F', U'\x205F', U'\x3000'}) {
        // The cast prints the code point as a number.
        EXPECT_TRUE(is_white_space(blank)) << static_cast<unsigned>(blank);
    }
    for (const char32_t other : {U'a', U'\0', U'\x08', U'\x200B', U'\xFEFF', U'\x3001'}) {
        EXPECT_FALSE(is_white_space(other)) << static_cast<unsigned>(other);
    }
}

}  // namespace
}  // namespace vitrell::text
