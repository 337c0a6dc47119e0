#pragma once
// Format recognition by content, never by file name.

#include <cstdint>
#include <span>
#include <string_view>

namespace vitrell {

enum class ImageFormat { Unknown, Bmp, Jpeg, Png, Webp, Tiff };

// Looks only at the first bytes of the file (16 are enough for every format here).
ImageFormat sniff_format(std::span<const uint8_t> head);

std::string_view format_name(ImageFormat format);

}  // namespace vitrell
