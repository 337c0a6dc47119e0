/*
 * Builds the program's window from its parts and ties them together. The constructor's initialiser
 * list does most of the work: it lays out six empty labelled panels, then hands the parts the
 * panels they fill and the other parts they talk to, so a part can only use what was built before
 * it. The constructor body sets the title, reports where the settings are kept when that is the
 * user's folder, and registers what happens on a small screen and on close.
 */
#include "ui/main_window.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/codecs/magick.hpp"
#include "platform/utf8_path.hpp"
#include "ui/app_title.hpp"
#include "ui/tk_grid.hpp"

namespace vitrell::ui {

namespace {

constexpr std::string_view MAGICK_FOUND_TEXT = "特殊 TIFF 兼容：已检测到 ImageMagick";
constexpr std::string_view MAGICK6_FOUND_TEXT = "特殊 TIFF 兼容：已检测到 ImageMagick 6（convert）";
constexpr std::string_view MAGICK_MISSING_TEXT = "特殊 TIFF 兼容：未检测到 ImageMagick（普通图片不影响）";

// Picks one of three fixed texts: no path means ImageMagick was not found, and a found path is
// asked whether it is the version 6 converter. The view points at a constant, so it stays valid
// for the caller.
[[nodiscard]] std::string_view magick_status_text(const std::optional<std::filesystem::path>& magick_path) {
    if (!magick_path) return MAGICK_MISSING_TEXT;
    return is_imagemagick6_converter(*magick_path) ? MAGICK6_FOUND_TEXT : MAGICK_FOUND_TEXT;
}

// On a small screen the file list and the log ask for this many lines (instead of the toolkit's
// ten and the log's eight), and grow again with any height left.
constexpr int SMALL_SCREEN_LIST_LINES = 4;
constexpr int SMALL_SCREEN_LOG_LINES = 3;

// The outer frame and its six labelled panels in one column; extra height goes three parts to the
// file list and one to the log.
[[nodiscard]] PanelPaths lay_out_panels(tcl::Interpreter& interp, const std::string& root) {
    const std::string outer = child_path(root, "main");
    interp.call({"ttk::frame", outer, "-padding", 10});
    interp.call({"pack", outer, "-fill", "both", "-expand", 1});
    set_column_weight(interp, outer, 0, 1);
    for (int row = 0; row <= 5; ++row) set_row_weight(interp, outer, row, 0);
    // Rows 1 and 5 must match the places of "files" and "log" in the calls below. With 40 spare
    // pixels the list gets 30 and the log 10.
    set_row_weight(interp, outer, 1, 3);
    set_row_weight(interp, outer, 5, 1);

    int row = 0;
    // Each call takes the next row, so the order of the calls below is the order on screen:
    // "import" gets row 0 and "log" row 5. Moving a call shifts the rows after it and means
    // changing the weights above.
    const auto panel = [&](std::string_view name, std::string_view title, std::string_view sticky, int pady_below) {
        const std::string path = child_path(outer, name);
        interp.call({"ttk::labelframe", path, "-text", title});
        grid(interp, path, {row++, 0, 1, sticky, 0, {0, pady_below}});
        return path;
    };
    PanelPaths paths;
    paths.import = panel("import", "导入", "ew", 8);
    paths.files = panel("files", "待处理列表（这里同时支持拖入文件 / 文件夹）", "nsew", 8);
    paths.output = panel("output", "输出目录", "ew", 8);
    paths.options = panel("options", "参数", "ew", 8);
    paths.run = panel("run", "执行", "ew", 8);
    paths.log = panel("log", "日志", "nsew", 0);
    return paths;
}

}  // namespace

// The processor must not be null, since it is dereferenced for the status text. The preview gets
// callbacks that capture `this`, so each call reaches the job list as it is at that moment.
MainWindow::MainWindow(RootWindow& root, AppEnvironment environment)
    : processor_(environment.make_processor()),
      settings_(root, std::move(environment.settings_path), std::move(environment.user_settings_folder),
                environment.usable_screen_area),
      panels_(lay_out_panels(*root.interp, root.path)),
      log_(*root.interp, panels_.log),
      jobs_(*root.interp, {panels_.import, panels_.files, panels_.output}, log_,
            magick_status_text(processor_->magick_path()),
            {settings_.loaded().last_input_dir, settings_.loaded().last_output_dir}),
      options_(*root.interp, panels_.options, root.path, settings_.loaded(), jobs_.output_choice_slot()),
      run_(*root.interp, panels_.run,
           environment.run_steps ? std::move(*environment.run_steps) : batch::engine_steps(*processor_), jobs_,
           options_, log_),
      desktop_(root, run_.extra_button_slot(), jobs_, log_),
      preview_(*root.interp,
               PreviewLinks{options_,
                            [this]() -> const std::vector<batch::SourceFile>& { return jobs_.shown_files(); },
                            *processor_,
                            [this](const std::filesystem::path& file) { return jobs_.own_settings_of(file); },
                            [this](const std::filesystem::path& file, batch::FileEdits edits) {
                                jobs_.set_own_settings(file, std::move(edits));
                            }},
               jobs_.list_widget(), jobs_.extra_button_slot()) {
    root.interp->call({"wm", "title", root.path, APP_TITLE});
    if (const std::optional<std::filesystem::path>& user_file = settings_.kept_in_user_folder()) {
        log_.log("程序所在文件夹无法写入，设置保存在：" + path_to_utf8(std::filesystem::path(*user_file).make_preferred()));
    }
    settings_.fit_to_screen([this] {
        jobs_.ask_for_lines(SMALL_SCREEN_LIST_LINES);
        log_.ask_for_lines(SMALL_SCREEN_LOG_LINES);
    });
    // The first callback decides whether closing may go on; the second fills in the settings to
    // store. The two folders written here are the ones the job list is given at the next start.
    settings_.handle_close([this] { return run_.may_close(); },
                           [this](AppConfig& config) {
                               options_.store_into(config);
                               config.last_input_dir = jobs_.dialog_folders().input;
                               config.last_output_dir = jobs_.dialog_folders().output;
                           });
}

}  // namespace vitrell::ui
