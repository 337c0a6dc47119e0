// The window's side of the settings: loading them at construction, the saved geometry, the
// height fit once the window is built, and storing everything when the window is closed.

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "text/whole_number.hpp"
#include "settings/window_geometry.hpp"
#include "ui/tcl/tcl_error.hpp"
#include "ui/usable_screen_area.hpp"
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

WindowSize minimum_size(tcl::Interpreter& interp, const std::string& window) {
    const std::vector<tcl::TclObj> size = interp.call({"wm", "minsize", window}).elements();
    return {std::stoi(size.at(0).text()), std::stoi(size.at(1).text())};
}

// On a small screen the file list and the log ask for this many lines (instead of the toolkit's
// ten and the log's eight), and grow again with any height left.
constexpr int SMALL_SCREEN_LIST_LINES = 4;
constexpr int SMALL_SCREEN_LOG_LINES = 3;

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
        if (const auto value = text::read_whole_number(threshold_var_->get())) {
            last_valid_threshold_ = *value;
        }
    });
}

WindowSize TransparentBatchApp::_usable_screen_area() {
    if (environment_.usable_screen_area) return *environment_.usable_screen_area;
    return usable_screen_area(interp_, root_.path);
}

void TransparentBatchApp::_fit_window_to_usable_area() {
    const WindowSize room = room_for_window(_usable_screen_area());
    if (!room_below_minimum(room)) return;
    interp_.call({file_listbox_, "configure", "-height", SMALL_SCREEN_LIST_LINES});
    interp_.call({log_text_, "configure", "-height", SMALL_SCREEN_LOG_LINES});
    interp_.call({"update", "idletasks"});
    const WindowSize controls{winfo(interp_, "reqwidth", root_.path),
                              winfo(interp_, "reqheight", root_.path)};
    const WindowSize minimum = minimum_window_size(room, controls);
    interp_.call({"wm", "minsize", root_.path, minimum.width, minimum.height});
    const WindowSize current{winfo(interp_, "width", root_.path), winfo(interp_, "height", root_.path)};
    const WindowSize fitted = size_within_room(current, room, minimum);
    // A size alone keeps the position the saved geometry gave, or lets the window system place it.
    const std::string size = std::to_string(fitted.width) + "x" + std::to_string(fitted.height);
    interp_.call({"wm", "geometry", root_.path, size});
}

void TransparentBatchApp::_ensure_window_height_for_controls() {
    interp_.call({"update", "idletasks"});
    const int current_height = winfo(interp_, "height", root_.path);
    const int requested_height = winfo(interp_, "reqheight", root_.path);
    const WindowSize minimum = minimum_size(interp_, root_.path);  // lowered on a small screen
    const std::optional<int> safe_height = height_to_fit_controls(
        current_height, requested_height, _usable_screen_area().height, minimum.height);
    if (!safe_height) return;
    const int width = std::max(minimum.width, winfo(interp_, "width", root_.path));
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
            text::read_whole_number(threshold_var_->get()).value_or(last_valid_threshold_);
        config_.output_format = output_format_var_->get();
        config_.custom_color = ascii_upper(custom_color_var_->get());
        config_.save_to(environment_.settings_path());
    } catch (const std::exception&) {
        // Nothing may keep the window open; what could not be stored is lost.
    }
    interp_.call({"destroy", root_.path});
}

}  // namespace vitrell::ui
