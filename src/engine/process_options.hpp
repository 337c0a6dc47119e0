#pragma once
// Options of one run, the processing modes and the output formats.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/rgba_image.hpp"

namespace vitrell {

inline constexpr std::string_view MODE_AUTO = "自动（优先保留原透明）";
inline constexpr std::string_view MODE_KEEP_ALPHA = "仅保留原透明";
inline constexpr std::string_view MODE_REMOVE_WHITE = "去白底";
inline constexpr std::string_view MODE_REMOVE_BLACK = "去黑底";
inline constexpr std::string_view MODE_REMOVE_COLOR = "去指定颜色底";

// In the order of the mode list of the window.
inline constexpr std::array<std::string_view, 5> PROCESS_MODES = {
    MODE_AUTO, MODE_KEEP_ALPHA, MODE_REMOVE_WHITE, MODE_REMOVE_BLACK, MODE_REMOVE_COLOR};

struct OutputFormat {
    std::string_view name;
    std::string_view extension;
};

inline constexpr std::array<OutputFormat, 2> OUTPUT_EXT_MAP = {{
    {"PNG", ".png"},
    {"TIFF", ".tif"},
}};

// The extension for an output format name, matched exactly; empty when the name is unknown.
std::optional<std::string_view> output_extension(std::string_view format_name);

struct ProcessOptions {
    std::string mode{MODE_AUTO};
    int threshold = 20;  // already clamped to 0..255 by whoever builds the record
    std::string output_format = "PNG";
    Rgb custom_color{255, 255, 255};
};

}  // namespace vitrell
