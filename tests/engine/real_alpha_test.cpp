/*
 * Checks both forms of has_real_alpha: given bare pixels it goes by the alpha values alone, given
 * a decoded image the source layout must also carry an alpha channel.
 */
#include "engine/matte/real_alpha.hpp"

#include <gtest/gtest.h>

#include "support/fixtures.hpp"

namespace vitrell::testing {
namespace {

TEST(RealAlpha, NeedsAnAlphaChannelOfItsOwnWithAValueBelow255) {
    const PixelLayout layouts[] = {PixelLayout::bilevel, PixelLayout::grey, PixelLayout::grey_alpha,
                                   PixelLayout::palette, PixelLayout::rgb,  PixelLayout::rgba,
                                   PixelLayout::cmyk,    PixelLayout::other};
    // 254 is the nearest value to opaque that must still count.
    for (const uint8_t last_alpha : {uint8_t{255}, uint8_t{254}, uint8_t{0}}) {
        // Only the last pixel differs, so that a scan that stops early misses it.
        RgbaImage rgba = solid_rgba(5, 3, {9, 9, 9});
        rgba.pixel(4, 2)[3] = last_alpha;
        EXPECT_EQ(has_real_alpha(rgba), last_alpha < 255);
        for (const PixelLayout layout : layouts) {
            // An rgb or palette source is expected to report false even when the last pixel's
            // alpha is 0.
            const bool own_alpha = layout == PixelLayout::rgba || layout == PixelLayout::grey_alpha;
            const DecodedImage decoded{rgba.clone(), layout, {}};
            EXPECT_EQ(has_real_alpha(decoded), own_alpha && last_alpha < 255)
                << "layout " << static_cast<int>(layout) << ", alpha " << int{last_alpha};
        }
    }
    EXPECT_FALSE(has_real_alpha(RgbaImage()));
}

}  // namespace
}  // namespace vitrell::testing
