#pragma once
// Small images drawn as rows of letters, and the alpha of a result read back the same way, so
// that a test shows its picture and a failure shows where the result differs.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rgba_image.hpp"

namespace vitrell::testing {

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

inline void put_pixel(RgbaImage& image, uint32_t x, uint32_t y, Rgba color) {
    uint8_t* p = image.pixel(x, y);
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

inline RgbaImage solid_image(uint32_t width, uint32_t height, Rgba color) {
    RgbaImage image(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) put_pixel(image, x, y, color);
    }
    return image;
}

// One letter per pixel; every row as long as the first; every letter in `palette`.
inline RgbaImage image_from_rows(const std::vector<std::string_view>& rows,
                                 const std::map<char, Rgba>& palette) {
    RgbaImage image(static_cast<uint32_t>(rows.front().size()), static_cast<uint32_t>(rows.size()));
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (uint32_t x = 0; x < image.width(); ++x) put_pixel(image, x, y, palette.at(rows[y].at(x)));
    }
    return image;
}

// '.' for alpha 0, '#' for alpha 255, '?' for anything else.
inline std::vector<std::string> alpha_rows(const RgbaImage& image) {
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < image.height(); ++y) {
        std::string row;
        for (uint32_t x = 0; x < image.width(); ++x) {
            const uint8_t a = image.pixel(x, y)[3];
            row += a == 0 ? '.' : a == 255 ? '#' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

inline bool same_rgb(const RgbaImage& a, const RgbaImage& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (size_t i = 0; i < a.pixel_count(); ++i) {
        for (int c = 0; c < 3; ++c) {
            if (a.data()[i * 4 + c] != b.data()[i * 4 + c]) return false;
        }
    }
    return true;
}

}  // namespace vitrell::testing
