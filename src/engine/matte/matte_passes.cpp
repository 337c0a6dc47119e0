/*
 * Rewrites alpha bytes in place and leaves colour untouched. With SSE2, each pass handles whole
 * groups of four pixels, then a scalar loop continues from the same index for the last zero to
 * three; without it, that loop covers the whole image.
 */
#include "engine/matte/matte_passes.hpp"

#include "engine/matte/pixel_tolerance.hpp"

namespace vitrell::detail {

void set_alpha_by_tolerance(RgbaImage& image, Rgb target, Tolerance tolerance_limit) {
    const uint8_t tolerance = tolerance_limit.level();
    uint8_t* pixels = image.data();
    const size_t count = image.pixel_count();
    size_t i = 0;
#ifdef __SSE2__
    const ToleranceTest4 test(target, tolerance);
    for (; i + 4 <= count; i += 4) {
        uint8_t* p = pixels + i * 4;
        const __m128i four = load_pixels4(p);
        // The test's all-ones lanes give alpha 255 and its zero lanes 0, as the scalar loop below
        // does.
        store_pixels4(p, with_alpha4(four, test.outside(four)));
    }
#endif
    for (; i < count; ++i) pixels[i * 4 + 3] = within_tolerance(pixels + i * 4, target, tolerance) ? 0 : 255;
}

void set_alpha_opaque(RgbaImage& image) {
    uint8_t* pixels = image.data();
    const size_t count = image.pixel_count();
    size_t i = 0;
#ifdef __SSE2__
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= count; i += 4) store_pixels4(pixels + i * 4, _mm_or_si128(load_pixels4(pixels + i * 4), opaque));
#endif
    for (; i < count; ++i) pixels[i * 4 + 3] = 255;
}

}  // namespace vitrell::detail
