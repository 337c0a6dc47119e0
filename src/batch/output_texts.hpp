#pragma once
// The texts of the output's options as the user types them and the settings file keeps them: the
// trim margin ("10" pixels, "5%"), the canvas ("800x800"), the encoder quality ("自动" or 1..100).
// The window's fields, the command line and the settings file all read through here.

#include <optional>
#include <string>
#include <string_view>

#include "engine/options.hpp"

namespace vitrell::batch {

inline constexpr uint32_t MAX_MARGIN_PIXELS = 10'000;
inline constexpr uint32_t MAX_MARGIN_PERCENT = 100;
inline constexpr uint32_t MAX_CANVAS_SIDE = 20'000;
// The quality field's text for "the format decides": WebP lossless, JPEG its default quality.
inline constexpr std::string_view AUTOMATIC_QUALITY_TEXT = "自动";
// The same in the command line's words, taken in any case by both programs.
inline constexpr std::string_view AUTOMATIC_QUALITY_WORD = "auto";

// Each parser throws std::runtime_error with the user-facing reason for a text it cannot read.

// A whole number of pixels, or a whole per cent followed by "%"; blanks around it allowed.
[[nodiscard]] Margin parse_margin(std::string_view text);
[[nodiscard]] std::string margin_text(Margin margin);

// Width and height as whole numbers joined by "x" (or "X", "*", "×").
[[nodiscard]] CanvasSize parse_canvas_size(std::string_view text);
[[nodiscard]] std::string canvas_size_text(CanvasSize size);

// A whole number from MIN_QUALITY to MAX_QUALITY, or AUTOMATIC_QUALITY_TEXT, AUTOMATIC_QUALITY_WORD
// (or nothing) for none.
[[nodiscard]] std::optional<int> parse_quality(std::string_view text);
[[nodiscard]] std::string quality_text(std::optional<int> quality);

}  // namespace vitrell::batch
