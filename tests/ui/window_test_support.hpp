#pragma once
// A real window on a real Tk, with Tk's dialogs and message boxes replaced by procs that answer
// from a queue the test fills and record every call, so no person is needed.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/tk_test_support.hpp"
#include "ui/main_window.hpp"
#include "ui/root_window.hpp"

namespace vitrell::testing {

// Widget paths, as the user reaches them.
inline constexpr const char* ADD_FILES_BUTTON = ".main.import.add_files";
inline constexpr const char* ADD_FOLDER_BUTTON = ".main.import.add_folder";
inline constexpr const char* REMOVE_BUTTON = ".main.import.remove_selected";
inline constexpr const char* CLEAR_BUTTON = ".main.import.clear_files";
inline constexpr const char* MAGICK_NOTE = ".main.import.magick_status";
inline constexpr const char* REVIEW_FILTER_BOX = ".main.import.only_review";
inline constexpr const char* FILE_LIST = ".main.files.list";
inline constexpr const char* FILE_HINT = ".main.files.hint";
inline constexpr const char* FILE_COUNT = ".main.files.count";
inline constexpr const char* OUTPUT_PANEL = ".main.output";
inline constexpr const char* OUTPUT_FIELD = ".main.output.dir";
inline constexpr const char* PREVIEW_BUTTON = ".main.import.preview";
inline constexpr const char* CHOOSE_OUTPUT_BUTTON = ".main.output.choose";
inline constexpr const char* MODE_LIST = ".main.options.mode";
inline constexpr const char* FORMAT_LIST = ".main.options.format";
inline constexpr const char* THRESHOLD_FIELD = ".main.options.threshold.value";
inline constexpr const char* COLOR_ENTRY = ".main.options.color.entry";
inline constexpr const char* COLOR_SWATCH = ".main.options.color.preview";
inline constexpr const char* PICK_COLOR_BUTTON = ".main.options.color.pick";
inline constexpr const char* REFINE_LIST = ".main.options.refinements.refine";
inline constexpr const char* EDGE_LIST = ".main.options.refinements.custom.edges";
inline constexpr const char* CLEAR_HOLES_BOX = ".main.options.refinements.custom.clear_holes";
inline constexpr const char* UNEVEN_BACKGROUND_BOX = ".main.options.refinements.custom.uneven_background";
inline constexpr const char* BACKGROUND_LIST = ".main.options.output.choice";
inline constexpr const char* BACKGROUND_ENTRY = ".main.options.output.color.entry";
inline constexpr const char* PICK_BACKGROUND_BUTTON = ".main.options.output.color.pick";
inline constexpr const char* QUALITY_LIST = ".main.options.output.quality";
inline constexpr const char* COMPRESSION_LIST = ".main.options.output.compression";
inline constexpr const char* TRIM_BOX = ".main.options.output.trim";
inline constexpr const char* MARGIN_ENTRY = ".main.options.output.margin";
inline constexpr const char* CANVAS_BOX = ".main.options.output.canvas";
inline constexpr const char* CANVAS_ENTRY = ".main.options.output.canvas_size";
inline constexpr const char* ENLARGE_BOX = ".main.options.output.enlarge";
inline constexpr const char* KEEP_FOLDERS_BOX = ".main.output.keep_folders";
inline constexpr const char* STATUS_LINE = ".main.run.status";
inline constexpr const char* PROGRESS_BAR = ".main.run.progress";
inline constexpr const char* START_BUTTON = ".main.run.start";
inline constexpr const char* STOP_BUTTON = ".main.run.stop";
inline constexpr const char* RUN_AGAIN_BUTTON = ".main.run.run_again";
inline constexpr const char* OPEN_OUTPUT_BUTTON = ".main.run.open_output";
inline constexpr const char* LOG_TEXT = ".main.log.text";

// The lines of a log text, each ended by a line break.
std::vector<std::string> lines_of_text(tcl::Interpreter& interp, const std::string& text_widget);

struct DialogCall {
    std::string command;              // tk_getOpenFile, tk_chooseDirectory, tk_chooseColor, tk_messageBox
    std::vector<std::string> options;  // the words after the command
    // The value that follows `option`, or nothing.
    std::optional<std::string> option(std::string_view name) const;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window; tests that need another engine call it themselves first.
    void open_window(std::optional<std::filesystem::path> magick_path = std::nullopt);
    void open_window_in(ui::AppEnvironment environment);
    // A later start of the program: a fresh Tk (dialogs replaced again), a new window, the same
    // settings file.
    void restart_in(ui::AppEnvironment environment);
    // What every test window gets: no search for ImageMagick, and its settings file in this
    // test's own folder, never the program's real one.
    ui::AppEnvironment test_environment(std::optional<std::filesystem::path> magick_path = std::nullopt);
    std::filesystem::path settings_file() const;
    // The user's settings folder the window is given: never the real one.
    std::filesystem::path user_settings_folder() const;

    tcl::Interpreter& interp() { return *root_.interp; }

    // The value of the Tk variable `widget` shows (its -textvariable, or a progress bar's
    // -variable), read and written by the variable's name as the program does: a write is no edit
    // of the user's.
    std::string shown(const std::string& widget);
    void set_shown(const std::string& widget, std::string_view value);
    // The option a widget was configured with.
    std::string option_of(const std::string& widget, const char* option);

    // Runs `widget`'s drop binding for a drop carrying `data` (a Tcl list of paths), as the drop
    // layer does: %D replaced by the data as one word. Returns the binding's answer.
    std::string deliver_drop(const std::string& widget, const std::string& data);

    // What the window manager does when the user closes the window.
    void request_close();
    bool window_destroyed();

    // The next answer of a file or folder dialog ("" cancels). For tk_getOpenFile pass the
    // chosen paths, which are answered as one Tcl list.
    void answer_open_files(const std::vector<std::filesystem::path>& files);
    void answer_directory(const std::string& folder);
    // The next answer to a yes/no message box.
    void answer_question(bool yes);

    void press(const char* button);
    // A pick in a read-only list, as the list reports one.
    void pick_from_list(const std::string& list, std::string_view value);
    // Whether a check box shows its tick.
    bool ticked(const std::string& box);
    std::vector<DialogCall> dialog_calls();
    // The messages of the message boxes shown so far.
    std::vector<std::string> warnings();

    std::vector<std::string> log_lines();
    std::vector<std::string> listed_rows();
    // Pumps the event loop until the window has handled the current run's "done" record.
    void wait_for_run_end();
    // Lets any records still under way arrive, were there any.
    void settle();

    ui::RootWindow root_;
    // Settings to write into the test's settings file before the window opens; the file is left
    // alone when nothing was preset.
    AppConfig& preset_settings() {
        if (!preset_settings_) preset_settings_.emplace();
        return *preset_settings_;
    }
    std::unique_ptr<ui::MainWindow> window_;

private:
    std::optional<AppConfig> preset_settings_;
    TempDir settings_dir_;
    // The program's real settings file as it was before the test (absent: nothing).
    std::optional<std::string> real_settings_before_;
};

}  // namespace vitrell::testing
