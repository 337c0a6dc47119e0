#pragma once
// The truth set of the matte scorer: straight RGBA foregrounds whose alpha is the answer a
// background removal should give, read from bench/matte_truth/ (the tuning part) and its
// holdout/ subfolder (images kept out of tuning, to see whether a change holds on new pictures).

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image/rgba_image.hpp"

namespace vitrell::matte_quality {

// Which backdrops a foreground is laid over: clip art goes on studio-like backdrops, ink on paper.
enum class TruthKind { clipart, ink };

// Tune: the images a matte change may be developed against. Holdout: only measured, never tuned on.
enum class TruthPart { tune, holdout };
inline constexpr std::array<TruthPart, 2> TRUTH_PARTS = {TruthPart::tune, TruthPart::holdout};

std::string_view part_name(TruthPart part);
// "tune" or "holdout"; none for anything else.
std::optional<TruthPart> parse_part(std::string_view name);

struct TruthImage {
    std::string name;  // the file name without its extension, unique over both parts
    TruthKind kind;
    TruthPart part;
    RgbaImage foreground;
};

// Every clipart_*.png and ink_*.png of the folder (tune) and of its holdout/ subfolder (holdout),
// in name order. Throws when there is none, or when a name is in both parts.
std::vector<TruthImage> load_truth_set(const std::filesystem::path& folder);

// The foreground in the middle of a canvas `margin` pixels larger on every side, transparent
// around it: the truth of a whole scene.
RgbaImage with_transparent_margin(const RgbaImage& foreground, uint32_t margin);

}  // namespace vitrell::matte_quality
