#pragma once
// The options of one run as the engine takes them, and their defaults: written here once. Texts
// (the window's labels, the command line's words, the settings file's values) are mapped to
// these where they come in; the engine never sees a label.

#include <array>
#include <optional>

#include "engine/codecs/compression.hpp"
#include "engine/codecs/image_format.hpp"
#include "engine/image/rgba_image.hpp"
#include "engine/matte/matte_options.hpp"
#include "engine/output/output_layout.hpp"

namespace vitrell {

enum class Mode {
    automatic,             // keep real transparency, else remove the background the border shows
    keep_alpha,            // pass the image through
    remove_white,
    remove_black,
    remove_custom_color,
};

// In the order of the window's mode list.
inline constexpr std::array<Mode, 5> ALL_MODES = {Mode::automatic, Mode::keep_alpha, Mode::remove_white,
                                                  Mode::remove_black, Mode::remove_custom_color};

inline constexpr Mode DEFAULT_MODE = Mode::automatic;
inline constexpr Tolerance DEFAULT_TOLERANCE{20};
inline constexpr OutputFormat DEFAULT_OUTPUT_FORMAT = OutputFormat::png;
inline constexpr Compression DEFAULT_COMPRESSION = Compression::smallest;
inline constexpr Rgb DEFAULT_CUSTOM_COLOR{255, 255, 255};
// What a format without transparency (JPEG) is laid over when no background colour is chosen.
inline constexpr Rgb DEFAULT_OPAQUE_BACKGROUND{255, 255, 255};

// 1 (smallest) to 100 (best) for the lossy encoders.
inline constexpr int MIN_QUALITY = 1;
inline constexpr int MAX_QUALITY = 100;

struct ProcessOptions {
    Mode mode = DEFAULT_MODE;
    Tolerance tolerance = DEFAULT_TOLERANCE;
    OutputFormat output_format = DEFAULT_OUTPUT_FORMAT;
    Rgb custom_color = DEFAULT_CUSTOM_COLOR;
    MatteRefinements refinements{};
    // The regions clicked to be removed or kept; meant for one image, so a run sets them per file.
    RegionMarks marks{};
    OutputLayout layout{};
    // The encoder's quality; none leaves it to the format: WebP lossless, JPEG its default quality.
    std::optional<int> quality = std::nullopt;
    Compression compression = DEFAULT_COMPRESSION;
    // Each output under its source's path relative to the folder it was added with. The batch's
    // output naming reads it; the engine ignores it.
    bool keep_folders = false;
};

}  // namespace vitrell
