#include "text/ascii_case.hpp"

#include <gtest/gtest.h>

namespace vitrell::text {
namespace {

TEST(AsciiCase, ChangesOnlyAsciiLettersAndLeavesOtherBytesAlone) {
    EXPECT_EQ(ascii_lower(".TIF.Tiff"), ".tif.tiff");
    EXPECT_EQ(ascii_upper("tiff png"), "TIFF PNG");
    // Letters beyond ASCII and the bytes of UTF-8 sequences pass through unchanged.
    EXPECT_EQ(ascii_upper("é图z@[`{"), "é图Z@[`{");
    EXPECT_EQ(ascii_lower("ÉAZ@[`{"), "Éaz@[`{");
    EXPECT_EQ(ascii_upper(""), "");
}

}  // namespace
}  // namespace vitrell::text
