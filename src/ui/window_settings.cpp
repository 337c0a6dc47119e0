// The window's side of the settings: loading them at construction, the saved geometry, the
// height fit once the window is built, and storing everything when the window is closed.

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "batch/run_options.hpp"
#include "settings/window_geometry.hpp"
#include "ui/tcl/tcl_error.hpp"
#include "ui/transparent_batch_app.hpp"

namespace vitrell::ui {

namespace {

// Colour texts are hexadecimal, so ASCII letters are all that needs upper-casing.
std::string ascii_upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

int winfo(tcl::Interpreter& interp, const char* what, const std::string& window) {
    return std::stoi(interp.call({"winfo", what, window}).text());
}

}  // namespace

void TransparentBatchApp::_load_settings() {
    try {
        config_.load_from(environment_.settings_path());
    } catch (const std::exception&) {
        // Without a settings path the defaults stand.
    }
    last_valid_threshold_ = config_.threshold;
}

void TransparentBatchApp::_apply_saved_geometry() {
    try {
        const std::string geometry = fit_geometry_to_screen(
            clamp_window_geometry(config_.window_geometry), winfo(interp_, "screenwidth", root_.path),
            winfo(interp_, "screenheight", root_.path));
        interp_.call({"wm", "geometry", root_.path, geometry});
        return;
    } catch (const tcl::TclError&) {
        // Tk refused it; the default always works.
    }
    interp_.call({"wm", "geometry", root_.path, DEFAULT_WINDOW_GEOMETRY});
}

// The field may hold any text while the user types; closing keeps the last number it held.
void TransparentBatchApp::_track_valid_threshold() {
    threshold_trace_.emplace(interp_, *threshold_var_, [this] {
        if (const auto value = batch::read_whole_number(threshold_var_->get())) {
            last_valid_threshold_ = *value;
        }
    });
}

void TransparentBatchApp::_ensure_window_height_for_controls() {
    interp_.call({"update", "idletasks"});
    const int current_height = winfo(interp_, "height", root_.path);
    const int requested_height = winfo(interp_, "reqheight", root_.path);
    const int screen_height =
        environment_.screen_height.value_or(winfo(interp_, "screenheight", root_.path));
    const std::optional<int> safe_height =
        height_to_fit_controls(current_height, requested_height, screen_height);
    if (!safe_height) return;
    const int width = std::max(WINDOW_MIN_WIDTH, winfo(interp_, "width", root_.path));
    const std::string geometry = std::to_string(width) + "x" + std::to_string(*safe_height) + "+" +
                                 std::to_string(winfo(interp_, "x", root_.path)) + "+" +
                                 std::to_string(winfo(interp_, "y", root_.path));
    interp_.call({"wm", "geometry", root_.path, geometry});
}

void TransparentBatchApp::_register_close_handler() {
    interp_.call({"wm", "protocol", root_.path, "WM_DELETE_WINDOW",
                  _command("on_close", [this] { on_close(); })});
}

void TransparentBatchApp::on_close() {
    try {
        config_.window_geometry = interp_.call({"wm", "geometry", root_.path}).text();
        config_.mode = mode_var_->get();
        config_.threshold =
            batch::read_whole_number(threshold_var_->get()).value_or(last_valid_threshold_);
        config_.output_format = output_format_var_->get();
        config_.custom_color = ascii_upper(custom_color_var_->get());
        config_.save_to(environment_.settings_path());
    } catch (const std::exception&) {
        // Nothing may keep the window open; what could not be stored is lost.
    }
    interp_.call({"destroy", root_.path});
}

}  // namespace vitrell::ui
