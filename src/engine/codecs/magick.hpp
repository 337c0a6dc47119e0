#pragma once
// The ImageMagick route: finding the program, and converting through it the TIFF files that the
// decoder refuses.

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/image/rgba_image.hpp"
#include "platform/program_folders.hpp"

namespace vitrell {

// How long one ImageMagick conversion may run before it is killed and the file fails: far beyond any
// real conversion, short enough that a hung converter cannot stall a batch for good.
inline constexpr std::chrono::milliseconds MAGICK_TIME_LIMIT = std::chrono::minutes(5);

// The 24 (or 12) candidate locations, in search order.
[[nodiscard]] std::vector<std::filesystem::path> magick_candidate_paths(const ProgramFolders& folders);

// First existing candidate, else "magick" along PATH (never the bare current folder), else where
// the system may have one, ImageMagick 6's "convert" along PATH (Debian 12 ships only that).
[[nodiscard]] std::optional<std::filesystem::path> find_magick(const ProgramFolders& folders);

// Whether the program found is ImageMagick 6's converter rather than "magick".
[[nodiscard]] bool is_imagemagick6_converter(const std::filesystem::path& magick_path);

// The first image of `source` converted by the given ImageMagick program into RGBA. Throws
// std::runtime_error with the user-facing reason when there is no program, it fails, or it runs
// longer than `time_limit`.
[[nodiscard]] RgbaImage convert_with_magick(const std::optional<std::filesystem::path>& magick_path,
                                            const std::filesystem::path& source,
                                            std::chrono::milliseconds time_limit);

}  // namespace vitrell
