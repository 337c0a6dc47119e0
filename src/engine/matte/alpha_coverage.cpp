#include "engine/matte/alpha_coverage.hpp"

namespace vitrell {

double transparent_share(const RgbaImage& image) {
    if (image.empty()) return 0.0;
    size_t transparent = 0;
    const uint8_t* pixels = image.data();
    for (size_t alpha = 3; alpha < image.byte_size(); alpha += 4) transparent += pixels[alpha] == 0;
    return static_cast<double>(transparent) / static_cast<double>(image.pixel_count());
}

}  // namespace vitrell
