#pragma once
// The image formats the program knows. What each one is (its names, extensions, signature, reader
// and writer) is its row in engine/codecs/format_table.hpp.

namespace vitrell {

// In the order the program lists them.
enum class ImageFormat { bmp, jpeg, webp, png, tiff };

// A format the results are written in: one whose row has a writer.
using OutputFormat = ImageFormat;

}  // namespace vitrell
