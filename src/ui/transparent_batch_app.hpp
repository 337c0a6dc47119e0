#pragma once
// The controller of the one window: it owns every piece of window state, builds the six panels,
// keeps the job list, checks and starts runs and shows what the worker reports.
// Everything here runs on the thread that owns the interpreter; the worker reaches the window
// only through task_queue.

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/task_queue.hpp"
#include "engine/process_options.hpp"
#include "engine/transparent_processor.hpp"
#include "settings/app_config.hpp"
#include "settings/window_geometry.hpp"
#include "ui/preview_launcher.hpp"
#include "ui/root_window.hpp"
#include "ui/tcl/command.hpp"
#include "ui/tcl/timer.hpp"
#include "ui/tcl/variable.hpp"

namespace vitrell::ui {

// What the window takes from outside. The defaults are the production ones; tests replace them
// so that they never search for ImageMagick.
struct AppEnvironment {
    std::function<std::shared_ptr<const TransparentProcessor>()> make_processor = [] {
        return std::make_shared<const TransparentProcessor>();
    };
    // The settings file, worked out anew at every load and save.
    std::function<std::filesystem::path()> settings_path = &AppConfig::config_path;
    // The usable screen area the size rules work with; the system's own answer when absent.
    std::optional<WindowSize> usable_screen_area;
};

// The most recent worker thread. It is detached; `finished` tells whether its body has returned.
struct WorkerHandle {
    std::thread::id id;
    std::shared_ptr<const std::atomic<bool>> finished;
};

inline constexpr std::string_view READY_LOG_LINE = "软件已就绪。";
inline constexpr std::string_view READY_STATUS = "就绪";
inline constexpr std::string_view MAGICK_FOUND_TEXT = "特殊 TIFF 兼容：已检测到 ImageMagick";
inline constexpr std::string_view MAGICK_MISSING_TEXT =
    "特殊 TIFF 兼容：未检测到 ImageMagick（普通图片不影响）";
inline constexpr std::string_view NO_DND_LOG_LINE =
    "未检测到 tkdnd：拖入功能不可用，但按钮导入可正常使用。";

class TransparentBatchApp {
public:
    TransparentBatchApp(RootWindow& root, AppEnvironment environment = {});
    TransparentBatchApp(const TransparentBatchApp&) = delete;
    TransparentBatchApp& operator=(const TransparentBatchApp&) = delete;

    // --- Log and status texts ---
    void log(std::string_view message);
    std::string _magick_status_text() const;

    // --- Job list ---
    void add_files();
    void add_folder();
    void remove_selected();
    void clear_files();
    void choose_output_dir();
    void _add_paths(std::span<const std::string> paths, bool replace);
    void _refresh_file_list();
    void _auto_update_output_dir();
    // The user changed the text of the output-folder field.
    void _on_output_dir_edited();

    // --- Runs ---
    Rgb _parse_hex_color(std::string_view text) const;
    std::optional<ProcessOptions> _validate_before_run();
    void start_processing();
    void _poll_queue();
    // True while the most recent worker thread has not returned (whether or not the window has
    // handled its "done" record yet).
    bool worker_active() const;

    // --- Settings and window geometry ---
    // On a screen whose usable area is below the minimum size and a frame: lowers the minimum and
    // the size to fit, the file list and the log giving up lines first.
    void _fit_window_to_usable_area();
    void _ensure_window_height_for_controls();
    void on_close();

    // --- Option controls ---
    void _post_combobox(const std::string& cb);
    void _refresh_custom_color_state();
    void _update_color_preview();
    void pick_color();

    // --- Drops and the output folder in the file manager ---
    std::vector<std::string> _parse_drop_paths(std::string_view data) const;
    // Drop handlers: take the drop data and return the answer to the drop layer, "break".
    std::string _on_drop_to_file_area(std::string_view data);
    std::string _on_drop_to_output_area(std::string_view data);
    void open_output_dir();

    // --- State, read by the program's entry and by tests ---
    const std::vector<std::string>& file_paths() const { return file_paths_; }
    bool user_set_output() const { return user_set_output_; }
    bool running() const { return running_; }
    const AppConfig& config() const { return config_; }
    const TransparentProcessor& processor() const { return *processor_; }

    tcl::Variable& mode_var() { return *mode_var_; }
    tcl::Variable& threshold_var() { return *threshold_var_; }
    tcl::Variable& output_format_var() { return *output_format_var_; }
    tcl::Variable& output_dir_var() { return *output_dir_var_; }
    tcl::Variable& custom_color_var() { return *custom_color_var_; }
    tcl::Variable& status_var() { return *status_var_; }
    tcl::Variable& progress_var() { return *progress_var_; }
    tcl::Variable& magick_var() { return *magick_var_; }

    // Widget paths kept for later operations.
    const std::string& file_listbox() const { return file_listbox_; }
    const std::string& mode_cb() const { return mode_cb_; }
    const std::string& format_cb() const { return format_cb_; }
    const std::string& color_entry() const { return color_entry_; }
    const std::string& color_preview() const { return color_preview_; }
    const std::string& progressbar() const { return progressbar_; }
    const std::string& log_text() const { return log_text_; }

private:
    // --- Window construction ---
    void _create_variables();
    void _build_ui();
    void _build_toolbar(const std::string& parent);
    void _build_file_area(const std::string& parent);
    void _build_output_area(const std::string& parent);
    void _build_options_area(const std::string& parent);
    void _build_run_area(const std::string& parent);
    void _build_log_area(const std::string& parent);
    // The preview button and the list's double click (preview_wiring.cpp).
    void _wire_preview();
    // A labelled panel in the outer frame's column 0.
    std::string _add_panel(const std::string& parent, std::string_view name, std::string_view title,
                           int row, std::string_view sticky, int pady_below);
    // Registers a Tcl command for a widget and returns its name; the command lives as long as the
    // controller.
    std::string _command(std::string_view stem, std::function<void()> action);
    std::string _command(std::string_view stem, tcl::CommandCallback callback);

    // --- Option controls ---
    void _install_combobox_clickopen(const std::string& cb);
    void _on_click(const std::string& widget);

    // --- Drops ---
    using DropHandler = std::string (TransparentBatchApp::*)(std::string_view data);
    // Makes `widget` take file drops when tkdnd is loaded; a failure leaves it without drops.
    void _register_drop_target(const std::string& widget, DropHandler handler);
    void _bind_root_dnd();

    // --- Settings and window geometry ---
    void _load_settings();
    void _apply_saved_geometry();
    void _track_valid_threshold();
    void _register_close_handler();
    WindowSize _usable_screen_area();

    // --- Dialogs and message boxes ---
    void _show_warning(std::string_view message);

    // --- Runs ---
    static void _run_worker(std::shared_ptr<const TransparentProcessor> processor,
                            std::shared_ptr<batch::TaskQueue> queue,
                            std::vector<std::string> files, std::filesystem::path out_dir,
                            ProcessOptions options, std::shared_ptr<std::atomic<bool>> finished);
    void _handle_record(const batch::BatchRecord& record);

    RootWindow& root_;
    tcl::Interpreter& interp_;
    std::shared_ptr<const TransparentProcessor> processor_;
    AppEnvironment environment_;
    AppConfig config_;
    // What on_close stores when the threshold field does not hold a number.
    long long last_valid_threshold_ = 0;

    std::vector<std::string> file_paths_;  // UTF-8 texts in the system's own form, as listed
    bool user_set_output_ = false;
    std::shared_ptr<batch::TaskQueue> task_queue_;
    std::optional<WorkerHandle> worker_thread_;
    bool running_ = false;

    std::vector<tcl::Command> commands_;
    std::optional<tcl::Variable> mode_var_;
    std::optional<tcl::Variable> threshold_var_;
    std::optional<tcl::Variable> output_format_var_;
    std::optional<tcl::Variable> output_dir_var_;
    std::optional<tcl::Variable> custom_color_var_;
    std::optional<tcl::Variable> status_var_;
    std::optional<tcl::Variable> progress_var_;
    std::optional<tcl::Variable> magick_var_;
    std::optional<tcl::WriteTrace> threshold_trace_;
    // Declared after the variable it watches, so it is removed first.
    std::optional<tcl::WriteTrace> color_preview_trace_;
    // The list posts waiting for the next idle moment, one per combobox.
    std::map<std::string, tcl::IdleCallback> pending_posts_;

    std::string file_listbox_;
    std::string mode_cb_;
    std::string format_cb_;
    std::string color_entry_;
    std::string color_preview_;
    std::string progressbar_;
    std::string log_text_;

    tcl::Timer poll_timer_;
    std::optional<PreviewLauncher> preview_;  // last: its window goes before what it links to
};

}  // namespace vitrell::ui
