// The BMP reader alone, on raw bytes: it must either decode within the size it claims or refuse with
// a message.

#include <cstdlib>
#include <exception>
#include <string_view>

#include "engine/codecs/image_readers.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vitrell::fuzz::use_fuzz_image_limit();
    try {
        const vitrell::DecodedImage decoded = vitrell::read_bmp({data, size});
        // The reader must have checked the claimed size before it allocated.
        if (decoded.rgba.pixel_count() > vitrell::fuzz::FUZZ_MAX_IMAGE_PIXELS) std::abort();
    } catch (const std::exception& failure) {
        if (std::string_view(failure.what()).empty()) std::abort();
    }
    return 0;
}
