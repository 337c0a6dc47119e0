/*
 * Maps orientation tag values to the enum and turns a raster by looking up, for each shown pixel,
 * where it was stored. The result is a new raster, with its sides swapped for quarter turns,
 * filled in row order. An upright image is handed back without a copy.
 */
#include "engine/image/orientation.hpp"

#include <cstring>

namespace vitrell {

std::optional<Orientation> orientation_from_tag(uint32_t value) {
    if (value < 1 || value > 8) return std::nullopt;
    return static_cast<Orientation>(value);
}

bool is_quarter_turn(Orientation orientation) {
    // Relies on the enum's order: the four quarter turns are the values from `transposed` upwards.
    return static_cast<uint8_t>(orientation) >= static_cast<uint8_t>(Orientation::transposed);
}

RgbaImage oriented(RgbaImage image, Orientation orientation) {
    if (orientation == Orientation::upright) return image;
    const uint32_t w = image.width();
    const uint32_t h = image.height();
    const bool quarter_turn = is_quarter_turn(orientation);
    RgbaImage result(quarter_turn ? h : w, quarter_turn ? w : h);
    // Where each shown pixel (x, y) was stored.
    const auto stored = [&](uint32_t x, uint32_t y) -> const uint8_t* {
        switch (orientation) {
            case Orientation::upright: break;
            case Orientation::mirrored: return image.pixel(w - 1 - x, y);
            case Orientation::upside_down: return image.pixel(w - 1 - x, h - 1 - y);
            case Orientation::mirrored_upside_down: return image.pixel(x, h - 1 - y);
            case Orientation::transposed: return image.pixel(y, x);
            // A stored 3x2 image is shown as 2x3: shown (1, 0) reads stored (0, 0), so the first
            // pixel lands at the top right.
            case Orientation::turned_right: return image.pixel(y, h - 1 - x);
            case Orientation::transversed: return image.pixel(w - 1 - y, h - 1 - x);
            case Orientation::turned_left: return image.pixel(w - 1 - y, x);
        }
        return image.pixel(x, y);
    };
    for (uint32_t y = 0; y < result.height(); ++y) {
        uint8_t* out = result.row(y);
        for (uint32_t x = 0; x < result.width(); ++x, out += 4) std::memcpy(out, stored(x, y), 4);
    }
    return result;
}

}  // namespace vitrell
