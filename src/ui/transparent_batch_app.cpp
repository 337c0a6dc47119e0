#include "ui/transparent_batch_app.hpp"

#include "settings/window_geometry.hpp"
#include "ui/app_title.hpp"

namespace vitrell::ui {

// The order matters: the engine exists before the ImageMagick text is computed, the settings
// before the variables take their values, the variables before the widgets bound to them, and
// the log panel before anything writes to it.
TransparentBatchApp::TransparentBatchApp(RootWindow& root, AppEnvironment environment)
    : root_(root), interp_(*root.interp), environment_(std::move(environment)) {
    interp_.call({"wm", "title", root_.path, APP_TITLE});

    processor_ = environment_.make_processor();

    _load_settings();

    interp_.call({"wm", "minsize", root_.path, WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT});
    _apply_saved_geometry();

    // Job state: an empty list, the output folder following it, no worker, idle.
    task_queue_ = std::make_shared<batch::TaskQueue>();

    _create_variables();
    _track_valid_threshold();
    _build_ui();
    _wire_preview();
    _fit_window_to_usable_area();
    _ensure_window_height_for_controls();
    _bind_root_dnd();
    _poll_queue();
    _register_close_handler();
}

void TransparentBatchApp::_create_variables() {
    mode_var_.emplace(interp_, "mode_var", config_.mode);
    threshold_var_.emplace(interp_, "threshold_var", config_.threshold);
    output_format_var_.emplace(interp_, "output_format_var", config_.output_format);
    output_dir_var_.emplace(interp_, "output_dir_var", "");
    custom_color_var_.emplace(interp_, "custom_color_var", config_.custom_color);
    status_var_.emplace(interp_, "status_var", READY_STATUS);
    progress_var_.emplace(interp_, "progress_var", 0.0);
    magick_var_.emplace(interp_, "magick_var", _magick_status_text());
}

std::string TransparentBatchApp::_command(std::string_view stem, std::function<void()> action) {
    return commands_.emplace_back(interp_, stem, std::move(action)).name();
}

std::string TransparentBatchApp::_command(std::string_view stem, tcl::CommandCallback callback) {
    return commands_.emplace_back(interp_, stem, std::move(callback)).name();
}

}  // namespace vitrell::ui
