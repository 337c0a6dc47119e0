#pragma once
// One reader per format. Each decodes the first frame or page of an in-memory file into RGBA,
// tolerates pixel data that ends early (rows the data never reached are transparent black, except
// in JPEG, whose codec fills them with its own grey) and says how much it left out, checks the
// claimed size before allocating, and throws std::runtime_error with a message on anything it
// cannot read. The pixels come in stored order, with the orientation the file states beside them.

#include <cstdint>
#include <filesystem>
#include <span>

#include "engine/codecs/source_file.hpp"
#include "engine/image/decoded_image.hpp"

namespace vitrell {

[[nodiscard]] DecodedImage read_png(std::span<const uint8_t> file);
[[nodiscard]] DecodedImage read_jpeg(std::span<const uint8_t> file);
[[nodiscard]] DecodedImage read_webp(std::span<const uint8_t> file);
[[nodiscard]] DecodedImage read_tiff(std::span<const uint8_t> file);
[[nodiscard]] DecodedImage read_bmp(std::span<const uint8_t> file);

// TIFF read from the file as libtiff asks for its parts, so that a large file is never held whole
// beside its pixels.
[[nodiscard]] DecodedImage read_tiff_file(SourceFile file);

// Recognises the file's format by content and calls the matching reader (on the file read into
// memory, or on the file itself where the format's reader takes it), then turns the image upright,
// so that everything after sees it as it is meant to be seen.
[[nodiscard]] DecodedImage read_image_file(const std::filesystem::path& path);

}  // namespace vitrell
