#include "engine/matte/alpha_coverage.hpp"

namespace vitrell {

TransparentCount count_transparent(const RgbaImage& image) {
    size_t transparent = 0;
    const uint8_t* pixels = image.data();
    for (size_t alpha = 3; alpha < image.byte_size(); alpha += 4) transparent += pixels[alpha] == 0;
    return {transparent, image.pixel_count()};
}

}  // namespace vitrell
