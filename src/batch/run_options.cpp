/*
 * Turns the typed and chosen option fields into ProcessOptions, or into the warning to show
 * instead. Both readers go through read_fields, which copies a starting set of options and lets
 * the fields overwrite their own parts, so a field that fails loses just its own change.
 * read_options starts from the defaults and returns the warning if one was noted, while
 * read_options_keeping starts from earlier options and drops the warning. validate_run_request
 * takes such a finished reading and puts two checks of its own in front of it.
 */
#include "batch/run_options.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "batch/output_texts.hpp"
#include "engine/codecs/format_table.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "text/whole_number.hpp"

namespace vitrell::batch {

namespace {

// The fields read one by one over `options`: a field that makes no option leaves its value there,
// and the warning of the first such field is kept.
struct FieldsRead {
    ProcessOptions options;
    std::optional<ValidationWarning> refusal;

    void refuse(std::string message) {
        // Later refusals are dropped, so the order of the calls in read_fields decides which
        // warning the user gets.
        if (!refusal) refusal = ValidationWarning{std::move(message)};
    }

    // Runs a parser that throws std::runtime_error with its reason, which the refusal takes after
    // `refusal_prefix`.
    template <class Parse>
    void attempt(Parse parse, std::string_view refusal_prefix) {
        try {
            // The lambdas assign after their parser has returned, so a throw leaves the option as
            // it was. Exceptions of other types pass through to the caller.
            parse();
        } catch (const std::runtime_error& error) {
            refuse(std::string(refusal_prefix) + error.what());
        }
    }

    template <class Value>
    void take(const ListChoice<Value>& choice, Value& option, std::string_view refusal_prefix) {
        // The other alternative is a text that stands for no choice; it is quoted in the refusal.
        if (const Value* value = std::get_if<Value>(&choice)) {
            option = *value;
        } else {
            refuse(std::string(refusal_prefix) + std::get<std::string>(choice));
        }
    }
};

void read_output_fields(const OutputFields& fields, FieldsRead& read) {
    OutputLayout& layout = read.options.layout;
    // Starts from what the layout already holds, so an unknown choice falls back to the present
    // kind of background and not to a fixed one.
    BackgroundChoice background = layout.background ? BackgroundChoice::color : BackgroundChoice::transparent;
    read.take(fields.background, background, "未知的背景：");
    if (background == BackgroundChoice::transparent) {
        layout.background.reset();
    } else {
        // On a half-typed colour the layout keeps its earlier background, which is still none if
        // the user has just switched from transparent.
        read.attempt([&] { layout.background = parse_hex_color(fields.background_color); }, "背景颜色格式不正确：");
    }
    if (!fields.trim) {
        layout.trim.reset();
    } else {
        read.attempt([&] { layout.trim = parse_margin(fields.trim_margin); }, "");
    }
    if (!fields.canvas) {
        layout.canvas.reset();
    } else {
        read.attempt([&] { layout.canvas = parse_canvas_size(fields.canvas_size); }, "");
    }
    layout.enlarge_to_canvas = fields.enlarge_to_canvas;
    read.options.keep_folders = fields.keep_folders;
    // Needs the output format to have been read already. If that field was refused, the starting
    // format decides here.
    if (!takes_quality(read.options.output_format)) {
        read.options.quality.reset();
    } else {
        read.attempt([&] { read.options.quality = parse_quality(fields.quality); }, "");
    }
    read.take(fields.compression, read.options.compression, "未知的压缩方式：");
}

void read_refinement_fields(const RefinementFields& fields, FieldsRead& read) {
    RefineChoice choice = refine_choice_of(read.options.refinements);
    read.take(fields.choice, choice, "未知的优化方式：");
    MatteRefinements& refinements = read.options.refinements;
    // Off and automatic replace the whole struct, so edges and check boxes from a custom choice do
    // not carry over. Custom writes member by member, since an unknown edge mode must leave the
    // present one, and clears `automatic` itself because the starting options may have it set.
    switch (choice) {
        case RefineChoice::off: refinements = {}; break;
        case RefineChoice::automatic: refinements = {.automatic = true}; break;
        case RefineChoice::custom:
            read.take(fields.edges, refinements.edges, "未知的边缘方式：");
            refinements.clear_holes = fields.clear_holes;
            refinements.uneven_background = fields.uneven_background;
            refinements.automatic = false;
            break;
    }
}

// In the order a run checks the fields.
FieldsRead read_fields(const OptionFields& fields, const ProcessOptions& start) {
    FieldsRead read{start, std::nullopt};
    read.attempt([&] { read.options.custom_color = parse_hex_color(fields.custom_color); }, "指定底色格式不正确：");
    if (const std::optional<long long> tolerance = text::read_whole_number(fields.tolerance)) {
        read.options.tolerance = Tolerance::clamped(*tolerance);
    } else {
        read.refuse("阈值必须是整数。");
    }
    read.take(fields.mode, read.options.mode, "未知的处理模式：");
    read.take(fields.output_format, read.options.output_format, "不支持的输出格式：");
    read_refinement_fields(fields.refinements, read);
    read_output_fields(fields.output, read);
    return read;
}

}  // namespace

Rgb parse_hex_color(std::string_view text) {
    // White space goes before the '#' signs, so a blank between a '#' and the digits stays and is
    // counted: "# FFFFFF" leaves seven characters and is refused.
    std::string_view digits = text::trim_white_space(text);
    while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    // Counting code points, not bytes, lets six characters of another script reach the digit check
    // and be quoted there. It also turns away an empty text, for which all_of would be true.
    if (text::code_point_count(digits) != 6) {
        throw std::runtime_error("颜色格式应为 6 位十六进制，例如 #FFFFFF");
    }
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return text::digit_value(c) >= 0; })) {
        throw std::runtime_error("“" + std::string(digits) + "” 不是有效的十六进制颜色值");
    }
    const auto channel = [&](size_t i) {
        // Two digits make one byte: the pairs of #FF8000 give 15 * 16 + 15 = 255, 8 * 16 + 0 = 128
        // and 0.
        return static_cast<uint8_t>(text::digit_value(digits[i]) * 16 + text::digit_value(digits[i + 1]));
    };
    return {channel(0), channel(2), channel(4)};
}

std::variant<ProcessOptions, ValidationWarning> read_options(const OptionFields& fields) {
    FieldsRead read = read_fields(fields, {});
    if (read.refusal) return std::move(*read.refusal);
    return read.options;
}

ProcessOptions read_options_keeping(const OptionFields& fields, const ProcessOptions& previous) {
    return read_fields(fields, previous).options;
}

std::variant<ProcessOptions, ValidationWarning> validate_run_request(const RunRequest& request) {
    if (request.file_count == 0) return ValidationWarning{"请先添加要处理的图片。"};
    if (text::trim_white_space(request.output_dir).empty()) return ValidationWarning{"请先确认输出目录。"};
    // May itself hold the warning from reading the fields, which is passed on unchanged.
    return request.options;
}

}  // namespace vitrell::batch
