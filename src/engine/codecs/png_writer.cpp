#include "platform/atomic_file.hpp"
#include "engine/codecs/image_writers.hpp"
#include "engine/codecs/png_encoder.hpp"

namespace vitrell {

void write_png(const WriteRequest& request) {
    write_file_atomically(request.destination, encode_png(request.image, request.metadata, request.compression));
}

}  // namespace vitrell
