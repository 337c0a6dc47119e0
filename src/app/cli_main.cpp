// vitrell-cli: the window's batch run for scripts. Same gathering, checks, per-file loop and
// texts as the window; the log goes to standard output, problems to standard error.

#include "app/cli_main.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/cli_arguments.hpp"
#include "batch/edits_file.hpp"
#include "batch/file_list.hpp"
#include "batch/gather.hpp"
#include "batch/job_list.hpp"
#include "batch/option_texts.hpp"
#include "batch/run_batch.hpp"
#include "batch/run_options.hpp"
#include "batch/run_output_folder.hpp"
#include "batch/run_settings_line.hpp"
#include "engine/codecs/format_table.hpp"
#include "engine/options.hpp"
#include "engine/processor.hpp"
#include "platform/stop_scope.hpp"
#include "platform/system/console_interrupt.hpp"
#include "platform/system/file_names.hpp"
#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"
#include "text/white_space.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vitrell;
using namespace vitrell::cli;

constexpr int EXIT_ALL_DONE = 0;
// A file failed, a path could not be used, nothing to process, no output folder, or Ctrl+C
// stopped the run.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Standard output carries the log; standard error what went wrong. Quiet keeps errors, warnings
// (a source cut short), the notes of results marked for review and the final tally only.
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

// Why a path given on the command line, or met in a folder, yields nothing to process.
std::string unusable_reason(const batch::UnusableInput& input) {
    switch (input.kind) {
        case batch::InputKind::missing: return "文件或文件夹不存在";
        case batch::InputKind::unsupported_file: return "不是支持的图片文件（" + image_suffixes_text() + "）";
        case batch::InputKind::other: return "既不是文件也不是文件夹";
        case batch::InputKind::unreadable_folder:
        case batch::InputKind::broken_link: return batch::walk_problem_reason(input);
        case batch::InputKind::folder:
        case batch::InputKind::image_file: break;  // usable: never reported
    }
    return {};
}

// Names every path that cannot be used, on standard error.
void report_unusable_paths(std::span<const batch::UnusableInput> inputs) {
    for (const batch::UnusableInput& input : inputs) {
        Console::error("无法使用 " + path_to_utf8(input.path) + "：" + unusable_reason(input));
    }
}

using ListedPaths = std::variant<std::vector<std::string>, batch::FileListError>;

batch::FileListError unreadable_list(const std::string& name, std::error_code reason) {
    return {"无法读取文件列表 " + name + "：" + system_reason(reason)};
}

ListedPaths paths_read_from(std::istream& in, const std::string& name) {
    errno = 0;
    ListedPaths listed = batch::paths_in_list_stream(in, name, platform::longest_path_bytes());
    if (in.bad()) return unreadable_list(name, {errno != 0 ? errno : EIO, std::generic_category()});
    return listed;
}

// A list file's paths, or why it cannot be read or used; "-" reads standard input.
ListedPaths read_path_list(const std::string& name) {
    if (name == "-") return paths_read_from(std::cin, name);
    std::error_code status_error;
    if (fs::is_directory(path_from_utf8(name), status_error)) {
        return unreadable_list(name, std::make_error_code(std::errc::is_a_directory));
    }
    errno = 0;
    std::ifstream in(path_from_utf8(name), std::ios::binary);
    if (!in) return unreadable_list(name, {errno != 0 ? errno : EIO, std::generic_category()});
    return paths_read_from(in, name);
}

// The paths of the command line followed by those of each list, in order; nothing after a message
// when a list cannot be used.
std::optional<std::vector<fs::path>> all_paths(const CliRequest& request) {
    std::vector<fs::path> paths;
    for (const std::string& text : request.paths) paths.push_back(path_from_utf8(text));
    for (const std::string& list : request.path_lists) {
        const ListedPaths listed = read_path_list(list);
        if (const auto* error = std::get_if<batch::FileListError>(&listed)) {
            Console::error(error->message);
            return std::nullopt;
        }
        for (const std::string& text : std::get<std::vector<std::string>>(listed)) paths.push_back(path_from_utf8(text));
    }
    return paths;
}

// The unusable inputs this run reports: all of them, or with a shard those dealt to it by the
// same rule as the files, so that each is reported, and fails a shard, once. They are dealt in the
// order of their texts as given, which every run sees alike.
std::vector<batch::UnusableInput> unusable_of_run(std::vector<batch::UnusableInput> inputs,
                                                  const std::optional<batch::Shard>& shard) {
    if (!shard) return inputs;
    std::vector<std::pair<std::string, batch::UnusableInput>> keyed;
    keyed.reserve(inputs.size());
    for (batch::UnusableInput& input : inputs) keyed.emplace_back(path_to_utf8(input.path), std::move(input));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<batch::UnusableInput> dealt;
    for (size_t position = 0; position < keyed.size(); ++position) {
        if (batch::shard_holds(*shard, position)) dealt.push_back(std::move(keyed[position].second));
    }
    return dealt;
}

int run(const CliRequest& request) {
    const Console console(request.quiet);
    // Read first: a file that cannot be used ends the run before anything is looked at or written.
    batch::FileEditsMap edits;
    if (request.edits_file) {
        auto read = batch::read_edits_file(path_from_utf8(text::trim_white_space(*request.edits_file)));
        if (const auto* error = std::get_if<batch::EditsFileError>(&read)) return fail(EXIT_USAGE, error->message);
        edits = std::get<batch::FileEditsMap>(std::move(read));
    }
    const std::optional<std::vector<fs::path>> paths = all_paths(request);
    if (!paths) return EXIT_FAILED;
    // From here on Ctrl+C stops the run: a walk over a huge tree ends where it is, and the files in
    // progress end without writing anything. (Not before: a list read from a terminal must stay
    // interruptible.)
    const std::stop_token stop = platform::stop_on_console_interrupt();
    const StopScope stop_scope(stop);
    const fs::path chosen_output =
        request.output_dir ? path_from_utf8(text::trim_white_space(*request.output_dir)) : fs::path();
    batch::GatheredFiles gathered = batch::gather_image_files(*paths, chosen_output);
    const std::vector<batch::UnusableInput> unusable = unusable_of_run(std::move(gathered.unusable_inputs), request.shard);
    report_unusable_paths(unusable);
    const bool unusable_paths = !unusable.empty();
    for (const fs::path& folder : gathered.skipped_output_folders) {
        console.log(batch::skipped_output_folder_line(folder));
    }
    if (gathered.skipped_own_outputs > 0) {
        console.log(batch::skipped_own_outputs_line(gathered.skipped_own_outputs));
    }
    // Shards deal from one order, whatever order each run was given its inputs in.
    const std::vector<batch::SourceFile> files = request.shard ? batch::sharing_order(gathered.files) : gathered.files;
    if (files.empty()) return fail(EXIT_FAILED, "未找到可处理的图片文件。");

    const std::string output_text = request.output_dir.value_or(path_to_utf8(batch::derived_output_dir(files)));
    // The same reading and checks as the window's, so both programs refuse the same values with the
    // same words.
    const batch::OptionFields fields{
        .mode = request.mode,
        .tolerance = request.tolerance,
        .output_format = request.output_format,
        .custom_color = request.custom_color,
        .refinements = {.choice = batch::refine_choice_of(request.refinements),
                        .edges = request.refinements.edges,
                        .clear_holes = request.refinements.clear_holes,
                        .uneven_background = request.refinements.uneven_background},
        .output = request.output,
    };
    const auto checked = batch::validate_run_request({files.size(), output_text, batch::read_options(fields)});
    if (const auto* warning = std::get_if<batch::ValidationWarning>(&checked)) {
        return fail(EXIT_USAGE, warning->message);
    }
    const ProcessOptions& options = std::get<ProcessOptions>(checked);
    // The window greys its quality field out for such a format; here the user is told.
    if (request.quality_given && !takes_quality(options.output_format)) {
        Console::error("注意：" + std::string(batch::output_format_name(options.output_format)) +
                       " 不使用质量，已忽略 --quality。");
    }

    const fs::path out_dir = path_from_utf8(text::trim_white_space(output_text));
    if (const std::optional<batch::OutputFolderFailure> failure = batch::make_run_output_folder(out_dir)) {
        return fail(EXIT_FAILED, failure->message);
    }

    const Processor processor;
    console.log("开始处理。");
    console.log(batch::run_settings_line(options, out_dir));
    int failed = 0;
    bool stopped = false;
    const auto put = [&](batch::BatchRecord record) {
        if (const auto* log = std::get_if<batch::LogRecord>(&record)) {
            if (log->kind == batch::LogKind::failed) {
                Console::error(log->text);
            } else if (log->warning || log->needs_review) {
                Console::tally(log->text);
            } else {
                console.log(log->text);
            }
        } else if (const auto* done = std::get_if<batch::DoneRecord>(&record)) {
            stopped = done->handled() < done->total;
            if (stopped) Console::tally(batch::stopped_line(*done));
            Console::tally(batch::done_summary_line(*done));
            Console::tally(batch::done_followup_line(*done));
            failed = done->failed;
        }
    };
    const batch::RunSettings settings(options, std::move(edits));
    if (request.shard) {
        batch::run_batch_shard(batch::engine_steps(processor), files, *request.shard, out_dir, settings, put,
                               stop);
    } else {
        batch::run_batch(processor, files, out_dir, settings, put, stop);
    }
    return failed == 0 && !stopped && !unusable_paths ? EXIT_ALL_DONE : EXIT_FAILED;
}

}  // namespace

namespace vitrell::cli {

int cli_main(std::span<const std::string> arguments) {
    const ParsedArguments parsed = parse_arguments(arguments);
    if (std::holds_alternative<HelpRequest>(parsed)) {
        std::cout << help_text() << std::flush;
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
    } catch (const OperationStopped&) {
        return fail(EXIT_FAILED, "已停止：尚未开始处理任何文件。");
    } catch (const std::bad_alloc&) {
        return fail(EXIT_FAILED, "内存不足，无法继续处理。");
    } catch (const std::exception& error) {
        return fail(EXIT_FAILED, error.what());
    }
}

}  // namespace vitrell::cli
