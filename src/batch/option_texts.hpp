#pragma once
// The texts the user sees and types for the options: the window's Chinese mode labels (also the
// values the settings file stores), the output formats' names (their rows' in the format table),
// and the edge modes' and compressions' labels and words (the command line's and the settings
// file's). One table each, both ways.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/options.hpp"

namespace vitrell::batch {

// What a list field holds: the option its text names, or the text itself when it names none (a
// hand-edited settings file can leave one in the field).
template <class Value>
using ListChoice = std::variant<Value, std::string>;

// One row of a table that maps an option to the text that stands for it.
template <class Value>
struct OptionText {
    Value value;
    std::string_view text;
};

// In the order of the window's mode list.
inline constexpr std::array<OptionText<Mode>, 5> MODE_LABELS = {{
    {Mode::automatic, "自动（优先保留原透明）"},
    {Mode::keep_alpha, "仅保留原透明"},
    {Mode::remove_white, "去白底"},
    {Mode::remove_black, "去黑底"},
    {Mode::remove_custom_color, "去指定颜色底"},
}};

// The labels alone, in the order of the window's mode list.
[[nodiscard]] std::vector<std::string_view> mode_labels();
[[nodiscard]] std::string_view mode_label(Mode mode);
// The mode whose label is exactly `label`: no trimming, no variant brackets.
[[nodiscard]] std::optional<Mode> mode_from_label(std::string_view label);
[[nodiscard]] ListChoice<Mode> mode_choice(std::string_view label);
// The word the command line takes and the edits file stores: "auto", "keep", "white", "black", "color".
[[nodiscard]] std::string_view mode_word(Mode mode);
// The mode named exactly `word`.
[[nodiscard]] std::optional<Mode> mode_from_word(std::string_view word);

// The names alone, in the order of the window's format list.
[[nodiscard]] std::vector<std::string_view> output_format_names();
[[nodiscard]] std::string_view output_format_name(OutputFormat format);
// The output format named exactly `name` ("PNG", "TIFF"); a format only read names none.
[[nodiscard]] std::optional<OutputFormat> output_format_from_name(std::string_view name);
[[nodiscard]] ListChoice<OutputFormat> output_format_choice(std::string_view name);

// In the order of the window's edge list.
inline constexpr std::array<OptionText<EdgeMode>, 2> EDGE_MODE_LABELS = {{
    {EdgeMode::hard, "硬边"},
    {EdgeMode::soft, "柔和（去色边）"},
}};

// The labels alone, in the order of the window's edge list.
[[nodiscard]] std::vector<std::string_view> edge_mode_labels();
[[nodiscard]] std::string_view edge_mode_label(EdgeMode edges);
// The edge mode whose label is exactly `label`.
[[nodiscard]] std::optional<EdgeMode> edge_mode_from_label(std::string_view label);
[[nodiscard]] ListChoice<EdgeMode> edge_mode_choice(std::string_view label);
// The word the command line takes and the settings file stores: "hard", "soft".
[[nodiscard]] std::string_view edge_mode_word(EdgeMode edges);
// The edge mode named exactly `word`.
[[nodiscard]] std::optional<EdgeMode> edge_mode_from_word(std::string_view word);

// Who picks a background removal's refinements: nobody (none are used), the program per image, or
// the user, with the edge list and the two check boxes.
enum class RefineChoice { off, automatic, custom };

// In the order of the window's refinement list.
inline constexpr std::array<OptionText<RefineChoice>, 3> REFINE_CHOICE_LABELS = {{
    {RefineChoice::off, "关闭"},
    {RefineChoice::automatic, "自动"},
    {RefineChoice::custom, "自定义"},
}};

[[nodiscard]] std::vector<std::string_view> refine_choice_labels();
[[nodiscard]] std::string_view refine_choice_label(RefineChoice choice);
[[nodiscard]] std::optional<RefineChoice> refine_choice_from_label(std::string_view label);
[[nodiscard]] ListChoice<RefineChoice> refine_choice_choice(std::string_view label);
// The word the command line takes and the settings file stores: "off", "auto", "custom".
[[nodiscard]] std::string_view refine_choice_word(RefineChoice choice);
[[nodiscard]] std::optional<RefineChoice> refine_choice_from_word(std::string_view word);
// The choice that explicit refinements stand for: custom when any is on, off otherwise; automatic
// for an automatic one.
[[nodiscard]] RefineChoice refine_choice_of(const MatteRefinements& refinements);
// The refinements in force, as the log names them: "柔和边缘、背景不均匀", or "无".
[[nodiscard]] std::string refinement_summary(const MatteRefinements& refinements);

// In the order of the window's compression list.
inline constexpr std::array<OptionText<Compression>, 2> COMPRESSION_LABELS = {{
    {Compression::smallest, "文件最小"},
    {Compression::fast, "速度优先"},
}};

[[nodiscard]] std::vector<std::string_view> compression_labels();
[[nodiscard]] std::string_view compression_label(Compression compression);
[[nodiscard]] ListChoice<Compression> compression_choice(std::string_view label);
// The word the command line takes and the settings file stores: "smallest", "fast".
[[nodiscard]] std::string_view compression_word(Compression compression);
// The compression named exactly `word`.
[[nodiscard]] std::optional<Compression> compression_from_word(std::string_view word);

// What the output is laid over: nothing (transparent), or the colour in the background field.
enum class BackgroundChoice { transparent, color };

// In the order of the window's background list.
inline constexpr std::array<OptionText<BackgroundChoice>, 2> BACKGROUND_LABELS = {{
    {BackgroundChoice::transparent, "透明"},
    {BackgroundChoice::color, "颜色"},
}};

[[nodiscard]] std::vector<std::string_view> background_labels();
[[nodiscard]] std::string_view background_label(BackgroundChoice choice);
[[nodiscard]] ListChoice<BackgroundChoice> background_choice(std::string_view label);

// "#RRGGBB" in upper case, the way the colour field and the settings file write a colour.
[[nodiscard]] std::string hex_color_text(Rgb color);

}  // namespace vitrell::batch
