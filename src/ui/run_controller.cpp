/*
 * Runs one batch at a time on a worker thread and hands its records back on the window's thread.
 * Both start methods pack their copies of the input into a callable for launch, which starts the
 * thread. Each record goes through queue_, whose signaller makes records_arrived_ call hand_on,
 * and hand_on drains the queue into on_record_. running_ is changed only outside the worker, so it
 * needs no lock.
 */
#include "ui/run_controller.hpp"

#include <optional>
#include <utility>
#include <variant>

namespace vitrell::ui {

RunController::RunController(tcl::Interpreter& interp, batch::BatchSteps steps, RecordHandler on_record)
    : steps_(std::move(steps)),
      on_record_(std::move(on_record)),
      records_arrived_(interp, [this] { hand_on(); }),
      queue_(records_arrived_.signaller()) {}

void RunController::start(std::vector<batch::SourceFile> files, std::filesystem::path out_dir,
                          ProcessOptions options, batch::FileEditsMap edits) {
    launch([files = std::move(files), out_dir = std::move(out_dir),
            settings = batch::RunSettings(std::move(options), std::move(edits))](
               const batch::BatchSteps& steps, const Put& put, std::stop_token stop) {
        batch::run_batch(steps, files, out_dir, settings, put, std::move(stop));
    });
}

void RunController::start_again(std::vector<batch::SourceFile> files, std::vector<std::filesystem::path> outputs,
                                std::filesystem::path out_dir, ProcessOptions options,
                                batch::FileEditsMap edits) {
    launch([files = std::move(files), outputs = std::move(outputs), out_dir = std::move(out_dir),
            settings = batch::RunSettings(std::move(options), std::move(edits))](
               const batch::BatchSteps& steps, const Put& put, std::stop_token stop) {
        batch::run_batch_again(steps, files, outputs, out_dir, settings, put, std::move(stop));
    });
}

// While a run is going the callable is dropped along with the files and settings it holds, and the
// caller gets no sign of it, so callers check running() first.
void RunController::launch(std::function<void(const batch::BatchSteps&, const Put&, std::stop_token)> run) {
    if (running_) return;
    running_ = true;
    worker_ = std::jthread([this, run = std::move(run)](std::stop_token stop) {
        run(steps_, [this](batch::BatchRecord record) { queue_.put(std::move(record)); }, std::move(stop));
    });
}

void RunController::request_stop() { worker_.request_stop(); }

void RunController::hand_on() {
    while (std::optional<batch::BatchRecord> record = queue_.try_take()) {
        if (std::holds_alternative<batch::DoneRecord>(*record)) {
            // The done record is the worker's last act: the join returns at once.
            worker_.join();
            // Cleared before the handler sees the done record, so a handler may start the next run
            // from inside that call: the old thread is joined and launch no longer refuses.
            running_ = false;
            on_record_(*record);
            return;
        }
        on_record_(*record);
    }
}

}  // namespace vitrell::ui
