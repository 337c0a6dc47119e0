/*
 * Blends each pixel in place over one colour by its alpha, then makes it opaque.
 */
#include "engine/output/background_fill.hpp"

#include "engine/image/row_bands.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

void fill_background(RgbaImage& image, Rgb background) {
    const uint8_t under[3] = {background.r, background.g, background.b};
    StopCheckEvery stop_check(rows_per_band(image.width()));
    for (uint32_t y = 0; y < image.height(); ++y) {
        stop_check.tick();
        uint8_t* pixel = image.row(y);
        for (uint32_t x = 0; x < image.width(); ++x, pixel += 4) {
            const unsigned alpha = pixel[3];
            for (int c = 0; c < 3; ++c) {
                // Adding 127 rounds to nearest: colour 0 at alpha 100 over 200 gives 31127 / 255 =
                // 122, where truncation alone would give 121.
                pixel[c] = static_cast<uint8_t>((pixel[c] * alpha + under[c] * (255 - alpha) + 127) / 255);
            }
            pixel[3] = 255;
        }
    }
}

}  // namespace vitrell
