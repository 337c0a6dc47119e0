#include "engine/output/background_fill.hpp"

namespace vitrell {

void fill_background(RgbaImage& image, Rgb background) {
    const uint8_t under[3] = {background.r, background.g, background.b};
    uint8_t* pixel = image.data();
    for (size_t i = 0; i < image.pixel_count(); ++i, pixel += 4) {
        const unsigned alpha = pixel[3];
        for (int c = 0; c < 3; ++c) {
            pixel[c] = static_cast<uint8_t>((pixel[c] * alpha + under[c] * (255 - alpha) + 127) / 255);
        }
        pixel[3] = 255;
    }
}

}  // namespace vitrell
