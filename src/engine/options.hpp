#pragma once
// The options of one run as the engine takes them, and their defaults: written here once. Texts
// (the window's labels, the command line's words, the settings file's values) are mapped to
// these where they come in; the engine never sees a label.

#include <array>

#include "engine/codecs/image_format.hpp"
#include "engine/image/rgba_image.hpp"
#include "engine/matte/matte_options.hpp"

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
inline constexpr Rgb DEFAULT_CUSTOM_COLOR{255, 255, 255};

struct ProcessOptions {
    Mode mode = DEFAULT_MODE;
    Tolerance tolerance = DEFAULT_TOLERANCE;
    OutputFormat output_format = DEFAULT_OUTPUT_FORMAT;
    Rgb custom_color = DEFAULT_CUSTOM_COLOR;
    MatteRefinements refinements{};
};

}  // namespace vitrell
