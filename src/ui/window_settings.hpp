#pragma once
// The window's size, place and settings file: loading the settings, the minimum size and the saved
// geometry at start, fitting the window to the screen once it is built, and storing everything
// when the user closes it.

#include <filesystem>
#include <functional>
#include <optional>

#include "settings/app_config.hpp"
#include "settings/settings_location.hpp"
#include "settings/window_geometry.hpp"
#include "ui/root_window.hpp"
#include "ui/tcl/command.hpp"

namespace vitrell::ui {

class WindowSettings {
public:
    // Loads the settings from where they are kept (settings_location: `settings_path()` beside the
    // program, or in `user_folder()`; the defaults stand when they cannot be read), sets the minimum
    // size and applies the saved geometry, clamped and fitted to the screen.
    // `usable_area`: the part of the screen windows may cover; the system's own answer when absent.
    WindowSettings(RootWindow& root, std::function<std::filesystem::path()> settings_path,
                   std::function<std::optional<std::filesystem::path>()> user_folder,
                   std::optional<WindowSize> usable_area);
    WindowSettings(const WindowSettings&) = delete;
    WindowSettings& operator=(const WindowSettings&) = delete;

    [[nodiscard]] const AppConfig& loaded() const { return config_; }
    // The settings file in the user's folder, when the program's folder takes no files; the window
    // says where they are kept.
    [[nodiscard]] const std::optional<std::filesystem::path>& kept_in_user_folder() const { return user_file_; }

    // Once every panel is built. On a screen whose usable area is below the minimum size and a
    // frame: lowers the minimum and the size to fit, after `ask_for_fewer_lines` let the file list
    // and the log give up lines first. Then grows the window to what its controls ask for, where
    // the screen has room.
    void fit_to_screen(const std::function<void()>& ask_for_fewer_lines);

    // Closing the window: unless `may_close` says no, the geometry and what `store_options` writes
    // are saved and the window is destroyed. Past that answer nothing keeps it open; what cannot be
    // stored is lost.
    void handle_close(std::function<bool()> may_close, std::function<void(AppConfig&)> store_options);

private:
    void apply_saved_geometry();
    void fit_to_small_screen(const std::function<void()>& ask_for_fewer_lines);
    void grow_for_controls();
    [[nodiscard]] WindowSize usable_area();
    void close();
    [[nodiscard]] SettingsLocation location() const;

    tcl::Interpreter& interp_;
    const std::string root_;
    std::function<std::filesystem::path()> settings_path_;
    std::function<std::optional<std::filesystem::path>()> user_folder_;
    std::optional<std::filesystem::path> user_file_;
    std::optional<WindowSize> usable_area_;
    AppConfig config_;
    std::function<bool()> may_close_;
    std::function<void(AppConfig&)> store_options_;
    tcl::CommandSet commands_;
};

}  // namespace vitrell::ui
