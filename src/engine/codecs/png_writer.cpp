#include "platform/atomic_file.hpp"
#include "engine/codecs/image_writers.hpp"
#include "engine/codecs/png_encoder.hpp"

namespace vitrell {

void write_png(const RgbaImage& image, const std::filesystem::path& destination) {
    write_file_atomically(destination, encode_png(image));
}

}  // namespace vitrell
