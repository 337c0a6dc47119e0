// vitrell-cli: the window's batch run for scripts. Same gathering, checks, per-file loop and
// texts as the window; the log goes to standard output, problems to standard error.

#include "app/cli_main.hpp"

#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/cli_arguments.hpp"
#include "batch/gather.hpp"
#include "batch/job_list.hpp"
#include "batch/output_folder.hpp"
#include "batch/run_batch.hpp"
#include "batch/run_options.hpp"
#include "engine/process_options.hpp"
#include "engine/transparent_processor.hpp"
#include "engine/utf8_path.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vitrell;
using namespace vitrell::cli;

constexpr int EXIT_ALL_DONE = 0;
// A file failed, a path could not be used, nothing to process, or no output folder.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Standard output carries the log; standard error what went wrong. Quiet keeps errors and the
// final tally only.
class Console {
public:
    explicit Console(bool quiet) : quiet_(quiet) {}
    void log(std::string_view line) const {
        if (!quiet_) tally(line);
    }
    static void tally(std::string_view line) { std::cout << line << '\n' << std::flush; }
    static void error(std::string_view line) { std::cerr << line << '\n' << std::flush; }

private:
    bool quiet_;
};

int fail(int code, std::string_view message) {
    Console::error(message);
    return code;
}

// Why a path given on the command line yields nothing to process.
std::string_view unusable_reason(batch::InputKind kind) {
    switch (kind) {
        case batch::InputKind::missing: return "文件或文件夹不存在";
        case batch::InputKind::unsupported_file:
            return "不是支持的图片文件（.bmp .jpg .jpeg .webp .png .tif .tiff）";
        case batch::InputKind::other: return "既不是文件也不是文件夹";
        case batch::InputKind::folder:
        case batch::InputKind::image_file: break;  // usable: never reported
    }
    return {};
}

// Names every path that cannot be used, on standard error.
void report_unusable_paths(std::span<const batch::UnusableInput> inputs) {
    for (const batch::UnusableInput& input : inputs) {
        Console::error("无法使用 " + input.text + "：" + std::string(unusable_reason(input.kind)));
    }
}

int run(const CliRequest& request) {
    const Console console(request.quiet);
    const batch::GatheredFiles gathered = batch::gather_image_files(request.paths);
    report_unusable_paths(gathered.unusable_inputs);
    const bool unusable_paths = !gathered.unusable_inputs.empty();
    for (const std::string& folder : gathered.skipped_output_folders) {
        console.log(batch::skipped_output_folder_line(folder));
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
    console.log("开始处理。");
    int failed = 0;
    batch::run_batch(processor, files, out_dir, options, [&](batch::BatchRecord record) {
        if (const auto* log = std::get_if<batch::LogRecord>(&record)) {
            if (log->kind == batch::LogKind::failed) {
                Console::error(log->text);
            } else {
                console.log(log->text);
            }
        } else if (const auto* done = std::get_if<batch::DoneRecord>(&record)) {
            Console::tally(batch::done_summary_line(*done));
            Console::tally(batch::done_followup_line(*done));
            failed = done->failed;
        }
    });
    return failed == 0 && !unusable_paths ? EXIT_ALL_DONE : EXIT_FAILED;
}

}  // namespace

namespace vitrell::cli {

int cli_main(std::span<const std::string> arguments) {
    const ParsedArguments parsed = parse_arguments(arguments);
    if (std::holds_alternative<HelpRequest>(parsed)) {
        std::cout << HELP_TEXT << std::flush;
        return EXIT_ALL_DONE;
    }
    if (std::holds_alternative<VersionRequest>(parsed)) {
        Console::tally("vitrell-cli " VITRELL_VERSION);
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

}  // namespace vitrell::cli
