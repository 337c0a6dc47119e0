#include "engine/matte/backdrop_agreement.hpp"

#include <algorithm>
#include <cstdint>

#include "engine/matte/border_sampling.hpp"
#include "engine/matte/pixel_tolerance.hpp"

namespace vitrell {

namespace {

// The estimate's bins are 16 levels wide: its own samples lie up to 15 levels from their mean.
constexpr uint8_t MIN_AGREEMENT_LEVELS = 16;

}  // namespace

double border_agreement(const RgbaImage& image, Rgb background, Tolerance tolerance) {
    const uint8_t levels = std::max(tolerance.level(), MIN_AGREEMENT_LEVELS);
    size_t samples = 0;
    size_t agreeing = 0;
    detail::for_each_border_sample(image.width(), image.height(), [&](uint32_t x, uint32_t y) {
        ++samples;
        if (detail::within_tolerance(image.pixel(x, y), background, levels)) ++agreeing;
    });
    return samples == 0 ? 1.0 : double(agreeing) / double(samples);
}

}  // namespace vitrell
