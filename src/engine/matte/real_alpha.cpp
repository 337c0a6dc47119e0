/*
 * Scans alpha bytes up to the first below 255; an empty image has none, and a layout without alpha
 * skips the scan.
 */
#include "engine/matte/real_alpha.hpp"

namespace vitrell {

bool has_real_alpha(const RgbaImage& rgba) {
    const uint8_t* pixels = rgba.data();
    for (size_t alpha = 3; alpha < rgba.byte_size(); alpha += 4) {
        if (pixels[alpha] < 255) return true;
    }
    return false;
}

bool has_real_alpha(const DecodedImage& decoded) {
    return layout_has_alpha_channel(decoded.layout) && has_real_alpha(decoded.rgba);
}

}  // namespace vitrell
