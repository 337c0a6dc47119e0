#pragma once
// Pictures for looking at edges by eye: the scene, the removal's result and the truth side by
// side, over a dark and over a blue background.

#include <filesystem>

#include "engine/image/rgba_image.hpp"

namespace vitrell::matte_quality {

// Writes one PNG: two rows (over dark grey, over blue) of three panels (scene, result, truth).
void dump_comparison(const std::filesystem::path& file, const RgbaImage& scene, const RgbaImage& output,
                     const RgbaImage& truth);

}  // namespace vitrell::matte_quality
