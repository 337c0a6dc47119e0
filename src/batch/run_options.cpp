#include "batch/run_options.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "batch/option_texts.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "text/whole_number.hpp"

namespace vitrell::batch {

Rgb parse_hex_color(std::string_view text) {
    std::string_view digits = text::trim_white_space(text);
    while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    if (text::code_point_count(digits) != 6) {
        throw std::runtime_error("颜色格式应为 6 位十六进制，例如 #FFFFFF");
    }
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return text::digit_value(c) >= 0; })) {
        throw std::runtime_error("“" + std::string(digits) + "” 不是有效的十六进制颜色值");
    }
    const auto channel = [&](size_t i) {
        return static_cast<uint8_t>(text::digit_value(digits[i]) * 16 + text::digit_value(digits[i + 1]));
    };
    return {channel(0), channel(2), channel(4)};
}

std::variant<ProcessOptions, ValidationWarning> validate_run_request(const RunRequest& request) {
    if (request.file_count == 0) return ValidationWarning{"请先添加要处理的图片。"};
    if (text::trim_white_space(request.output_dir).empty()) return ValidationWarning{"请先确认输出目录。"};
    ProcessOptions options;
    try {
        options.custom_color = parse_hex_color(request.custom_color);
    } catch (const std::runtime_error& error) {
        return ValidationWarning{std::string("指定底色格式不正确：") + error.what()};
    }
    const std::optional<long long> threshold = text::read_whole_number(request.threshold_text);
    if (!threshold) return ValidationWarning{"阈值必须是整数。"};
    options.tolerance = Tolerance::clamped(*threshold);
    const std::optional<Mode> mode = mode_from_label(request.mode);
    if (!mode) return ValidationWarning{"未知的处理模式：" + request.mode};
    options.mode = *mode;
    const std::optional<OutputFormat> format = output_format_from_name(request.output_format);
    if (!format) return ValidationWarning{"不支持的输出格式：" + request.output_format};
    options.output_format = *format;
    const std::optional<EdgeMode> edges = edge_mode_from_label(request.refinements.edges);
    if (!edges) return ValidationWarning{"未知的边缘方式：" + request.refinements.edges};
    options.refinements = {*edges, request.refinements.clear_holes, request.refinements.uneven_background};
    return options;
}

}  // namespace vitrell::batch
