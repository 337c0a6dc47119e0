// Starting a run, the worker thread and the window's side of the channel it reports through.

#include <chrono>
#include <system_error>
#include <variant>

#include "batch/batch_records.hpp"
#include "batch/run_batch.hpp"
#include "batch/run_options.hpp"
#include "text/white_space.hpp"
#include "engine/utf8_path.hpp"
#include "ui/dialogs.hpp"
#include "engine/output_folder.hpp"
#include "ui/transparent_batch_app.hpp"

namespace vitrell::ui {

namespace {

constexpr std::chrono::milliseconds POLL_INTERVAL{100};

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

Rgb TransparentBatchApp::_parse_hex_color(std::string_view text) const {
    return batch::parse_hex_color(text);
}

std::optional<ProcessOptions> TransparentBatchApp::_validate_before_run() {
    if (running_) return std::nullopt;
    const batch::RunRequest request{
        .file_count = file_paths_.size(),
        .output_dir = output_dir_var_->get(),
        .mode = mode_var_->get(),
        .threshold_text = threshold_var_->get(),
        .output_format = output_format_var_->get(),
        .custom_color = custom_color_var_->get(),
    };
    auto checked = batch::validate_run_request(request);
    if (const auto* warning = std::get_if<batch::ValidationWarning>(&checked)) {
        _show_warning(warning->message);
        return std::nullopt;
    }
    return std::get<ProcessOptions>(std::move(checked));
}

void TransparentBatchApp::start_processing() {
    const std::optional<ProcessOptions> options = _validate_before_run();
    if (!options) return;

    const std::filesystem::path out_dir = path_from_utf8(text::trim_white_space(output_dir_var_->get()));
    try {
        create_output_folder(out_dir);
    } catch (const std::runtime_error& error) {
        // The run does not start; the user may fix the field and press the button again.
        _show_warning("无法创建输出目录：" + std::string(error.what()));
        return;
    }

    std::vector<std::string> files = file_paths_;

    running_ = true;
    status_var_->set("处理中...");
    progress_var_->set(0.0);
    log("开始处理。");

    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread worker(&TransparentBatchApp::_run_worker, processor_, task_queue_, std::move(files),
                       out_dir, *options, finished);
    worker_thread_ = WorkerHandle{worker.get_id(), finished};
    // Nothing waits for the worker: closing the window ends the program even during a run.
    worker.detach();
}

// Runs on the worker thread: it owns its copies and shares only the engine (read-only) and the
// channel, both kept alive by their shared pointers even if the window is gone.
void TransparentBatchApp::_run_worker(std::shared_ptr<const Processor> processor,
                                      std::shared_ptr<batch::RecordChannel> queue,
                                      std::vector<std::string> files,
                                      std::filesystem::path out_dir, ProcessOptions options,
                                      std::shared_ptr<std::atomic<bool>> finished) {
    batch::run_batch(*processor, files, out_dir, options,
                     [&queue](batch::BatchRecord record) { queue->put(std::move(record)); });
    finished->store(true, std::memory_order_release);
}

bool TransparentBatchApp::worker_active() const {
    return worker_thread_ && !worker_thread_->finished->load(std::memory_order_acquire);
}

void TransparentBatchApp::_poll_queue() {
    while (std::optional<batch::BatchRecord> record = task_queue_->try_take()) {
        _handle_record(*record);
    }
    poll_timer_ = tcl::Timer(interp_, POLL_INTERVAL, [this] { _poll_queue(); });
}

void TransparentBatchApp::_handle_record(const batch::BatchRecord& record) {
    std::visit(Overloaded{
                   [this](const batch::LogRecord& line) { log(line.text); },
                   [this](const batch::ProgressRecord& progress) { progress_var_->set(progress.percent); },
                   [this](const batch::DoneRecord& done) {
                       running_ = false;
                       progress_var_->set(100.0);
                       status_var_->set(batch::done_status_text(done));
                       log(batch::done_summary_line(done));
                       log(batch::done_followup_line(done));
                   },
               },
               record);
}

void TransparentBatchApp::_show_warning(std::string_view message) { show_warning(interp_, message); }

}  // namespace vitrell::ui
