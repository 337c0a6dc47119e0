/*
 * Shrinks an image by averaging square blocks of pixels, after a search for the smallest whole
 * factor that meets a pixel budget. Both functions round the output sides up, so the size the
 * search tests is the size the averaging produces. The averaging walks the source row by row,
 * gathers one set of sums per output column, and writes an output row once its block row is
 * complete.
 */
#include "engine/image/downscale.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/image/row_bands.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

uint32_t downscale_factor(uint32_t width, uint32_t height, size_t max_pixels) {
    if (max_pixels == 0) throw std::invalid_argument("downscale_factor: no pixels allowed");
    uint32_t factor = 1;
    const auto fits = [&](uint32_t f) {
        const uint64_t w = (uint64_t{width} + f - 1) / f;
        const uint64_t h = (uint64_t{height} + f - 1) / f;
        return w * h <= max_pixels;
    };
    // The square root is a first guess; the loop makes it exact whatever the rounding.
    const double ratio = std::sqrt(static_cast<double>(uint64_t{width} * height) / static_cast<double>(max_pixels));
    // For 100x100 and a budget of 3000 the ratio is about 1.8, cut to 1; 10000 pixels do not fit,
    // so the loop steps to 2, where 50x50 = 2500 does. The search ends because a 1x1 result fits
    // any budget above 0.
    if (ratio > 1.0) factor = static_cast<uint32_t>(ratio);
    while (factor > 1 && fits(factor - 1)) --factor;
    while (!fits(factor)) ++factor;
    return factor;
}

RgbaImage downscaled(const RgbaImage& image, uint32_t factor) {
    if (factor == 0) throw std::invalid_argument("downscaled: factor 0");
    const uint32_t width = (image.width() + factor - 1) / factor;
    const uint32_t height = (image.height() + factor - 1) / factor;
    RgbaImage small(width, height);
    if (small.empty()) return small;

    // Per output column of one block row: alpha-weighted colour sums, plain colour sums, alpha sum.
    struct Sums {
        uint64_t weighted[3];
        uint64_t plain[3];
        uint64_t alpha;
        uint32_t count;
    };
    std::vector<Sums> sums(width);
    // Ticks come once per output row, and such a row reads up to width * factor source pixels, so
    // the interval is worked out from that cost.
    StopCheckEvery stop_check(rows_per_band(size_t{image.width()} * factor));
    for (uint32_t out_y = 0; out_y < height; ++out_y) {
        stop_check.tick();
        std::fill(sums.begin(), sums.end(), Sums{});
        const uint32_t first_row = out_y * factor;
        const uint32_t end_row = std::min(first_row + factor, image.height());
        for (uint32_t y = first_row; y < end_row; ++y) {
            const uint8_t* p = image.row(y);
            for (uint32_t x = 0; x < image.width(); ++x, p += 4) {
                Sums& s = sums[x / factor];
                const uint64_t a = p[3];
                for (int c = 0; c < 3; ++c) {
                    s.weighted[c] += a * p[c];
                    s.plain[c] += p[c];
                }
                s.alpha += a;
                ++s.count;
            }
        }
        uint8_t* out = small.row(out_y);
        for (const Sums& s : sums) {
            for (int c = 0; c < 3; ++c) {
                // An opaque pixel of red 255 beside a fully transparent one gives 65025 / 255 =
                // 255, so red stays full while alpha becomes (255 + 1) / 2 = 128. Adding half the
                // divisor rounds to nearest; `count` is at least 1, since every block covers a
                // source pixel.
                const uint64_t value = s.alpha > 0 ? (s.weighted[c] + s.alpha / 2) / s.alpha
                                                   : (s.plain[c] + s.count / 2) / s.count;
                *out++ = static_cast<uint8_t>(value);
            }
            *out++ = static_cast<uint8_t>((s.alpha + s.count / 2) / s.count);
        }
    }
    return small;
}

}  // namespace vitrell
