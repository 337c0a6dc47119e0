#pragma once
// Real transparency: what the automatic mode keeps instead of removing a background.

#include "engine/image/decoded_image.hpp"
#include "engine/image/rgba_image.hpp"

namespace vitrell {

// Any alpha below 255.
[[nodiscard]] bool has_real_alpha(const RgbaImage& rgba);

// An alpha channel of the file's own (not one a palette or a conversion made up) with a value
// below 255.
[[nodiscard]] bool has_real_alpha(const DecodedImage& decoded);

}  // namespace vitrell
