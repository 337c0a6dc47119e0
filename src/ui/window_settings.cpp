/*
 * Carries the window's size, position and options from one session to the next and adapts the size
 * to the screen. Construction loads the settings, then sets the minimum size and the saved
 * geometry. The fitting step measures what the controls request, so it belongs after the widgets
 * are built. Closing goes through the handler installed by handle_close, which writes the settings
 * and then destroys the root. Tk itself holds the current minimum size, which one fitting step
 * sets and the next reads back.
 */
#include "ui/window_settings.hpp"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "ui/tcl/tcl_error.hpp"
#include "ui/usable_screen_area.hpp"

namespace vitrell::ui {

namespace {

[[nodiscard]] int winfo(tcl::Interpreter& interp, const char* what, const std::string& window) {
    return std::stoi(interp.call({"winfo", what, window}).text());
}

// Tk answers with a two-element list, width first; at() throws if an element is absent.
[[nodiscard]] WindowSize minimum_size(tcl::Interpreter& interp, const std::string& window) {
    const std::vector<tcl::TclObj> size = interp.call({"wm", "minsize", window}).elements();
    return {std::stoi(size.at(0).text()), std::stoi(size.at(1).text())};
}

}  // namespace

WindowSettings::WindowSettings(RootWindow& root, std::function<std::filesystem::path()> settings_path,
                               std::function<std::optional<std::filesystem::path>()> user_folder,
                               std::optional<WindowSize> usable_area)
    : interp_(*root.interp),
      root_(root.path),
      settings_path_(std::move(settings_path)),
      user_folder_(std::move(user_folder)),
      usable_area_(usable_area),
      commands_(interp_) {
    try {
        const SettingsLocation where = location();
        if (where.in_user_folder) user_file_ = where.file;
        config_.load_from(settings_to_load(where, settings_path_()));
    } catch (const std::exception&) {
        // Without a settings path the defaults stand.
    }
    interp_.call({"wm", "minsize", root_, WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT});
    apply_saved_geometry();
}

SettingsLocation WindowSettings::location() const { return settings_location(settings_path_(), user_folder_()); }

void WindowSettings::apply_saved_geometry() {
    try {
        // The saved text is adjusted to the screen as it is now, which may differ from the one it
        // was saved on.
        const std::string geometry =
            fit_geometry_to_screen(clamp_window_geometry(config_.window_geometry),
                                   winfo(interp_, "screenwidth", root_), winfo(interp_, "screenheight", root_));
        interp_.call({"wm", "geometry", root_, geometry});
        return;
    } catch (const tcl::TclError&) {
        // Tk refused it; the default always works.
    }
    interp_.call({"wm", "geometry", root_, DEFAULT_WINDOW_GEOMETRY});
}

// An area given at construction takes precedence, and the system is then not asked.
WindowSize WindowSettings::usable_area() {
    if (usable_area_) return *usable_area_;
    return usable_screen_area(interp_, root_);
}

// The order matters: the first step may lower the minimum size, and the second reads that minimum
// back from Tk.
void WindowSettings::fit_to_screen(const std::function<void()>& ask_for_fewer_lines) {
    fit_to_small_screen(ask_for_fewer_lines);
    grow_for_controls();
}

void WindowSettings::fit_to_small_screen(const std::function<void()>& ask_for_fewer_lines) {
    const WindowSize room = room_for_window(usable_area());
    if (!room_below_minimum(room)) return;
    ask_for_fewer_lines();
    // Tk recomputes requested sizes when idle. Without this call, reqheight could still count the
    // lines just given up.
    interp_.call({"update", "idletasks"});
    const WindowSize controls{winfo(interp_, "reqwidth", root_), winfo(interp_, "reqheight", root_)};
    const WindowSize minimum = minimum_window_size(room, controls);
    // The minimum goes down before the size is set, because Tk holds a window to its minimum.
    interp_.call({"wm", "minsize", root_, minimum.width, minimum.height});
    const WindowSize current{winfo(interp_, "width", root_), winfo(interp_, "height", root_)};
    const WindowSize fitted = size_within_room(current, room, minimum);
    // A size alone keeps the position the saved geometry gave, or lets the window system place it.
    const std::string size = std::to_string(fitted.width) + "x" + std::to_string(fitted.height);
    interp_.call({"wm", "geometry", root_, size});
}

void WindowSettings::grow_for_controls() {
    // Layout changes still pending would make both heights below out of date.
    interp_.call({"update", "idletasks"});
    const int current_height = winfo(interp_, "height", root_);
    const int requested_height = winfo(interp_, "reqheight", root_);
    const WindowSize minimum = minimum_size(interp_, root_);  // lowered on a small screen
    const std::optional<int> safe_height =
        height_to_fit_controls(current_height, requested_height, usable_area().height, minimum.height);
    // An empty result means the height stays as it is, and then the width is left alone too.
    if (!safe_height) return;
    const int width = std::max(minimum.width, winfo(interp_, "width", root_));
    // Width 900, height 700, x -8 and y 20 give "900x700+-8+20". The plus stays before a negative
    // position: Tk reads "+-8" as 8 pixels beyond the left edge, but "-8" as a distance from the
    // right edge.
    const std::string geometry = std::to_string(width) + "x" + std::to_string(*safe_height) + "+" +
                                 std::to_string(winfo(interp_, "x", root_)) + "+" +
                                 std::to_string(winfo(interp_, "y", root_));
    interp_.call({"wm", "geometry", root_, geometry});
}

// Both functions must be callable, since close() does not test them. The command captures this
// object's address, so the object must stay in place for as long as the command can run.
void WindowSettings::handle_close(std::function<bool()> may_close,
                                  std::function<void(AppConfig&)> store_options) {
    may_close_ = std::move(may_close);
    store_options_ = std::move(store_options);
    interp_.call({"wm", "protocol", root_, "WM_DELETE_WINDOW", commands_.add("on_close", [this] { close(); })});
}

void WindowSettings::close() {
    // A refusal leaves the window open and stores nothing.
    if (!may_close_()) return;
    try {
        // The geometry can be read only while the window exists, so destroying it comes last. A
        // throw in any step here skips the remaining ones, but not the destroy.
        config_.window_geometry = interp_.call({"wm", "geometry", root_}).text();
        store_options_(config_);
        // Worked out again rather than kept from loading, so the save follows the location that
        // holds now.
        const SettingsLocation where = location();
        if (where.in_user_folder) {
            std::error_code ignored;
            // The error code keeps a failure here from throwing, so the save is tried either way.
            std::filesystem::create_directories(where.file.parent_path(), ignored);
        }
        config_.save_to(where.file);
    } catch (const std::exception&) {
        // Nothing may keep the window open; what could not be stored is lost.
    }
    interp_.call({"destroy", root_});
}

}  // namespace vitrell::ui
