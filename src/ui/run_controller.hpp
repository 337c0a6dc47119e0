#pragma once
// One run at a time on a worker thread of its own. The worker reports through the record channel,
// and each record wakes the window's thread, which drains the channel and hands each record on.
// A stop, asked for by the user or by closing the window, ends the run before its next file; the
// thread is always joined, at the latest when the controller goes.

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "batch/batch_records.hpp"
#include "batch/file_edits.hpp"
#include "batch/record_channel.hpp"
#include "batch/run_batch.hpp"
#include "batch/source_file.hpp"
#include "engine/options.hpp"
#include "ui/tcl/interpreter.hpp"
#include "ui/tcl/thread_wakeup.hpp"

namespace vitrell::ui {

class RunController {
public:
    using RecordHandler = std::function<void(const batch::BatchRecord& record)>;

    // `steps`: the work done per file, on the worker thread. `on_record`: called on the window's
    // thread for every record of a run, in the order put; the done record comes last.
    RunController(tcl::Interpreter& interp, batch::BatchSteps steps, RecordHandler on_record);
    // Asks a going run to stop and waits for its current file.
    ~RunController() = default;
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // From start until its done record has been handed on.
    [[nodiscard]] bool running() const { return running_; }

    // Runs `files` into `out_dir` with `options`, each file with its own settings in `edits` over
    // them, working on these copies only. Does nothing while a run is going.
    void start(std::vector<batch::SourceFile> files, std::filesystem::path out_dir, ProcessOptions options,
               batch::FileEditsMap edits = {});
    // Runs `files` again into their `outputs` of an earlier run (in the same order, below
    // `out_dir`), replacing them (run_batch_again). Does nothing while a run is going.
    void start_again(std::vector<batch::SourceFile> files, std::vector<std::filesystem::path> outputs,
                     std::filesystem::path out_dir, ProcessOptions options, batch::FileEditsMap edits = {});

    // Asks a going run to stop before its next file; its done record still arrives.
    void request_stop();

private:
    using Put = std::function<void(batch::BatchRecord)>;
    // Runs `run` with the steps on the worker thread, unless a run is going.
    void launch(std::function<void(const batch::BatchSteps& steps, const Put& put, std::stop_token stop)> run);
    // Hands on every record the channel holds.
    void hand_on();

    const batch::BatchSteps steps_;
    RecordHandler on_record_;
    tcl::ThreadWakeup records_arrived_;
    batch::RecordChannel queue_;  // wakes the window's thread through records_arrived_
    bool running_ = false;
    // Last: stopped and joined before anything it uses goes.
    std::jthread worker_;
};

}  // namespace vitrell::ui
