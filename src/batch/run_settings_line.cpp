/*
 * Builds one line of text from a run's options, starting with the mode and ending with the output
 * folder. Optional choices are added when they are set or differ from their default, so a plain
 * run gives a short line.
 */
#include "batch/run_settings_line.hpp"

#include "batch/option_texts.hpp"
#include "batch/output_texts.hpp"
#include "engine/codecs/format_table.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell::batch {

std::string run_settings_line(const ProcessOptions& options, const std::filesystem::path& out_dir) {
    std::string line = "本次设置：" + std::string(mode_label(options.mode));
    // Puts the separator before its part, which is why the mode is written directly and the rest
    // goes through here.
    const auto add = [&line](std::string_view part) { line.append("，").append(part); };
    add("阈值 " + std::to_string(options.tolerance.level()));
    if (options.mode == Mode::remove_custom_color) add("底色 " + hex_color_text(options.custom_color));
    add("输出 " + std::string(output_format_name(options.output_format)));
    if (options.quality) add("质量 " + std::to_string(*options.quality));
    // Only a lossless encoding has an effort to choose.
    if (options.compression != DEFAULT_COMPRESSION && takes_compression(options.output_format) && !options.quality) {
        add("压缩 " + std::string(compression_label(options.compression)));
    }
    // Hard edges are left unsaid.
    if (options.refinements.edges != EdgeMode::hard) add(edge_mode_label(options.refinements.edges));
    if (options.refinements.clear_holes) add("清除封闭区域");
    if (options.refinements.uneven_background) add("背景不均匀");
    const OutputLayout& layout = options.layout;
    if (layout.background) add("背景 " + hex_color_text(*layout.background));
    if (layout.trim) add("裁边 " + margin_text(*layout.trim));
    // Enlarging is stated as part of the canvas, so the flag alone, without a canvas, adds
    // nothing.
    if (layout.canvas) add("画布 " + canvas_size_text(*layout.canvas) + (layout.enlarge_to_canvas ? "（放大）" : ""));
    if (options.keep_folders) add("保持文件夹结构");
    // Works on a copy, as make_preferred changes the path in place; on Windows it turns '/' into
    // '\'.
    add("输出目录 " + path_to_utf8(std::filesystem::path(out_dir).make_preferred()));
    return line;
}

}  // namespace vitrell::batch
