#pragma once
// The one window of the program. It lays out the six panels and wires the parts that fill them:
// the log, the job list, the options, the run, the desktop's drops and folder opener, and the
// window's own settings. Everything here runs on the thread that owns the interpreter; a run's
// worker reaches the window only through the run controller's record channel.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "batch/run_batch.hpp"
#include "engine/processor.hpp"
#include "platform/system/user_config_folder.hpp"
#include "settings/app_config.hpp"
#include "settings/window_geometry.hpp"
#include "ui/desktop_integration.hpp"
#include "ui/job_list_panel.hpp"
#include "ui/log_panel.hpp"
#include "ui/options_panel.hpp"
#include "ui/preview_launcher.hpp"
#include "ui/root_window.hpp"
#include "ui/run_panel.hpp"
#include "ui/window_settings.hpp"

namespace vitrell::ui {

// What the window takes from outside. The defaults are the production ones; tests replace them
// so that they never search for ImageMagick nor touch the real settings file.
struct AppEnvironment {
    std::function<std::shared_ptr<const Processor>()> make_processor = [] {
        return std::make_shared<const Processor>();
    };
    // The settings file beside the program, worked out anew at every load and save.
    std::function<std::filesystem::path()> settings_path = &AppConfig::config_path;
    // Where the settings go when the program's folder takes no files.
    std::function<std::optional<std::filesystem::path>()> user_settings_folder = &platform::user_config_folder;
    // The usable screen area the size rules work with; the system's own answer when absent.
    std::optional<WindowSize> usable_screen_area;
    // The work a run does per file, on the worker thread; the engine's own when absent.
    std::optional<batch::BatchSteps> run_steps;
};

// The labelled panels of the window, top to bottom.
struct PanelPaths {
    std::string import;
    std::string files;
    std::string output;
    std::string options;
    std::string run;
    std::string log;
};

class MainWindow {
public:
    // Builds the window in `root`. Closing it stores the settings and destroys the root; while a
    // run is going the user is asked first, a yes asks the run to stop, and this object's end
    // waits for the file it is on.
    explicit MainWindow(RootWindow& root, AppEnvironment environment = {});
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

private:
    // The order matters: the engine exists before its ImageMagick note is shown, the settings
    // before the fields take their values and before the panels are laid out, the log before
    // anything writes to it, the run panel's buttons before the desktop adds its own.
    std::shared_ptr<const Processor> processor_;
    WindowSettings settings_;
    PanelPaths panels_;
    LogPanel log_;
    JobListPanel jobs_;
    OptionsPanel options_;
    RunPanel run_;
    DesktopIntegration desktop_;
    PreviewLauncher preview_;  // last: its window goes before what it links to
};

}  // namespace vitrell::ui
