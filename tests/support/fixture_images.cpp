/*
 * Builds and inspects small RGBA images for the tests. Pixel access goes through bounds-checked
 * helpers, which the solid and patterned images are also built with, while the sample export walks
 * the pixel buffer directly.
 */
#include <ostream>
#include <stdexcept>

#include "support/fixtures.hpp"

namespace vitrell::testing {

std::ostream& operator<<(std::ostream& out, const Rgba8& colour) {
    // The int conversions matter: a uint8_t would be streamed as a character.
    return out << '(' << int{colour.r} << ", " << int{colour.g} << ", " << int{colour.b} << ", " << int{colour.a} << ')';
}

RgbaImage solid_rgba(uint32_t width, uint32_t height, Rgba8 colour) {
    RgbaImage image(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) set_pixel(image, x, y, colour);
    }
    return image;
}

RgbaImage pattern_rgba(uint32_t width, uint32_t height, bool varied_alpha) {
    RgbaImage image(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t i = y * width + x;
            // The casts wrap modulo 256: at (7, 0) red is 259, stored as 3. As 41 is odd, 256
            // consecutive pixels take 256 different alpha values, starting from 0.
            set_pixel(image, x, y,
                      {static_cast<uint8_t>(x * 37 + y * 11), static_cast<uint8_t>(y * 53 + 7),
                       static_cast<uint8_t>((x ^ y) * 29 + 100),
                       static_cast<uint8_t>(varied_alpha ? i * 41 : 255)});
        }
    }
    return image;
}

Rgba8 pixel_at(const RgbaImage& image, uint32_t x, uint32_t y) {
    // Checked before the pointer is formed, so a wrong coordinate throws instead of reading other
    // memory.
    if (x >= image.width() || y >= image.height()) throw std::out_of_range("pixel outside the image");
    const uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

void set_pixel(RgbaImage& image, uint32_t x, uint32_t y, Rgba8 colour) {
    if (x >= image.width() || y >= image.height()) throw std::out_of_range("pixel outside the image");
    uint8_t* p = image.pixel(x, y);
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

std::vector<uint16_t> rgba_samples(const RgbaImage& image, bool drop_alpha) {
    std::vector<uint16_t> samples;
    samples.reserve(image.pixel_count() * (drop_alpha ? 3 : 4));
    for (size_t i = 0; i < image.pixel_count(); ++i) {
        const uint8_t* p = image.data() + i * 4;
        // Copying widens the bytes to 16 bits without scaling, so 255 stays 255.
        samples.insert(samples.end(), p, p + (drop_alpha ? 3 : 4));
    }
    return samples;
}

}  // namespace vitrell::testing
