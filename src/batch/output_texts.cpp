/*
 * Turns the texts for margin, canvas and quality into values and back. Each parser trims white
 * space, settles which form the text has and hands the digits to bounded_number, which answers
 * nothing for text that is no number or is out of range. The parser turns that into a
 * std::runtime_error whose message quotes the same limits it checked.
 */
#include "batch/output_texts.hpp"

#include <stdexcept>

#include "text/ascii_case.hpp"
#include "text/white_space.hpp"
#include "text/whole_number.hpp"

namespace vitrell::batch {

namespace {

// A whole decimal number in min..max, or nothing.
std::optional<uint32_t> bounded_number(std::string_view text, uint32_t min, uint32_t max) {
    const std::optional<long long> number = text::read_decimal_integer(text);
    // Compared as long long, so a negative number stays below min, and the cast below sees only
    // values known to fit.
    if (!number || *number < min || *number > max) return std::nullopt;
    return static_cast<uint32_t>(*number);
}

}  // namespace

Margin parse_margin(std::string_view text) {
    std::string_view trimmed = text::trim_white_space(text);
    // The sign picks the limit as well as the unit: "150" is accepted as pixels, while "150%" is
    // refused because 150 is above 100.
    const bool percent = trimmed.ends_with('%');
    if (percent) trimmed.remove_suffix(1);
    const uint32_t max = percent ? MAX_MARGIN_PERCENT : MAX_MARGIN_PIXELS;
    const std::optional<uint32_t> amount = bounded_number(trimmed, 0, max);
    if (!amount) {
        throw std::runtime_error("边距应为 0 到 " + std::to_string(MAX_MARGIN_PIXELS) + " 的像素数，或 0% 到 " +
                                 std::to_string(MAX_MARGIN_PERCENT) + "%，例如 10 或 5%");
    }
    return {*amount, percent};
}

std::string margin_text(Margin margin) { return std::to_string(margin.amount) + (margin.percent ? "%" : ""); }

CanvasSize parse_canvas_size(std::string_view text) {
    const std::string_view trimmed = text::trim_white_space(text);
    std::optional<CanvasSize> size;
    // The first separator in this order that occurs anywhere decides, and no other is tried:
    // "800*600x2" is split at the x, and "800*600" is then no number for the width.
    for (const std::string_view separator : {"x", "X", "*", "×"}) {
        const size_t at = trimmed.find(separator);
        if (at == std::string_view::npos) continue;
        const std::optional<uint32_t> width = bounded_number(trimmed.substr(0, at), 1, MAX_CANVAS_SIDE);
        const std::optional<uint32_t> height = bounded_number(trimmed.substr(at + separator.size()), 1, MAX_CANVAS_SIDE);
        if (width && height) size = CanvasSize{*width, *height};
        break;
    }
    if (!size) {
        throw std::runtime_error("画布尺寸应为 宽x高，每边 1 到 " + std::to_string(MAX_CANVAS_SIDE) +
                                 " 像素，例如 800x800");
    }
    return *size;
}

std::string canvas_size_text(CanvasSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::optional<int> parse_quality(std::string_view text) {
    const std::string_view trimmed = text::trim_white_space(text);
    // An empty field means automatic and is no error; a number out of range is one.
    if (trimmed.empty() || trimmed == AUTOMATIC_QUALITY_TEXT ||
        text::equal_ignoring_ascii_case(trimmed, AUTOMATIC_QUALITY_WORD)) {
        return std::nullopt;
    }
    const std::optional<uint32_t> quality = bounded_number(trimmed, MIN_QUALITY, MAX_QUALITY);
    if (!quality) {
        throw std::runtime_error("质量应为 " + std::to_string(MIN_QUALITY) + " 到 " + std::to_string(MAX_QUALITY) +
                                 " 的整数，或“" + std::string(AUTOMATIC_QUALITY_TEXT) + "”（" +
                                 std::string(AUTOMATIC_QUALITY_WORD) + "）");
    }
    return static_cast<int>(*quality);
}

std::string quality_text(std::optional<int> quality) {
    return quality ? std::to_string(*quality) : std::string(AUTOMATIC_QUALITY_TEXT);
}

}  // namespace vitrell::batch
