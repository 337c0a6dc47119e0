#pragma once
// Small images drawn as rows of letters, and the alpha of a result read back the same way, so
// that a test shows its picture and a failure shows where the result differs.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image/rgba_image.hpp"
#include "support/fixtures.hpp"

namespace vitrell::testing {

// One letter per pixel; every row as long as the first; every letter in `palette`.
inline RgbaImage image_from_rows(const std::vector<std::string_view>& rows,
                                 const std::map<char, Rgba8>& palette) {
    RgbaImage image(static_cast<uint32_t>(rows.front().size()), static_cast<uint32_t>(rows.size()));
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (uint32_t x = 0; x < image.width(); ++x) set_pixel(image, x, y, palette.at(rows[y].at(x)));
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
