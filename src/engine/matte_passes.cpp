/*
 * Classifies pixels by colour distance to a target and writes alpha, either straight from that
 * test or from a plane of one byte per pixel. On the plane route write_tolerance_mask marks the
 * candidates, and set_alpha_where_filled later looks for PLANE_FILLED, which a step in between has
 * to put there. Each pass runs its vector blocks first and hands the index i to a scalar loop,
 * which takes the tail, or the whole image without SSE2. The two paths must agree exactly, as the
 * pixel count and the build decide which one a pixel meets.
 */
#include "engine/matte_passes.hpp"

#include "engine/span_fill.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vitrell::detail {

namespace {

constexpr uint8_t OPAQUE = 255;
constexpr uint8_t TRANSPARENT = 0;

#ifdef __SSE2__
constexpr size_t BLOCK_PIXELS = 16;

// Four pixels at a time: -1 in each 32-bit lane whose pixel is outside the tolerance, else 0.
class ToleranceTest4 {
public:
    // The target is packed in the byte order of a loaded pixel, red lowest, with 0 in the alpha
    // byte.
    ToleranceTest4(Rgb target, uint8_t tolerance)
        : target_(_mm_set1_epi32(target.r | target.g << 8 | target.b << 16)),
          tolerance_(_mm_set1_epi32(tolerance)) {}

    __m128i outside(const uint8_t* pixels) const {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        // Saturating subtraction stops at 0, so one of the two directions is 0 and the OR is the
        // absolute difference: 10 against 30 gives 0 | 20 = 20.
        const __m128i d = _mm_or_si128(_mm_subs_epu8(p, target_), _mm_subs_epu8(target_, p));
        // Byte 0 of each lane becomes max(d_red, d_green, d_blue); the alpha difference in byte 3
        // only ever lands in bytes 1 and 2, which the mask below discards.
        __m128i largest = _mm_max_epu8(d, _mm_srli_epi32(d, 8));
        largest = _mm_max_epu8(largest, _mm_srli_epi32(d, 16));
        largest = _mm_and_si128(largest, _mm_set1_epi32(0xFF));
        // The signed compare is sound because both sides lie in 0 to 255. A largest difference
        // equal to the tolerance counts as inside, as in within_tolerance.
        return _mm_cmpgt_epi32(largest, tolerance_);
    }

private:
    __m128i target_;
    __m128i tolerance_;
};

__m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Keeps red, green and blue of four pixels and puts the alpha byte of each lane of `alpha`.
__m128i with_alpha(__m128i pixels, __m128i alpha_lanes) {
    // Alpha is the top byte of a little-endian lane, so this mask covers the three colour bytes.
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    return _mm_or_si128(_mm_and_si128(pixels, rgb), _mm_andnot_si128(rgb, alpha_lanes));
}
#endif

}  // namespace

void write_tolerance_mask(const RgbaImage& image, Rgb target, uint8_t tolerance, uint8_t* plane) {
    const uint8_t* pixels = image.data();
    const size_t count = image.pixel_count();
    size_t i = 0;
#ifdef __SSE2__
    const ToleranceTest4 test(target, tolerance);
    const __m128i inside = _mm_set1_epi8(PLANE_INSIDE);
    for (; i + BLOCK_PIXELS <= count; i += BLOCK_PIXELS) {
        const uint8_t* p = pixels + i * 4;
        // Signed saturation keeps -1 and 0 as they are while lanes narrow from 32 to 8 bits, and
        // the nested packs keep the sixteen results in pixel order.
        const __m128i outside =
            _mm_packs_epi16(_mm_packs_epi32(test.outside(p), test.outside(p + 16)),
                            _mm_packs_epi32(test.outside(p + 32), test.outside(p + 48)));
        // An outside pixel gets 0 here, so this matches the scalar loop only as long as
        // PLANE_OUTSIDE is 0.
        store(plane + i, _mm_andnot_si128(outside, inside));
    }
#endif
    for (; i < count; ++i) {
        plane[i] = within_tolerance(pixels + i * 4, target, tolerance) ? PLANE_INSIDE : PLANE_OUTSIDE;
    }
}

void set_alpha_where_filled(RgbaImage& image, const uint8_t* plane) {
    uint8_t* pixels = image.data();
    const size_t count = image.pixel_count();
    size_t i = 0;
#ifdef __SSE2__
    const __m128i filled = _mm_set1_epi8(static_cast<char>(PLANE_FILLED));
    const __m128i zero = _mm_setzero_si128();
    for (; i + BLOCK_PIXELS <= count; i += BLOCK_PIXELS) {
        // 0xFF for every pixel that stays opaque, then each byte moved to the top of its own lane.
        const __m128i opaque = _mm_xor_si128(_mm_cmpeq_epi8(load(plane + i), filled),
                                             _mm_cmpeq_epi8(zero, zero));
        // With zero as the first operand the plane's byte lands in the upper half at each
        // widening: 0xFF becomes 0xFF00, then 0xFF000000.
        const __m128i low = _mm_unpacklo_epi8(zero, opaque);
        const __m128i high = _mm_unpackhi_epi8(zero, opaque);
        const __m128i alpha[4] = {_mm_unpacklo_epi16(zero, low), _mm_unpackhi_epi16(zero, low),
                                  _mm_unpacklo_epi16(zero, high), _mm_unpackhi_epi16(zero, high)};
        uint8_t* p = pixels + i * 4;
        for (int k = 0; k < 4; ++k) store(p + 16 * k, with_alpha(load(p + 16 * k), alpha[k]));
    }
#endif
    for (; i < count; ++i) pixels[i * 4 + 3] = plane[i] == PLANE_FILLED ? TRANSPARENT : OPAQUE;
}

void set_alpha_by_tolerance(RgbaImage& image, Rgb target, uint8_t tolerance) {
    uint8_t* pixels = image.data();
    const size_t count = image.pixel_count();
    size_t i = 0;
#ifdef __SSE2__
    const ToleranceTest4 test(target, tolerance);
    for (; i + 4 <= count; i += 4) {
        uint8_t* p = pixels + i * 4;
        // The test's lanes serve as alpha unchanged: the top byte of -1 is 255, that of 0 is 0.
        store(p, with_alpha(load(p), test.outside(p)));
    }
#endif
    for (; i < count; ++i) {
        pixels[i * 4 + 3] = within_tolerance(pixels + i * 4, target, tolerance) ? TRANSPARENT : OPAQUE;
    }
}

void set_alpha_opaque(RgbaImage& image) {
    uint8_t* pixels = image.data();
    const size_t count = image.pixel_count();
    size_t i = 0;
#ifdef __SSE2__
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // OR with 0xFF sets alpha whatever it held, so no masking is needed first.
    for (; i + 4 <= count; i += 4) store(pixels + i * 4, _mm_or_si128(load(pixels + i * 4), alpha));
#endif
    for (; i < count; ++i) pixels[i * 4 + 3] = OPAQUE;
}

}  // namespace vitrell::detail
