#pragma once
// The run panel: the status line, the progress bar, and the start and stop buttons. Starting checks the
// job list and the options, makes the output folder and hands the run to the controller; what the
// worker reports is shown here, in the log, and as marks on the list's failed files and on those
// whose result is marked for review.

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/batch_records.hpp"
#include "batch/run_batch.hpp"
#include "batch/run_status.hpp"
#include "ui/button_slot.hpp"
#include "ui/job_list_panel.hpp"
#include "ui/log_panel.hpp"
#include "ui/options_panel.hpp"
#include "ui/run_controller.hpp"
#include "ui/tcl/command.hpp"
#include "ui/tcl/interpreter.hpp"
#include "ui/tcl/variable.hpp"

namespace vitrell::ui {

class RunPanel {
public:
    // Fills `panel`. A run takes its files and output folder from `jobs` and its options from
    // `options`, and does `steps` for each file.
    RunPanel(tcl::Interpreter& interp, const std::string& panel, batch::BatchSteps steps,
             JobListPanel& jobs, const OptionsPanel& options, LogPanel& log);
    RunPanel(const RunPanel&) = delete;
    RunPanel& operator=(const RunPanel&) = delete;

    // Whether the window may close now: when a run is going, the user is asked, and a yes asks
    // the run to stop after its current file.
    [[nodiscard]] bool may_close();

    // The panel keeps a place after its buttons for one button of another part that acts on the
    // run's output (the desktop's folder opener); the keyboard reaches it right after "停止".
    [[nodiscard]] ButtonSlot extra_button_slot() const;

private:
    void start();
    // "重新处理": the selected rows, or else those marked for review, into their outputs of the
    // earlier runs, which are replaced.
    void run_again();
    // The marks of the list's rows as the runs so far left them.
    void show_marks();
    // The stop button: the file in progress finishes, no further file starts.
    void stop();
    void show(const batch::BatchRecord& record);
    void show_line(const batch::LogRecord& line);
    // Writes the own settings a run used into its output folder, so that adding the same files
    // again, or the command line, takes them up.
    void keep_run_edits();
    // Start looks disabled and stop enabled exactly while a run is going; "重新处理" is enabled
    // when no run is going and an earlier one wrote outputs.
    void show_running(bool running);

    tcl::Interpreter& interp_;
    std::string panel_;
    JobListPanel& jobs_;
    const OptionsPanel& options_;
    LogPanel& log_;
    tcl::Variable status_var_;
    tcl::Variable progress_var_;
    std::string start_button_;
    std::string stop_button_;
    // Of the current run, or the last one.
    bool stop_pressed_ = false;
    std::optional<batch::TimeLeftEstimate> time_left_;
    batch::CurrentFileRecord current_file_;  // the file the status line names
    std::string run_again_button_;
    // Since the last run that started with "开始处理", with the runs again after it: the files
    // that failed, those whose result is marked for review, and the output each file was written
    // to, with the folder they went into.
    std::vector<std::filesystem::path> failed_files_;
    std::vector<std::filesystem::path> review_files_;
    std::unordered_map<std::filesystem::path::string_type, std::filesystem::path> outputs_;
    std::filesystem::path outputs_dir_;
    // The files' own settings the current or last run was given, kept beside its outputs.
    batch::FileEditsMap run_edits_;
    tcl::CommandSet commands_;
    // Last: its worker is joined before the rest of the panel goes.
    RunController controller_;
};

}  // namespace vitrell::ui
