#pragma once
// The preview of one listed file: the original and the result side by side on a checkerboard,
// zoomed and panned together. The result follows the main window's options (write traces on their
// fields) and is the one a run writes; a large image first shows the result of a reduced copy. A
// file of its own settings shows with them, and the preview's tools give a file its own settings
// and mark regions to remove or keep by clicks on the views. It reaches the main window only
// through PreviewLinks.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/file_edits.hpp"
#include "batch/preview_renderer.hpp"
#include "batch/source_file.hpp"
#include "engine/processor.hpp"
#include "engine/view_render.hpp"
#include "ui/options_panel.hpp"
#include "ui/tcl/command.hpp"
#include "ui/tcl/photo_image.hpp"
#include "ui/tcl/thread_wakeup.hpp"
#include "ui/tcl/timer.hpp"
#include "ui/tcl/variable.hpp"

namespace vitrell::ui {

// What the preview takes from the main window; all of it outlives the preview.
struct PreviewLinks {
    // The result follows its fields and writes the tolerance, the colour and the uneven background back.
    OptionsPanel& options;
    std::function<const std::vector<batch::SourceFile>&()> files;  // the job list's rows as shown
    const Processor& processor;
    // A listed file's own settings, kept by their owner, and a change of them (empty: none).
    std::function<batch::FileEdits(const std::filesystem::path&)> own_settings;
    std::function<void(const std::filesystem::path&, batch::FileEdits)> set_own_settings;
};

inline constexpr const char* PREVIEW_WINDOW = ".preview";
inline constexpr const char* PREVIEW_PREVIOUS_BUTTON = ".preview.bar.previous";
inline constexpr const char* PREVIEW_NEXT_BUTTON = ".preview.bar.next";
inline constexpr const char* PREVIEW_FILE_LABEL = ".preview.bar.file";
inline constexpr const char* PREVIEW_FIT_BUTTON = ".preview.bar.fit";
inline constexpr const char* PREVIEW_ACTUAL_SIZE_BUTTON = ".preview.bar.actual";
inline constexpr const char* PREVIEW_ORIGINAL_VIEW = ".preview.panes.original";
inline constexpr const char* PREVIEW_RESULT_VIEW = ".preview.panes.result";
inline constexpr const char* PREVIEW_TOLERANCE_SCALE = ".preview.status.threshold";
inline constexpr const char* PREVIEW_STAGE_LABEL = ".preview.status.stage";
inline constexpr const char* PREVIEW_SHARE_LABEL = ".preview.status.share";
inline constexpr const char* PREVIEW_HOLES_LABEL = ".preview.status.holes";
// The backdrop's note, on a row of its own below the status row while there is one.
inline constexpr const char* PREVIEW_NOTE_ROW = ".preview.note";
inline constexpr const char* PREVIEW_BACKDROP_LABEL = ".preview.note.backdrop";
// Beside the note on a drifting backdrop: turns the uneven-background refinement on.
inline constexpr const char* PREVIEW_TRY_UNEVEN_BUTTON = ".preview.note.try_uneven";

// The row of the tools that edit the shown file's own settings.
inline constexpr const char* PREVIEW_REMOVE_TOOL = ".preview.edit.remove";
inline constexpr const char* PREVIEW_KEEP_TOOL = ".preview.edit.keep";
inline constexpr const char* PREVIEW_UNDO_BUTTON = ".preview.edit.undo";
inline constexpr const char* PREVIEW_OWN_SETTINGS_BUTTON = ".preview.edit.own";
inline constexpr const char* PREVIEW_DEFAULTS_BUTTON = ".preview.edit.defaults";
inline constexpr const char* PREVIEW_OWN_SETTINGS_LABEL = ".preview.edit.state";

inline constexpr std::string_view PREVIEW_OWN_SETTINGS_TEXT = "此图使用单独设置";
inline constexpr std::string_view PREVIEW_LOADING_TEXT = "读取中…";
inline constexpr std::string_view PREVIEW_REDUCED_TEXT = "预览（缩小）";
inline constexpr std::string_view PREVIEW_FULL_TEXT = "原尺寸";
inline constexpr std::string_view PREVIEW_FAILED_TEXT = "无法预览";
inline constexpr std::string_view PREVIEW_TRY_UNEVEN_TEXT = "试试：背景不均匀";

class PreviewWindow {
public:
    // Opens the window on row `index` of the job list; `on_close` runs when the user closes it.
    PreviewWindow(tcl::Interpreter& interp, PreviewLinks links, size_t index, std::function<void()> on_close);
    ~PreviewWindow();
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    // Shows row `index` of the job list (the last row when it is past the end).
    void show_file(size_t index);
    // The previous (-1) or next (+1) listed file; nothing at either end.
    void step(int delta);

private:
    // What a click on a view does besides ending a drag.
    enum class Tool { none, remove, keep };

    struct Pane {
        Pane(tcl::Interpreter& interp, std::string view) : canvas(std::move(view)), photo(interp, "preview_photo") {}
        std::string canvas;
        tcl::PhotoImage photo;
        std::optional<RgbaImage> pixels;  // the view as drawn, kept for the next redraw of that size
    };

    void build();
    void build_edit_row(const std::string& row);
    void bind_view(const std::string& canvas, bool is_original);
    [[nodiscard]] bool exists() const;

    void options_changed();
    void apply_options();
    [[nodiscard]] const std::filesystem::path& shown_source() const;
    [[nodiscard]] batch::FileEdits own_settings() const;
    // The run's options with the shown file's own settings over them.
    [[nodiscard]] ProcessOptions shown_options() const;
    // Shows the shown file with its own settings as they are now.
    void show_options();
    // Changes the shown file's own settings; `undoable` keeps the settings before for "撤销".
    void change_own_settings(batch::FileEdits edits, bool undoable);
    void keep_for_this_file();
    void restore_defaults();
    void undo();
    void choose_tool(Tool tool);
    // Marks the region around the image pixel under a view point with the chosen tool.
    void mark_at(const ViewPlacement& placement, double view_x, double view_y);
    // Small markers over the views at the shown file's marked points.
    void draw_marks();
    void renderer_changed();
    // The note's row shows while there is a note, with the one-click refinement while the result
    // ignores a drifting backdrop.
    void show_backdrop_note(std::string_view note);
    void schedule_redraw();
    void redraw();
    // `image` (or a reduced copy of it) of `full` size, placed by `placement`.
    void draw(Pane& pane, const RgbaImage* image, ImageSize full, const ViewPlacement& placement);
    void show_message(const std::string& canvas, std::string_view text);
    [[nodiscard]] ImageSize view_size(const std::string& canvas) const;

    void fit();
    void actual_size();
    void wheel(double view_x, double view_y, int notches);
    void press(double view_x, double view_y);
    void drag(double view_x, double view_y);
    void release(bool on_original, double view_x, double view_y);
    void slider_moved(std::string_view value);

    tcl::Interpreter& interp_;
    PreviewLinks links_;
    std::function<void()> on_close_;
    tcl::ThreadWakeup background_finished_;  // takes in what the renderer's background thread finished
    batch::PreviewRenderer renderer_;
    size_t index_ = 0;
    // The run's options as the main window's fields last made them.
    ProcessOptions run_options_;
    Tool tool_ = Tool::none;
    // Per file, its own settings before each undoable change, while the preview is open.
    std::map<std::filesystem::path, std::vector<batch::FileEdits>> undo_;

    ViewPlacement placement_;
    // A result of a size of its own (trimmed, fitted into a canvas) has its own placement, which
    // the wheel and dragging move in step with the original's; refitted when its size changes.
    ViewPlacement result_placement_;
    ImageSize result_placed_size_{};
    bool fitted_ = true;  // the placements follow the view's size (fit), until the user zooms or pans
    struct Drag {
        double start_x, start_y, last_x, last_y;
        bool moved;
    };
    std::optional<Drag> drag_;

    tcl::CommandSet commands_{interp_};
    std::optional<tcl::Variable> file_var_;
    std::optional<tcl::Variable> stage_var_;
    std::optional<tcl::Variable> share_var_;
    std::optional<tcl::Variable> hint_var_;
    std::optional<tcl::Variable> holes_var_;
    std::optional<tcl::Variable> backdrop_var_;
    std::optional<tcl::Variable> own_state_var_;
    std::optional<tcl::Variable> own_tolerance_var_;  // the value shown while the file has its own
    std::optional<tcl::Variable> remove_tool_var_;
    std::optional<tcl::Variable> keep_tool_var_;
    std::string tolerance_value_label_;
    std::optional<Pane> original_;
    std::optional<Pane> result_;
    std::deque<tcl::WriteTrace> option_traces_;  // one per option field the result follows
    tcl::IdleCallback pending_options_;
    tcl::IdleCallback pending_redraw_;
};

}  // namespace vitrell::ui
