#pragma once
// The truth set of the matte scorer: straight RGBA foregrounds whose alpha is the answer a
// background removal should give, read from bench/matte_truth/.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/image/rgba_image.hpp"

namespace vitrell::matte_quality {

// Which backdrops a foreground is laid over: clip art goes on studio-like backdrops, ink on paper.
enum class TruthKind { clipart, ink };

struct TruthImage {
    std::string name;  // the file name without its extension
    TruthKind kind;
    RgbaImage foreground;
};

// Every clipart_*.png and ink_*.png of the folder, in name order. Throws when there is none.
std::vector<TruthImage> load_truth_set(const std::filesystem::path& folder);

// The foreground in the middle of a canvas `margin` pixels larger on every side, transparent
// around it: the truth of a whole scene.
RgbaImage with_transparent_margin(const RgbaImage& foreground, uint32_t margin);

}  // namespace vitrell::matte_quality
