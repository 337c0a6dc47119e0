/*
 * Checks that the case helpers change only ASCII letters and that the comparison follows the same
 * rule, giving the same answer in both argument orders.
 */
#include "text/ascii_case.hpp"

#include <gtest/gtest.h>

namespace vitrell::text {
namespace {

TEST(AsciiCase, ChangesOnlyAsciiLettersAndLeavesOtherBytesAlone) {
    EXPECT_EQ(ascii_lower(".TIF.Tiff"), ".tif.tiff");
    EXPECT_EQ(ascii_upper("tiff png"), "TIFF PNG");
    // Letters beyond ASCII and the bytes of UTF-8 sequences pass through unchanged.
    EXPECT_EQ(ascii_upper("é图z@[`{"), "é图Z@[`{");
    // The characters @, [, ` and { sit directly beside the ASCII letter ranges, so a range check
    // off by one would show here.
    EXPECT_EQ(ascii_lower("ÉAZ@[`{"), "Éaz@[`{");
    EXPECT_EQ(ascii_upper(""), "");
}

TEST(AsciiCase, EqualityIgnoresOnlyTheCaseOfAsciiLetters) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {".TIFF", ".tiff", true}, {"WebP", "WEBP", true}, {"", "", true},     {"é图Z", "é图z", true},
        {"É", "é", false},        {".tif", ".tiff", false}, {"png", "png ", false}, {"@", "`", false},
        {"[", "{", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(equal_ignoring_ascii_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

}  // namespace
}  // namespace vitrell::text
