// The PNG encoder against the PNG reader: any image, encoded and read back, must come back exactly.
// Input: [width: 2 bytes][height: 2 bytes][noise mask][pixel bytes...]; the pixel bytes repeat to
// fill the image and the mask mixes in noise, so large images with detail reach the banded paths.

#include <cstdlib>
#include <cstring>

#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/png_encoder.hpp"
#include "fuzz_input.hpp"

namespace {

// Enough for two bands of the encoder, small enough for many runs a minute.
constexpr size_t MAX_PIXELS = size_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vitrell::fuzz::use_fuzz_image_limit();
    if (size < 5) return 0;
    const uint32_t width = 1 + (uint32_t{data[0]} << 8 | data[1]) % 2048;
    const uint32_t height = 1 + (uint32_t{data[2]} << 8 | data[3]) % 2048;
    if (size_t{width} * height > MAX_PIXELS) return 0;
    const uint8_t noise_mask = data[4];
    const uint8_t* pixels = data + 5;
    const size_t pixel_bytes = size - 5;

    vitrell::RgbaImage image(width, height);
    uint32_t state = 2463534242u;
    for (size_t i = 0; i < image.byte_size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const uint8_t base = pixel_bytes > 0 ? pixels[i % pixel_bytes] : 0;
        image.data()[i] = static_cast<uint8_t>(base ^ (state & noise_mask));
    }
    const std::vector<uint8_t> png = vitrell::encode_png(image);
    const vitrell::DecodedImage back = vitrell::read_png(png);
    if (back.layout != vitrell::PixelLayout::rgba || back.rgba.width() != width || back.rgba.height() != height ||
        std::memcmp(back.rgba.data(), image.data(), image.byte_size()) != 0) {
        std::abort();
    }
    return 0;
}
