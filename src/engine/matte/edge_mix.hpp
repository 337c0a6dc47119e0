#pragma once
// An edge pixel read as a mix I = a F + (1 - a) B of an object colour F and the background B: its
// coverage a and F, which is what the result keeps of it; and what the edge refinements read.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/image/rgba_image.hpp"
#include "engine/matte/background_field.hpp"
#include "engine/matte/pixel_plane.hpp"

namespace vitrell {

struct EdgeMix {
    float coverage = 1.0f;  // 0..1
    std::array<uint8_t, 3> color{};
};

// A colour channel worked out in floating point, rounded and limited to 0..255.
[[nodiscard]] inline uint8_t to_level(float value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// `pixel` over background `b` as a mix with the object colour `f`: its share of the way from b to
// f, and the pixel with the background's share replaced by the object's, I + (1 - a)(F - B).
[[nodiscard]] inline EdgeMix mix_toward(const uint8_t* pixel, const ColorF& b, const ColorF& f) {
    float uv = 0.0f;
    float vv = 0.0f;
    for (int c = 0; c < 3; ++c) {
        uv += (float(pixel[c]) - b[c]) * (f[c] - b[c]);
        vv += (f[c] - b[c]) * (f[c] - b[c]);
    }
    EdgeMix mix;
    mix.coverage = vv > 0.0f ? std::clamp(uv / vv, 0.0f, 1.0f) : 1.0f;
    for (int c = 0; c < 3; ++c) mix.color[c] = to_level(float(pixel[c]) + (1.0f - mix.coverage) * (f[c] - b[c]));
    return mix;
}

struct RefinedPixel {
    uint32_t x;
    uint32_t y;
    EdgeMix mix;
};

// The image with its hard matte (alpha 0 or 255), the background, each pixel's distance from it,
// each pixel's ring (steps to the nearest removed pixel, 0 on those) and the matte's tolerance.
struct EdgeScene {
    const RgbaImage& image;
    const BackgroundField& background;
    const PixelPlane& distance;
    const PixelPlane& rings;
    uint8_t tolerance;

    [[nodiscard]] bool removed(uint32_t x, uint32_t y) const { return image.pixel(x, y)[3] == 0; }
    // An object pixel the tolerance alone would have taken for background.
    [[nodiscard]] bool kept_beyond_tolerance(uint32_t x, uint32_t y) const {
        return !removed(x, y) && distance.at(x, y) > tolerance;
    }
};

}  // namespace vitrell
