/*
 * Reads the command line into a CliRequest, a request for help or the version, or a usage error,
 * and writes the help text. parse_arguments walks the arguments once, left to right: plain flags
 * set their field at once, while an option with a value is brought to its long name, checked
 * against VALUE_OPTIONS and handed to apply_option. Fixed words become typed values here; the
 * tolerance, colours, margin and canvas stay as text for a later reading. The first bad option
 * ends the walk, and rules between options wait until it is over, so they hold in whatever order
 * the options came.
 */
#include "app/cli_arguments.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "batch/output_texts.hpp"
#include "engine/codecs/format_table.hpp"
#include "text/ascii_case.hpp"

namespace vitrell::cli {

// The help text names the defaults; the output format's is marked where the formats are listed.
static_assert(DEFAULT_MODE == Mode::automatic && DEFAULT_TOLERANCE == Tolerance{20} &&
              DEFAULT_CUSTOM_COLOR == Rgb{255, 255, 255} &&
              MatteRefinements{} == MatteRefinements{EdgeMode::hard, false, false});

namespace {

// `words` with `separator` between each two.
std::string joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        // The separator goes in front of each word but the first, so an empty list gives an empty
        // text and a single word comes back bare.
        if (i > 0) text += separator;
        text += words[i];
    }
    return text;
}

// The output formats' names in the order of the window's list, `default_mark` after the default's.
std::vector<std::string> output_format_words(std::string_view default_mark = {}) {
    std::vector<std::string> words;
    for (const OutputFormat format : output_formats()) {
        words.push_back(std::string(batch::output_format_name(format)));
        // The mark is added to the word just pushed. Without an argument it is empty and the names
        // stay plain, as the error message for --format needs them.
        if (format == DEFAULT_OUTPUT_FORMAT) words.back() += default_mark;
    }
    return words;
}

// "PNG 或 TIFF", "PNG（默认）或 TIFF", "JPEG、PNG 或 TIFF": a space parts Latin letters from Chinese
// text, full-width punctuation needs none.
std::string one_of(std::vector<std::string> words) {
    // Handles none or one word first, since back() and pop_back() below need a word to work on.
    if (words.size() < 2) return joined(words, "");
    std::string last = std::move(words.back());
    words.pop_back();
    std::string text = joined(words, "、");
    // A byte below 0x80 is ASCII. The cast matters where char is signed: the bytes of Chinese text
    // would be negative there and pass the test too. "PNG" ends in an ASCII letter and gets the
    // space, while "PNG（默认）" ends in a byte of the full-width bracket and gets none.
    if (!text.empty() && static_cast<unsigned char>(text.back()) < 0x80) text += ' ';
    return text + "或 " + last;
}

}  // namespace

std::string image_suffixes_text() {
    std::vector<std::string> suffixes;
    // One format can have several suffixes; they are laid out flat in the table's order, so a new
    // row shows up in the help and in the messages without a change here.
    for (const ImageFormatRow& row : image_format_rows()) {
        suffixes.insert(suffixes.end(), row.extensions.begin(), row.extensions.end());
    }
    return joined(suffixes, " ");
}

std::string help_text() {
    // Only the format names and suffixes are filled in when this runs. The rest is written by
    // hand, so a new or changed option has to be described here as well as handled in
    // parse_arguments.
    return "用法：vitrell-cli [选项] 路径...\n"
           "\n"
           "把图片批量导出为透明背景的 " + one_of(output_format_words()) + "。路径可以是图片文件，也可以是文件夹：文件夹会逐层\n"
           "查找 " + image_suffixes_text() + " 文件（不区分大小写）。每个结果以源文件的主名\n"
           "写入输出目录：以前运行留下的同名文件会被替换；名称已被本次的源文件或本次写出的结果占用时，\n"
           "依次改用“主名 (2)”“主名 (3)”……，源文件从不被覆盖。\n"
           "\n"
           "选项：\n"
           "  --mode 模式        处理模式，默认 auto：\n"
           "                       auto   自动（优先保留原透明）\n"
           "                       keep   仅保留原透明\n"
           "                       white  去白底\n"
           "                       black  去黑底\n"
           "                       color  去指定颜色底（底色由 --color 指定）\n"
           "                     也可以直接写括号里的中文名称。\n"
           "  --threshold N      颜色容差，整数（小数向零取整），超出 0 到 255 时取最近的边界；默认 20。\n"
           "  --format 格式      输出格式：" + one_of(output_format_words("（默认）")) + "。\n"
           "  --color #RRGGBB    color 模式要去除的底色，6 位十六进制；默认 #FFFFFF。\n"
           "  --edges 边缘       hard 硬边（默认）或 soft 柔和（去色边）：沿边缘留下半透明的过渡，\n"
           "                     并去掉边缘像素里背景的颜色。\n"
           "  --holes            同时清除封闭区域内的背景（被主体围住的背景，例如字母 o 的内部）。\n"
           "  --uneven           背景不均匀（扫描件、渐变、阴影）：每个像素与它附近的背景颜色比较。\n"
           "                     --edges、--holes、--uneven 对除 keep 以外的每个模式都起作用。\n"
           "  --refine 优化      off 关闭（默认）或 auto 自动：逐张判断柔和边缘和背景不均匀是否有益并采用，\n"
           "                     不会自动清除封闭区域。不能与 --edges、--holes、--uneven 同用（它们即“自定义”）。\n"
           "  --background 背景  结果铺在这个颜色上（#RRGGBB，按半透明边缘的透明度混合），或 transparent\n"
           "                     保持透明（默认）。JPEG 没有透明，未指定颜色时铺白色。\n"
           "  --trim 边距        裁到可见内容，四周留出边距：像素数，或带 % 的百分比（相对内容的长边），\n"
           "                     例如 --trim 10 或 --trim 5%。\n"
           "  --canvas 宽x高     把结果等比缩小放进这个尺寸的画布，可见内容居中，例如 --canvas 800x800；\n"
           "                     比画布小的结果不放大，除非同时给出 --enlarge。\n"
           "  --enlarge          与 --canvas 一起使用：小的结果也放大到填满画布。\n"
           "  --quality N        WebP 和 JPEG 的质量，1 到 100；auto（或 自动，即不指定）时 WebP 无损，\n"
           "                     JPEG 为 90。PNG 和 TIFF 不使用质量：给出时提示并忽略。\n"
           "  --compression 方式 PNG 和无损 WebP 的压缩：smallest 文件最小（默认），或 fast 速度优先：\n"
           "                     快数倍，文件稍大。TIFF 和 JPEG 不受影响。\n"
           "  --keep-folders     保持文件夹结构：从文件夹中找到的图片，结果写到输出目录中对应的子文件夹\n"
           "                     （例如文件夹 照片 中的 a/b/x.jpg 写成 输出目录/a/b/x.png，子文件夹按需创建）；\n"
           "                     直接指定的图片写在输出目录本身。同名时的“主名 (2)”在每个子文件夹内各自编号。\n"
           "  --edits 文件       按编辑文件给其中列出的图片使用各自的设置和点选的保留、去除区域，优先于命令行\n"
           "                     的选项；文件中未参与本次运行的图片忽略。窗口在用过单图设置的运行结束时把它\n"
           "                     写入输出目录（vitrell-edits.json）。文件损坏或不是编辑文件时退出码为 2，\n"
           "                     不写出任何结果。\n"
           "  -o, --output 目录  输出目录，不存在时会创建；默认是第一个图片所在文件夹下的“透明输出”。\n"
           "                     查找文件夹时不会进入其中名为“透明输出”的子文件夹（以前的结果）。\n"
           "  -q, --quiet        只输出错误、警告、需检查的结果和最后的统计。\n"
           "  --files-from 文件  另从文件读取路径，每行一个；文件写 - 时读标准输入。UTF-8 编码（可带 BOM），\n"
           "                     行尾为 LF 或 CRLF 均可，空行忽略，其余每行原样当作一个路径（相对路径按当前\n"
           "                     目录解释），与命令行中的路径一样处理。可多次使用。\n"
           "  --shard K/N        只处理第 K 片（共 N 片，K 从 0 数起，即 0 到 N-1）：找到的图片按路径排序后\n"
           "                     轮流分给各片，所以给 N 次运行同样的输入、各取一片，互不重复，合起来正好是\n"
           "                     全部。结果名称按全部图片确定，各片写入同一输出目录也不会互相替换；重跑\n"
           "                     某一片会以同样的名称替换它上次的结果。无法使用的路径也按同样规则只由\n"
           "                     一片报告。未指定 -o 时输出目录取排序后第一个图片旁的“透明输出”。\n"
           "  -h, --help         显示本说明并退出。\n"
           "  --version          显示版本号并退出。\n"
           "  --                 其后的参数都当作路径，即使以 - 开头。\n"
           "\n"
           "每个选项也可以写成 --选项=值。\n"
           "\n"
           "处理日志写到标准输出；无法使用的路径（不存在、不是支持的图片）和处理失败的文件写到标准错误，\n"
           "其余路径照常处理。日志以图片在所给文件夹中的相对路径（直接指定的图片以文件名）称呼它。\n"
           "\n"
           "退出码：0 全部成功；1 有文件失败、有无法使用的路径、没有找到可处理的图片或无法创建输出目录；\n"
           "2 用法错误或编辑文件无法使用。\n"
           "无法读取 --files-from 的文件列表时退出码为 1。使用 --shard 时退出码只看本片：本片没有分到文件\n"
           "时为 0，调度程序可以只重跑退出码不为 0 的分片。\n"
           "按 Ctrl+C 会停止处理：正在处理的文件不会写出，退出码为 1；再按一次立即结束。\n";
}

namespace {

// The command line's own words for the modes; the window's labels are accepted too.
std::optional<Mode> mode_from_argument(std::string_view text) {
    // The short words are tried first, and a window label is looked up only when none matches.
    if (const std::optional<Mode> mode = batch::mode_from_word(text)) return mode;
    return batch::mode_from_label(text);
}

// Format names in any case.
std::optional<OutputFormat> format_from_argument(std::string_view text) {
    for (const OutputFormat format : output_formats()) {
        if (text::equal_ignoring_ascii_case(text, batch::output_format_name(format))) return format;
    }
    return std::nullopt;
}

// Long names only, so a short name has to pass through long_name before the lookup. Each entry
// also needs its own branch in apply_option: a name without one would end in the last branch and
// be stored as the output folder.
constexpr std::array<std::string_view, 15> VALUE_OPTIONS = {
    "--mode",    "--threshold",   "--format", "--color",      "--edges", "--refine", "--background",
    "--trim",    "--canvas",      "--quality", "--compression", "--output", "--files-from", "--shard",
    "--edits"};

// The word --background takes for no colour.
constexpr std::string_view TRANSPARENT_WORD = "transparent";

// The long name of an option given by its short one; other names stay as they are.
[[nodiscard]] std::string long_name(const std::string& name) {
    // Only the exact short name is matched. "-o=out" works because the caller cuts the name off at
    // the equals sign first; "-oout" stays as it is and is refused as unknown.
    if (name == "-o") return "--output";
    if (name == "-q") return "--quiet";
    return name;
}

bool is_value_option(std::string_view name) {
    return std::find(VALUE_OPTIONS.begin(), VALUE_OPTIONS.end(), name) != VALUE_OPTIONS.end();
}

// Stores one option's value; a usage error when the value is not one of the choices.
std::optional<UsageError> apply_option(std::string_view name, const std::string& value,
                                       CliRequest& request) {
    // Each branch returns its error before storing anything. A repeated option replaces the
    // earlier value, except --files-from, which adds to a list.
    if (name == "--mode") {
        const std::optional<Mode> mode = mode_from_argument(value);
        if (!mode) {
            return UsageError{"未知的处理模式：" + value + "（可选 auto、keep、white、black、color）"};
        }
        request.mode = *mode;
    } else if (name == "--format") {
        const std::optional<OutputFormat> format = format_from_argument(value);
        if (!format) {
            return UsageError{"不支持的输出格式：" + value + "（可选 " + joined(output_format_words(), "、") + "）"};
        }
        request.output_format = *format;
    } else if (name == "--edges") {
        const std::optional<EdgeMode> edges = batch::edge_mode_from_word(value);
        if (!edges) return UsageError{"未知的边缘方式：" + value + "（可选 hard、soft）"};
        request.refinements.edges = *edges;
    } else if (name == "--refine") {
        const std::optional<batch::RefineChoice> choice = batch::refine_choice_from_word(value);
        // The custom choice is refused as a word here, because on the command line it is expressed
        // by giving --edges, --holes or --uneven.
        if (!choice || choice == batch::RefineChoice::custom) return UsageError{"未知的优化方式：" + value + "（可选 off、auto）"};
        request.refine = *choice;
    } else if (name == "--compression") {
        const std::optional<Compression> compression = batch::compression_from_word(value);
        if (!compression) return UsageError{"未知的压缩方式：" + value + "（可选 smallest、fast）"};
        request.output.compression = *compression;
    } else if (name == "--threshold") {
        request.tolerance = value;
    } else if (name == "--color") {
        request.custom_color = value;
    } else if (name == "--background") {
        const bool transparent = text::equal_ignoring_ascii_case(value, TRANSPARENT_WORD);
        // Any text other than the transparent word counts as a colour and is kept unread, so a
        // mistyped word is not noticed at this point.
        request.output.background = transparent ? batch::BackgroundChoice::transparent : batch::BackgroundChoice::color;
        if (!transparent) request.output.background_color = value;
    } else if (name == "--trim") {
        request.output.trim = true;
        request.output.trim_margin = value;
    } else if (name == "--canvas") {
        request.output.canvas = true;
        request.output.canvas_size = value;
    } else if (name == "--quality") {
        // Checked whatever the format, as a typo is one either way.
        try {
            (void)batch::parse_quality(value);
        } catch (const std::runtime_error& error) {
            return UsageError{error.what()};
        }
        // The text is kept, not the parsed number. quality_given records that the option appeared
        // at all, so the run can say it was ignored for a format that takes no quality.
        request.output.quality = value;
        request.quality_given = true;
    } else if (name == "--files-from") {
        request.path_lists.push_back(value);
    } else if (name == "--shard") {
        const std::variant<batch::Shard, batch::ShardError> shard = batch::parse_shard(value);
        if (const auto* error = std::get_if<batch::ShardError>(&shard)) return UsageError{error->message};
        request.shard = std::get<batch::Shard>(shard);
    } else if (name == "--edits") {
        request.edits_file = value;
    } else {
        // Only --output is left here, which holds because the caller lets through nothing but
        // names in VALUE_OPTIONS.
        request.output_dir = value;
    }
    return std::nullopt;
}

}  // namespace

ParsedArguments parse_arguments(std::span<const std::string> arguments) {
    CliRequest request;
    bool options_ended = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The length test comes before front(), which an empty argument does not allow. It also
        // makes a lone "-" a path.
        if (options_ended || argument.size() < 2 || argument.front() != '-') {
            request.paths.push_back(argument);
        } else if (argument == "--") {
            // The marker itself is dropped; a second "--" after it is taken as a path.
            options_ended = true;
        } else if (argument == "-h" || argument == "--help") {
            // Returns at once, so what follows is not looked at: "--help --bogus" shows the help,
            // while "--bogus --help" is a usage error.
            return HelpRequest{};
        } else if (argument == "--version") {
            return VersionRequest{};
        } else if (long_name(argument) == "--quiet") {
            // Flags are compared as whole arguments, so "--quiet=1" matches none of them and is
            // refused below as an unknown option.
            request.quiet = true;
        } else if (argument == "--holes") {
            request.refinements.clear_holes = true;
        } else if (argument == "--uneven") {
            request.refinements.uneven_background = true;
        } else if (argument == "--enlarge") {
            request.output.enlarge_to_canvas = true;
        } else if (argument == "--keep-folders") {
            request.output.keep_folders = true;
        } else {
            // Only the first equals sign splits: "--output=a=b" gives the value "a=b". With no
            // equals sign, substr takes the whole argument as the name.
            const size_t equals = argument.find('=');
            const std::string given = argument.substr(0, equals);
            const std::string name = long_name(given);
            if (!is_value_option(name)) return UsageError{"未知选项：" + given};
            std::string value;
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 >= arguments.size()) {
                return UsageError{"选项 " + given + " 缺少取值"};
            } else {
                // The next argument is consumed whatever it looks like, so "--threshold -5" passes
                // on "-5", and "--output --quiet" names a folder instead of silencing the log.
                value = arguments[++i];
            }
            if (std::optional<UsageError> error = apply_option(name, value, request)) return *error;
        }
    }
    // A list file is enough without any path, though it is not opened here and may turn out to
    // name nothing.
    if (request.paths.empty() && request.path_lists.empty()) return UsageError{"请指定要处理的图片文件或文件夹。"};
    if (request.refine) {
        // refine is set for "off" too, so "--refine off --holes" is refused as well. The test has
        // to run before the next line changes refinements, so that it sees only what the separate
        // options set.
        if (request.refinements.any()) return UsageError{"--refine 不能与 --edges、--holes、--uneven 同时使用"};
        if (request.refine == batch::RefineChoice::automatic) request.refinements.automatic = true;
    }
    return request;
}

}  // namespace vitrell::cli
