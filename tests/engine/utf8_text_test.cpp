#include "engine/utf8_text.hpp"

#include <gtest/gtest.h>

namespace vitrell {
namespace {

TEST(ValidUtf8, KeepsValidTextAndReplacesEachMaximalInvalidPart) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string text;
    };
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

}  // namespace
}  // namespace vitrell
