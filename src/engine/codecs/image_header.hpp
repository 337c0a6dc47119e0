#pragma once
// An image's size read from its file's header alone, without decoding any pixel: enough to plan
// how much memory decoding it will take.

#include <filesystem>
#include <optional>

#include "engine/image/image_size.hpp"

namespace vitrell {

// The size of the first frame or page as the header states it, for every format of the format
// table, recognised by content. Nothing when the file cannot be read, the format is not recognised
// or the header is cut short; the decoder itself still judges the file.
[[nodiscard]] std::optional<ImageSize> read_image_size(const std::filesystem::path& path);

}  // namespace vitrell
