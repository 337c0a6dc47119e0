#pragma once
// The matte's colour test: a pixel is within tolerance of the target when the largest of its three
// channel differences is at most the tolerance. Alpha plays no part.

#include <cstdint>

#include "engine/image/rgba_image.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vitrell::detail {

[[nodiscard]] inline bool within_tolerance(const uint8_t* pixel, Rgb target, uint8_t tolerance) {
    const auto distance = [](uint8_t a, uint8_t b) { return a > b ? a - b : b - a; };
    return distance(pixel[0], target.r) <= tolerance && distance(pixel[1], target.g) <= tolerance &&
           distance(pixel[2], target.b) <= tolerance;
}

#ifdef __SSE2__
inline __m128i load_pixels4(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store_pixels4(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Four pixels keep red, green and blue and take the alpha byte of the matching lane of `alpha`.
inline __m128i with_alpha4(__m128i pixels, __m128i alpha) {
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    return _mm_or_si128(_mm_and_si128(pixels, rgb), _mm_andnot_si128(rgb, alpha));
}

// The tolerance test on four pixels at once.
class ToleranceTest4 {
public:
    ToleranceTest4(Rgb target, uint8_t tolerance)
        : target_(_mm_set1_epi32(target.r | target.g << 8 | target.b << 16)),
          tolerance_(_mm_set1_epi32(tolerance)) {}

    // All ones in each 32-bit lane whose pixel is outside the tolerance, zero elsewhere.
    __m128i outside(__m128i pixels) const {
        const __m128i d = _mm_or_si128(_mm_subs_epu8(pixels, target_), _mm_subs_epu8(target_, pixels));
        // Byte 0 of each lane becomes max(d_red, d_green, d_blue); the alpha difference in byte 3
        // only ever lands in bytes 1 and 2, which the mask discards.
        __m128i largest = _mm_max_epu8(d, _mm_srli_epi32(d, 8));
        largest = _mm_max_epu8(largest, _mm_srli_epi32(d, 16));
        largest = _mm_and_si128(largest, _mm_set1_epi32(0xFF));
        return _mm_cmpgt_epi32(largest, tolerance_);
    }

private:
    __m128i target_;
    __m128i tolerance_;
};
#endif

}  // namespace vitrell::detail
