#pragma once
// The options of one run as the engine takes them, and their defaults: written here once. Texts
// (the window's labels, the command line's words, the settings file's values) are mapped to
// these where they come in; the engine never sees a label.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/image/rgba_image.hpp"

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

enum class OutputFormat { png, tiff };

// In the order of the window's format list.
inline constexpr std::array<OutputFormat, 2> ALL_OUTPUT_FORMATS = {OutputFormat::png, OutputFormat::tiff};

// The file name extension of an output format, dot included.
[[nodiscard]] constexpr std::string_view output_extension(OutputFormat format) {
    switch (format) {
        case OutputFormat::png: return ".png";
        case OutputFormat::tiff: return ".tif";
    }
    return {};
}

// How far each of red, green and blue may lie from the background colour for a pixel to count as
// background: 0..255.
class Tolerance {
public:
    constexpr explicit Tolerance(uint8_t level) : level_(level) {}

    // Any whole number, limited to the range.
    [[nodiscard]] static constexpr Tolerance clamped(long long value) {
        return Tolerance(static_cast<uint8_t>(std::clamp(value, 0LL, 255LL)));
    }

    [[nodiscard]] constexpr uint8_t level() const { return level_; }
    friend constexpr bool operator==(Tolerance, Tolerance) = default;

private:
    uint8_t level_;
};

// How the edge between the removed background and the kept object is drawn.
enum class EdgeMode {
    hard,  // alpha 0 or 255, colours as they are
    soft,  // fractional coverage along the edge, the background's colour taken out of edge pixels
};

// In the order of the window's edge list.
inline constexpr std::array<EdgeMode, 2> ALL_EDGE_MODES = {EdgeMode::hard, EdgeMode::soft};

// What a background removal may do beyond the border flood fill. With all of them off the result
// is exactly the flood fill's.
struct MatteRefinements {
    EdgeMode edges = EdgeMode::hard;
    // Background enclosed by the object (the inside of an o, of a ring) is cleared too.
    bool clear_holes = false;
    // The background's colour drifts across the image (a scan's lighting fall-off, a studio
    // backdrop): each pixel is compared with the background's local colour.
    bool uneven_background = false;

    [[nodiscard]] constexpr bool any() const { return edges != EdgeMode::hard || clear_holes || uneven_background; }
    friend constexpr bool operator==(const MatteRefinements&, const MatteRefinements&) = default;
};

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
