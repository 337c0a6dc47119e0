/*
 * Builds the row with the status, the progress bar and the buttons, and turns a press into a
 * checked run on the controller. Starting and running again both validate first, then reset the
 * run's state, then launch. From there the controller calls show for each record, which updates
 * the row and the log and collects outputs, failures and files to review. The done record
 * re-enables the buttons, marks the job list and saves the per-file settings. What was collected
 * stays afterwards, because running again picks its files and output paths from it.
 */
#include "ui/run_panel.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include "batch/edits_file.hpp"
#include "batch/run_options.hpp"
#include "batch/run_output_folder.hpp"
#include "batch/run_settings_line.hpp"
#include "engine/codecs/format_table.hpp"
#include "platform/utf8_path.hpp"
#include "text/white_space.hpp"
#include "ui/dialogs.hpp"
#include "ui/tk_grid.hpp"

namespace vitrell::ui {

namespace {

constexpr std::string_view READY_STATUS = "就绪";
// The status, the progress bar, start and stop fill the first columns; the next is kept for
// another part's button, then comes "重新处理".
constexpr int EXTRA_BUTTON_COLUMN = 4;
constexpr int RUN_AGAIN_COLUMN = 5;

// Joins one lambda per record type into a single visitor. std::visit needs a match for every
// alternative, so a new record type without a handler in show fails to compile.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

RunPanel::RunPanel(tcl::Interpreter& interp, const std::string& panel, batch::BatchSteps steps,
                   JobListPanel& jobs, const OptionsPanel& options, LogPanel& log)
    : interp_(interp),
      panel_(panel),
      jobs_(jobs),
      options_(options),
      log_(log),
      status_var_(interp, "status_var", READY_STATUS),
      progress_var_(interp, "progress_var", 0.0),
      commands_(interp),
      controller_(interp, std::move(steps), [this](const batch::BatchRecord& record) { show(record); }) {
    // Column 1 holds the progress bar, so the bar takes up the spare width when the window grows.
    set_column_weight(interp_, panel, 1, 1);

    const std::string status = child_path(panel, "status");
    interp_.call({"ttk::label", status, "-textvariable", status_var_.name()});
    grid(interp_, status, {0, 0, 1, "w", 8, 8});

    const std::string progress = child_path(panel, "progress");
    interp_.call({"ttk::progressbar", progress, "-variable", progress_var_.name(), "-maximum", 100});
    grid(interp_, progress, {0, 1, 1, "ew", 8, 8});

    start_button_ = child_path(panel, "start");
    interp_.call({"ttk::button", start_button_, "-text", "开始处理", "-command",
                  commands_.add("start_processing", [this] { start(); })});
    grid(interp_, start_button_, {0, 2, 1, "", 8, 8});

    stop_button_ = child_path(panel, "stop");
    interp_.call({"ttk::button", stop_button_, "-text", "停止", "-state", "disabled", "-command",
                  commands_.add("stop_processing", [this] { stop(); })});
    grid(interp_, stop_button_, {0, 3, 1, "", {0, 8}, 8});

    run_again_button_ = child_path(panel, "run_again");
    interp_.call({"ttk::button", run_again_button_, "-text", "重新处理", "-state", "disabled", "-command",
                  commands_.add("run_again", [this] { run_again(); })});
    grid(interp_, run_again_button_, {0, RUN_AGAIN_COLUMN, 1, "", {0, 8}, 8});
}

ButtonSlot RunPanel::extra_button_slot() const {
    return ButtonSlot(interp_, panel_, {0, EXTRA_BUTTON_COLUMN, 1, "", {0, 8}, 8}, stop_button_);
}

// When a run ends, outputs_ must already be filled for the run-again button to come alive. It is,
// since the log records that fill it arrive before the done record.
void RunPanel::show_running(bool running) {
    interp_.call({start_button_, "configure", "-state", running ? "disabled" : "normal"});
    // Running again needs outputs of an earlier run.
    interp_.call({run_again_button_, "configure", "-state", running || outputs_.empty() ? "disabled" : "normal"});
    interp_.call({stop_button_, "configure", "-state", running ? "normal" : "disabled"});
}

// The run is still going after this returns. stop_pressed_ makes a second press do nothing and
// keeps later records from overwriting the stopping message in the status line.
void RunPanel::stop() {
    if (!controller_.running() || stop_pressed_) return;
    stop_pressed_ = true;
    controller_.request_stop();
    interp_.call({stop_button_, "configure", "-state", "disabled"});
    status_var_.set("正在停止...");
    log_.log("已请求停止：正在处理的文件不再写出。");
}

// While a run is going the button does nothing at all: no box, no log line.
void RunPanel::start() {
    if (controller_.running()) return;
    // Validation comes before the folder is made, so a refused request leaves no new folder on
    // disk.
    const batch::RunRequest request{jobs_.files().size(), jobs_.output_folder(), options_.options()};
    auto checked = batch::validate_run_request(request);
    if (const auto* warning = std::get_if<batch::ValidationWarning>(&checked)) {
        show_warning(interp_, warning->message);
        return;
    }

    const std::filesystem::path out_dir = path_from_utf8(text::trim_white_space(request.output_dir));
    if (const std::optional<batch::OutputFolderFailure> failure = batch::make_run_output_folder(out_dir)) {
        // The run does not start; the user may fix the field and press the button again.
        show_warning(interp_, failure->message);
        return;
    }
    // State changes only from here on: each refusal above returns with the earlier run's outputs
    // and marks untouched, so that run can still be run again.
    status_var_.set("处理中...");
    progress_var_.set(0.0);
    ProcessOptions options = std::get<ProcessOptions>(std::move(checked));
    log_.log("开始处理。");
    log_.log(batch::run_settings_line(options, out_dir));
    stop_pressed_ = false;
    // Must be set before the controller starts, because show dereferences time_left_ for the
    // records of a going run.
    time_left_.emplace(batch::TimeLeftEstimate::Clock::now(), batch::sizes_on_disk(jobs_.files()));
    failed_files_.clear();
    review_files_.clear();
    // A fresh start forgets all earlier outputs, so running again reaches only files written since
    // the last press of start.
    outputs_.clear();
    outputs_dir_ = out_dir;
    show_marks();
    // The run and keep_run_edits share this copy. Settings changed in the list while the run is
    // going affect neither the run nor what is saved for it.
    run_edits_ = jobs_.own_settings();
    controller_.start(jobs_.files(), out_dir, std::move(options), run_edits_);
    show_running(true);
}

// Takes the selected files or, with nothing selected, the listed files marked for review. Failed
// files are not picked up by themselves; they have to be selected.
void RunPanel::run_again() {
    if (controller_.running()) return;
    std::vector<batch::SourceFile> chosen = jobs_.selected_files();
    if (chosen.empty()) {
        // Walking the job list rather than review_files_ keeps the list's order and leaves out
        // files removed from the list since the run.
        for (const batch::SourceFile& file : jobs_.files()) {
            if (std::ranges::find(review_files_, file.path) != review_files_.end()) chosen.push_back(file);
        }
    }
    if (chosen.empty()) {
        show_warning(interp_, "请先在列表中选中要重新处理的文件；不选时重新处理标为需检查的文件。");
        return;
    }
    // The two vectors grow together, so outputs[i] belongs to files[i], as start_again requires.
    // With three files chosen and one lacking an output, both end up with two entries and the log
    // reports one skipped.
    std::vector<batch::SourceFile> files;
    std::vector<std::filesystem::path> outputs;
    for (const batch::SourceFile& file : chosen) {
        if (const auto output = outputs_.find(file.path.native()); output != outputs_.end()) {
            files.push_back(file);
            outputs.push_back(output->second);
        }
    }
    if (files.empty()) {
        show_warning(interp_, "所选文件还没有处理结果，请先点“开始处理”。");
        return;
    }
    // The folder is that of the earlier run, not what the output field says now, since the outputs
    // being replaced lie there.
    const batch::RunRequest request{files.size(), path_to_utf8(outputs_dir_), options_.options()};
    auto checked = batch::validate_run_request(request);
    if (const auto* warning = std::get_if<batch::ValidationWarning>(&checked)) {
        show_warning(interp_, warning->message);
        return;
    }
    ProcessOptions options = std::get<ProcessOptions>(std::move(checked));
    // The earlier output is replaced whole: under its name, a file of another format would lie.
    const std::string_view extension = output_extension(options.output_format);
    // One mismatch refuses the whole run: if one earlier output ends in .png and the chosen
    // format's extension differs, no file is run again. The comparison is exact, including the dot
    // and the letter case.
    if (std::ranges::any_of(outputs, [&](const std::filesystem::path& output) {
            return path_to_utf8(output.extension()) != extension;
        })) {
        show_warning(interp_, "重新处理会替换上次的输出文件，请选用与上次相同的输出格式，或点“开始处理”。");
        return;
    }

    status_var_.set("处理中...");
    progress_var_.set(0.0);
    log_.log("重新处理 " + std::to_string(files.size()) + " 个文件，替换上次的输出。");
    if (files.size() < chosen.size()) {
        log_.log("有 " + std::to_string(chosen.size() - files.size()) + " 个所选文件还没有处理结果，已跳过。");
    }
    log_.log(batch::run_settings_line(options, outputs_dir_));
    stop_pressed_ = false;
    time_left_.emplace(batch::TimeLeftEstimate::Clock::now(), batch::sizes_on_disk(files));
    // The files run again lose their marks until their new outcome is known.
    for (const batch::SourceFile& file : files) {
        // Only the marks go. The entry in outputs_ stays, so a file that fails this time can still
        // be run again into the same path.
        std::erase(failed_files_, file.path);
        std::erase(review_files_, file.path);
    }
    show_marks();
    run_edits_ = jobs_.own_settings();
    controller_.start_again(std::move(files), std::move(outputs), outputs_dir_, std::move(options), run_edits_);
    show_running(true);
}

// Called when a run begins and when it is done, so failures and review notes collected in between
// appear in the list only at the end.
void RunPanel::show_marks() { jobs_.mark_outcomes(failed_files_, review_files_); }

void RunPanel::show_line(const batch::LogRecord& line) {
    switch (line.kind) {
        case batch::LogKind::done:
            log_.log(line.text, LineLook::plain, line.written);
            // Keyed by the source path in its native form, the same key run_again looks up. A
            // later run of the same file replaces the entry.
            outputs_[line.source.native()] = line.written;
            return;
        case batch::LogKind::note:
            log_.log(line.text, LineLook::note);
            if (line.needs_review) review_files_.push_back(line.source);
            return;
        case batch::LogKind::run: log_.log(line.text); return;
        case batch::LogKind::failed:
            log_.log(line.text, LineLook::failed);
            failed_files_.push_back(line.source);
            return;
    }
}

// Saves the settings the run used beside its outputs. With no per-file settings it returns early
// and leaves a file from an earlier run as it is.
void RunPanel::keep_run_edits() {
    if (run_edits_.empty()) return;
    const std::filesystem::path file = outputs_dir_ / batch::EDITS_FILE_NAME;
    // A run with fewer files into the same folder keeps what an earlier one kept for the others.
    batch::FileEditsMap kept = run_edits_;
    if (const auto earlier = batch::read_edits_file(file); const auto* entries = std::get_if<batch::FileEditsMap>(&earlier)) {
        const std::vector<batch::SourceFile>& listed = jobs_.files();
        // Earlier entries are taken over only for files not in the list now. If the old file has a
        // and b, and the list holds a and c with settings only for c, the result has b and c: a is
        // listed without settings of its own, so its old entry goes.
        for (const auto& [source, edits] : *entries) {
            const bool is_listed = std::ranges::any_of(listed, [&](const batch::SourceFile& f) { return f.path == source; });
            if (!is_listed) kept.emplace(source, edits);
        }
    }
    try {
        batch::write_edits_file(file, kept);
        log_.log("单独设置已保存到：" + path_to_utf8(file), LineLook::plain, file);
    } catch (const std::runtime_error& error) {
        // A failed write is only logged; the images of the run are already written and stay.
        log_.log(error.what(), LineLook::failed);
    }
}

// Returning true lets the window close. The stop is only requested here; waiting for the worker is
// left to the controller's destruction.
bool RunPanel::may_close() {
    if (!controller_.running()) return true;
    if (!ask_yes_no(interp_, "正在处理图片。要停止处理并退出吗？\n正在处理的文件不会写出，已完成的输出会保留。")) {
        return false;
    }
    controller_.request_stop();
    return true;
}

void RunPanel::show(const batch::BatchRecord& record) {
    std::visit(Overloaded{
                   [this](const batch::CurrentFileRecord& current) {
                       // Remembered even while stopping, because the stage records carry just an
                       // index and need this record for their status text.
                       current_file_ = current;
                       if (stop_pressed_) return;  // the status line says the run is stopping
                       status_var_.set(batch::running_status_text(current, time_left_->left()));
                   },
                   [this](const batch::FileStageRecord& stage) {
                       // A stage that belongs to another file than the current one is dropped, so
                       // it cannot move the bar or the status.
                       if (stop_pressed_ || stage.index != current_file_.index) return;
                       status_var_.set(batch::running_status_text(current_file_, time_left_->left(), stage.stage));
                       progress_var_.set(stage.percent);
                   },
                   [this](const batch::LogRecord& line) { show_line(line); },
                   [this](const batch::ProgressRecord& progress) {
                       time_left_->file_finished(batch::TimeLeftEstimate::Clock::now());
                       progress_var_.set(progress.percent);
                   },
                   [this](const batch::DoneRecord& done) {
                       show_running(false);
                       show_marks();
                       // Pressing stop during the last file can still end in a full run. With 10
                       // files, 4 handled counts as stopped and the bar stays; 10 handled counts
                       // as finished and the bar goes to 100.
                       const bool stopped = stop_pressed_ && done.handled() < done.total;
                       // A stopped run's bar keeps showing the share of files handled.
                       if (!stopped) progress_var_.set(100.0);
                       status_var_.set(batch::done_status_text(done));
                       if (stopped) log_.log(batch::stopped_line(done));
                       log_.log(batch::done_summary_line(done));
                       log_.log(batch::done_followup_line(done));
                       // Comes last so that the line about the saved settings follows the run's
                       // summary in the log.
                       keep_run_edits();
                   },
               },
               record);
}

}  // namespace vitrell::ui
