#include <optional>

#include "platform/atomic_file.hpp"
#include "engine/codecs/image_writers.hpp"
#include "engine/codecs/png_encoder.hpp"

namespace vitrell {

// The file is written as the encoder hands its bytes on, so they never sit whole in memory beside
// the compressed image data. It is opened with the first bytes, once the compression is under way;
// an encoding that fails after that leaves only the temporary, which goes with the writer.
void write_png(const WriteRequest& request) {
    std::optional<AtomicFileWriter> file;
    encode_png(
        request.image, request.metadata, request.compression,
        [&](std::span<const uint8_t> bytes) {
            if (!file) file.emplace(request.destination);
            file->write(bytes);
        },
        request.progress);
    file->commit();
}

}  // namespace vitrell
