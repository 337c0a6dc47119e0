#include "batch/option_texts.hpp"

namespace vitrell::batch {

namespace {

struct FormatName {
    OutputFormat format;
    std::string_view name;
};

constexpr std::array<FormatName, 2> FORMAT_NAMES = {{
    {OutputFormat::png, "PNG"},
    {OutputFormat::tiff, "TIFF"},
}};

}  // namespace

std::vector<std::string_view> mode_labels() {
    std::vector<std::string_view> labels;
    for (const ModeLabel& entry : MODE_LABELS) labels.push_back(entry.label);
    return labels;
}

std::string_view mode_label(Mode mode) {
    for (const ModeLabel& entry : MODE_LABELS) {
        if (entry.mode == mode) return entry.label;
    }
    return {};
}

std::optional<Mode> mode_from_label(std::string_view label) {
    for (const ModeLabel& entry : MODE_LABELS) {
        if (entry.label == label) return entry.mode;
    }
    return std::nullopt;
}

std::vector<std::string_view> output_format_names() {
    std::vector<std::string_view> names;
    for (const OutputFormat format : ALL_OUTPUT_FORMATS) names.push_back(output_format_name(format));
    return names;
}

std::string_view output_format_name(OutputFormat format) {
    for (const FormatName& entry : FORMAT_NAMES) {
        if (entry.format == format) return entry.name;
    }
    return {};
}

std::optional<OutputFormat> output_format_from_name(std::string_view name) {
    for (const FormatName& entry : FORMAT_NAMES) {
        if (entry.name == name) return entry.format;
    }
    return std::nullopt;
}

std::string hex_color_text(Rgb color) {
    constexpr std::string_view DIGITS = "0123456789ABCDEF";
    std::string text = "#";
    for (const uint8_t channel : {color.r, color.g, color.b}) {
        text.push_back(DIGITS[channel >> 4]);
        text.push_back(DIGITS[channel & 0x0F]);
    }
    return text;
}

}  // namespace vitrell::batch
