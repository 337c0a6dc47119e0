// vitrell-cli: the window's batch run for scripts. Same gathering, checks, per-file loop and
// texts as the window; the log goes to standard output, problems to standard error.

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "batch/gather.hpp"
#include "batch/job_list.hpp"
#include "batch/output_folder.hpp"
#include "batch/run_batch.hpp"
#include "batch/run_options.hpp"
#include "engine/process_options.hpp"
#include "engine/transparent_processor.hpp"
#include "engine/utf8_path.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace vitrell;

constexpr int EXIT_ALL_DONE = 0;
constexpr int EXIT_FAILED = 1;  // a file failed, nothing to process, or no output folder
constexpr int EXIT_USAGE = 2;

constexpr std::string_view HELP_TEXT =
    "用法：vitrell-cli [选项] 路径...\n"
    "\n"
    "把图片批量导出为透明背景的 PNG 或 TIFF。路径可以是图片文件，也可以是文件夹：文件夹会逐层\n"
    "查找 .bmp .jpg .jpeg .webp .png .tif .tiff 文件（不区分大小写）。每个结果以源文件的主名\n"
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
    "  --format 格式      输出格式：PNG（默认）或 TIFF。\n"
    "  --color #RRGGBB    color 模式要去除的底色，6 位十六进制；默认 #FFFFFF。\n"
    "  --output 目录      输出目录，不存在时会创建；默认是第一个图片所在文件夹下的“透明输出”。\n"
    "  -h, --help         显示本说明并退出。\n"
    "  --                 其后的参数都当作路径，即使以 - 开头。\n"
    "\n"
    "每个选项也可以写成 --选项=值。\n"
    "\n"
    "退出码：0 全部成功；1 有文件失败、没有找到可处理的图片或无法创建输出目录；2 用法错误。\n";

struct CliRequest {
    std::string mode{MODE_AUTO};
    std::string threshold = "20";
    std::string output_format = "PNG";
    std::string custom_color = "#FFFFFF";
    std::optional<std::string> output_dir;
    std::vector<std::string> paths;
};

struct HelpRequest {};

struct UsageError {
    std::string message;
};

using ParsedArguments = std::variant<CliRequest, HelpRequest, UsageError>;

struct ModeName {
    std::string_view short_name;
    std::string_view mode;
};

constexpr std::array<ModeName, 5> MODE_NAMES = {{
    {"auto", MODE_AUTO},
    {"keep", MODE_KEEP_ALPHA},
    {"white", MODE_REMOVE_WHITE},
    {"black", MODE_REMOVE_BLACK},
    {"color", MODE_REMOVE_COLOR},
}};

std::optional<std::string> mode_from_argument(std::string_view text) {
    for (const ModeName& name : MODE_NAMES) {
        if (text == name.short_name || text == name.mode) return std::string(name.mode);
    }
    return std::nullopt;
}

std::optional<std::string> format_from_argument(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (!output_extension(upper)) return std::nullopt;
    return upper;
}

constexpr std::array<std::string_view, 5> VALUE_OPTIONS = {"--mode", "--threshold", "--format",
                                                           "--color", "--output"};

bool is_value_option(std::string_view name) {
    return std::find(VALUE_OPTIONS.begin(), VALUE_OPTIONS.end(), name) != VALUE_OPTIONS.end();
}

// Stores one option's value; a usage error when the value is not one of the choices.
std::optional<UsageError> apply_option(std::string_view name, const std::string& value,
                                       CliRequest& request) {
    if (name == "--mode") {
        const std::optional<std::string> mode = mode_from_argument(value);
        if (!mode) {
            return UsageError{"未知的处理模式：" + value + "（可选 auto、keep、white、black、color）"};
        }
        request.mode = *mode;
    } else if (name == "--format") {
        const std::optional<std::string> format = format_from_argument(value);
        if (!format) return UsageError{"不支持的输出格式：" + value + "（可选 PNG、TIFF）"};
        request.output_format = *format;
    } else if (name == "--threshold") {
        request.threshold = value;
    } else if (name == "--color") {
        request.custom_color = value;
    } else {
        request.output_dir = value;
    }
    return std::nullopt;
}

ParsedArguments parse_arguments(std::span<const std::string> arguments) {
    CliRequest request;
    bool options_ended = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options_ended || argument.size() < 2 || argument.front() != '-') {
            request.paths.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "-h" || argument == "--help") {
            return HelpRequest{};
        } else {
            const size_t equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            if (!is_value_option(name)) return UsageError{"未知选项：" + name};
            std::string value;
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 >= arguments.size()) {
                return UsageError{"选项 " + name + " 缺少取值"};
            } else {
                value = arguments[++i];
            }
            if (std::optional<UsageError> error = apply_option(name, value, request)) return *error;
        }
    }
    if (request.paths.empty()) return UsageError{"请指定要处理的图片文件或文件夹。"};
    return request;
}

void print_line(std::string_view line) {
    std::cout << line << '\n' << std::flush;
}

int fail(int code, std::string_view message) {
    std::cerr << message << '\n';
    return code;
}

int run(const CliRequest& request) {
    const batch::GatheredFiles gathered = batch::gather_image_files(request.paths);
    for (const std::string& folder : gathered.skipped_output_folders) {
        print_line(batch::skipped_output_folder_line(folder));
    }
    const std::vector<std::string>& files = gathered.files;
    if (files.empty()) return fail(EXIT_FAILED, "未找到可处理的图片文件。");

    const std::string output_text = request.output_dir.value_or(batch::derived_output_dir(files));
    const auto checked = batch::validate_run_request({files.size(), output_text, request.mode,
                                                      request.threshold, request.output_format,
                                                      request.custom_color});
    if (const auto* warning = std::get_if<batch::ValidationWarning>(&checked)) {
        return fail(EXIT_USAGE, warning->message);
    }
    const ProcessOptions& options = std::get<ProcessOptions>(checked);

    const fs::path out_dir = path_from_utf8(batch::trim_white_space(output_text));
    try {
        batch::create_output_folder(out_dir);
    } catch (const std::runtime_error& error) {
        return fail(EXIT_FAILED, "无法创建输出目录：" + std::string(error.what()));
    }

    const TransparentProcessor processor;
    print_line("开始处理。");
    int failed = 0;
    batch::run_batch(processor, files, out_dir, options, [&](batch::BatchRecord record) {
        if (const auto* log = std::get_if<batch::LogRecord>(&record)) {
            print_line(log->text);
        } else if (const auto* done = std::get_if<batch::DoneRecord>(&record)) {
            print_line(batch::done_summary_line(*done));
            print_line(batch::done_followup_line(*done));
            failed = done->failed;
        }
    });
    return failed == 0 ? EXIT_ALL_DONE : EXIT_FAILED;
}

int cli_main(std::span<const std::string> arguments) {
    const ParsedArguments parsed = parse_arguments(arguments);
    if (std::holds_alternative<HelpRequest>(parsed)) {
        std::cout << HELP_TEXT << std::flush;
        return EXIT_ALL_DONE;
    }
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        return fail(EXIT_USAGE, usage->message + "\n使用 vitrell-cli --help 查看说明。");
    }
    try {
        return run(std::get<CliRequest>(parsed));
    } catch (const std::exception& error) {
        return fail(EXIT_FAILED, error.what());
    }
}

}  // namespace

#ifdef _WIN32
// Arguments arrive as UTF-16 and the console is switched to UTF-8, so paths and texts in any
// script survive on their way in and out.
int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(vitrell::path_to_utf8(argv[i]));
    return cli_main(arguments);
}
#else
int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return cli_main(arguments);
}
#endif
