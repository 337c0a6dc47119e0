// The six labelled panels. Widgets are created in the order the user tabs through them.

#include "text/white_space.hpp"
#include "batch/option_texts.hpp"
#include "ui/tcl/tcl_error.hpp"
#include "ui/tk_grid.hpp"
#include "ui/transparent_batch_app.hpp"

namespace vitrell::ui {

namespace {

constexpr const char* WHITE = "#FFFFFF";

// The colour text when Tk can read it as a colour, white otherwise.
std::string readable_colour_or_white(tcl::Interpreter& interp, std::string_view text) {
    // The text comes from a field the user can edit, so white space around it is dropped before Tk
    // sees it, and nothing left counts as white.
    const std::string colour(text::trim_white_space(text));
    if (colour.empty()) return WHITE;
    try {
        // This only looks the colour up and changes no widget. Tk raises an error for text it
        // cannot read, so "#c62828" comes back as it is, while "#GG0000" ends in the catch and
        // gives white.
        interp.call({"winfo", "rgb", ".", colour});
        return colour;
    } catch (const tcl::TclError&) {
        return WHITE;
    }
}

// Builds a real Tcl list with one element for each item, so a label with a space in it stays one
// entry of a drop-down list instead of splitting into two.
tcl::TclObj text_list(std::span<const std::string_view> items) {
    std::vector<tcl::TclObj> elements(items.begin(), items.end());
    return tcl::TclObj::list(elements);
}

}  // namespace

// Creates the outer frame and then the six areas inside it. The variables the widgets show, such
// as magick_var_ and mode_var_, must exist before this runs, since the areas ask them for their
// names.
void TransparentBatchApp::_build_ui() {
    const std::string outer = child_path(root_.path, "main");
    interp_.call({"ttk::frame", outer, "-padding", 10});
    interp_.call({"pack", outer, "-fill", "both", "-expand", 1});
    set_column_weight(interp_, outer, 0, 1);
    for (int row = 0; row <= 5; ++row) set_row_weight(interp_, outer, row, 0);
    // Rows 1 and 5 are the ones _build_file_area and _build_log_area pass to _add_panel, so the
    // numbers must change together. Only these two rows stretch: 80 spare pixels give the file
    // list 60 and the log 20.
    set_row_weight(interp_, outer, 1, 3);
    set_row_weight(interp_, outer, 5, 1);

    _build_toolbar(outer);
    _build_file_area(outer);
    _build_output_area(outer);
    _build_options_area(outer);
    _build_run_area(outer);
    _build_log_area(outer);
}

// Makes one labelled frame in the given row of `parent` and returns its path, which the caller
// uses as the parent of its own widgets. `pady_below` is the gap under the panel only; the log is
// the bottom panel and passes 0, as the outer frame already has its padding.
std::string TransparentBatchApp::_add_panel(const std::string& parent, std::string_view name,
                                            std::string_view title, int row,
                                            std::string_view sticky, int pady_below) {
    const std::string panel = child_path(parent, name);
    interp_.call({"ttk::labelframe", panel, "-text", title});
    // The braces hold row, column, columns spanned, sticky sides, horizontal padding and vertical
    // padding. A pair such as {0, 8} gives the two sides separately: left and right, or top and
    // bottom.
    grid(interp_, panel, {row, 0, 1, sticky, 0, {0, pady_below}});
    return panel;
}

void TransparentBatchApp::_build_toolbar(const std::string& parent) {
    const std::string panel = _add_panel(parent, "import", "导入", 0, "ew", 8);
    for (int column = 0; column <= 4; ++column) set_column_weight(interp_, panel, column, 0);
    // Column 5 takes all the spare width, so the buttons stay together on the left and the status
    // label, stuck to the east side of that column, sits at the right edge.
    set_column_weight(interp_, panel, 5, 1);

    struct ToolButton {
        std::string_view name;
        std::string_view text;
        void (TransparentBatchApp::*action)();
    };
    // The order here is the order on screen, columns 0 to 3. The name serves twice, as the last
    // part of the widget's path and as the name given to its command.
    static constexpr ToolButton buttons[] = {
        {"add_files", "添加文件", &TransparentBatchApp::add_files},
        {"add_folder", "添加文件夹", &TransparentBatchApp::add_folder},
        {"remove_selected", "移除选中", &TransparentBatchApp::remove_selected},
        {"clear_files", "清空列表", &TransparentBatchApp::clear_files},
    };
    int column = 0;
    for (const ToolButton& button : buttons) {
        const std::string path = child_path(panel, button.name);
        // The member pointer is copied into the closure, which runs on later clicks, when the loop
        // variable is long gone.
        const std::string command = _command(button.name, [this, action = button.action] { (this->*action)(); });
        interp_.call({"ttk::button", path, "-text", button.text, "-command", command});
        grid(interp_, path, {0, column++, 1, "", 6, 8});
    }

    const std::string magick_label = child_path(panel, "magick_status");
    // The label is linked by the variable's name, so a later change of magick_var_ shows without
    // touching the label.
    interp_.call({"ttk::label", magick_label, "-textvariable", magick_var_->name()});
    grid(interp_, magick_label, {0, 5, 1, "e", 6, 0});
}

void TransparentBatchApp::_build_file_area(const std::string& parent) {
    const std::string panel =
        _add_panel(parent, "files", "待处理列表（这里同时支持拖入文件 / 文件夹）", 1, "nsew", 8);
    set_column_weight(interp_, panel, 0, 1);
    set_row_weight(interp_, panel, 0, 1);

    file_listbox_ = child_path(panel, "list");
    const std::string scrollbar = child_path(panel, "scroll");
    // The list names a scroll bar that does not exist yet. Tk only stores this command and runs it
    // when the view is worked out, by which time the bar has been made. The two then drive each
    // other: the list reports its visible part through "set", and dragging the bar moves the list
    // through "yview".
    interp_.call({"listbox", file_listbox_, "-selectmode", "extended", "-activestyle", "none",
                  "-yscrollcommand", tcl::TclObj::list({scrollbar, "set"})});
    // The list has padding on its left only and the bar on its right only, so the two touch.
    grid(interp_, file_listbox_, {0, 0, 1, "nsew", {8, 0}, 8});

    interp_.call({"ttk::scrollbar", scrollbar, "-orient", "vertical", "-command",
                  tcl::TclObj::list({file_listbox_, "yview"})});
    grid(interp_, scrollbar, {0, 1, 1, "ns", {0, 8}, 8});

    const std::string hint = child_path(panel, "hint");
    interp_.call({"ttk::label", hint, "-text",
                  "可拖入图片文件或整个文件夹；支持 PNG / JPG / TIFF / WEBP / BMP"});
    grid(interp_, hint, {1, 0, 2, "w", 8, {0, 8}});

    _register_drop_target(file_listbox_, &TransparentBatchApp::_on_drop_to_file_area);
}

void TransparentBatchApp::_build_output_area(const std::string& parent) {
    const std::string panel = _add_panel(parent, "output", "输出目录", 2, "ew", 8);
    set_column_weight(interp_, panel, 0, 1);

    // Key validation runs for what the user types, pastes or deletes in the field, and not when the
    // program writes the variable, which tells the user's edits from the derived folder.
    const std::string entry = child_path(panel, "dir");
    // The validation script runs before the edit is applied, so output_dir_var_ still holds the
    // old text when _on_output_dir_edited is called. The answer "1" accepts the edit; a false
    // answer would make the field refuse what the user typed.
    const std::string on_edit = _command("output_dir_edited", [this](const std::vector<std::string>&) {
        _on_output_dir_edited();
        return std::string("1");
    });
    interp_.call({"ttk::entry", entry, "-textvariable", output_dir_var_->name(), "-validate", "key",
                  "-validatecommand", on_edit});
    grid(interp_, entry, {0, 0, 1, "ew", 8, 8});

    const std::string choose = child_path(panel, "choose");
    interp_.call({"ttk::button", choose, "-text", "选择目录", "-command",
                  _command("choose_output_dir", [this] { choose_output_dir(); })});
    grid(interp_, choose, {0, 1, 1, "", {0, 8}, 8});

    const std::string hint = child_path(panel, "hint");
    interp_.call({"ttk::label", hint, "-text",
                  "默认跟随首个导入路径自动生成；你手动选目录后，本次运行将锁定为手动路径。"});
    grid(interp_, hint, {1, 0, 2, "w", 8, {0, 8}});

    // The whole panel takes drops, not only the entry.
    _register_drop_target(panel, &TransparentBatchApp::_on_drop_to_output_area);
}

void TransparentBatchApp::_build_options_area(const std::string& parent) {
    const std::string panel = _add_panel(parent, "options", "参数", 3, "ew", 8);
    for (int column = 0; column <= 5; ++column) {
        // Columns 1 and 3 hold the two drop-down lists and share the spare width equally. The mode
        // list fills its column, while the format list sticks to the west side and stays 10
        // characters wide.
        set_column_weight(interp_, panel, column, column == 1 || column == 3 ? 1 : 0);
    }

    const std::string mode_label = child_path(panel, "mode_label");
    interp_.call({"ttk::label", mode_label, "-text", "处理模式"});
    grid(interp_, mode_label, {0, 0, 1, "w", {8, 6}, 8});

    mode_cb_ = child_path(panel, "mode");
    interp_.call({"ttk::combobox", mode_cb_, "-textvariable", mode_var_->name(), "-values",
                  text_list(batch::mode_labels()), "-state", "readonly"});
    grid(interp_, mode_cb_, {0, 1, 1, "ew", {0, 12}, 8});
    _install_combobox_clickopen(mode_cb_);
    // The event comes when the user picks from the list, not when the program writes mode_var_, so
    // code that sets the variable has to refresh the colour entry itself.
    interp_.call({"bind", mode_cb_, "<<ComboboxSelected>>",
                  _command("refresh_custom_color_state", [this] { _refresh_custom_color_state(); })});

    const std::string format_label = child_path(panel, "format_label");
    interp_.call({"ttk::label", format_label, "-text", "输出格式"});
    grid(interp_, format_label, {0, 2, 1, "w", {0, 6}, 8});

    format_cb_ = child_path(panel, "format");
    interp_.call({"ttk::combobox", format_cb_, "-textvariable", output_format_var_->name(),
                  "-values", text_list(batch::output_format_names()), "-state", "readonly", "-width", 10});
    grid(interp_, format_cb_, {0, 3, 1, "w", {0, 12}, 8});
    _install_combobox_clickopen(format_cb_);

    const std::string threshold_label = child_path(panel, "threshold_label");
    interp_.call({"ttk::label", threshold_label, "-text", "阈值"});
    grid(interp_, threshold_label, {0, 4, 1, "w", {0, 6}, 8});

    const std::string threshold_group = child_path(panel, "threshold");
    // A frame of its own lets the field and its hint share one grid cell, packed side by side from
    // the left.
    interp_.call({"ttk::frame", threshold_group});
    grid(interp_, threshold_group, {0, 5, 1, "w", {0, 8}, 8});
    const std::string spinbox = child_path(threshold_group, "value");
    // The two limits bound what the arrows reach. Typed text is not held to them, so
    // threshold_var_ can contain anything, and whoever reads it has to check it.
    interp_.call({"ttk::spinbox", spinbox, "-textvariable", threshold_var_->name(), "-from", 0,
                  "-to", 255, "-width", 8});
    pack_left(interp_, spinbox, 0, 0);
    const std::string threshold_hint = child_path(threshold_group, "hint");
    interp_.call({"ttk::label", threshold_hint, "-text", "建议 10~30"});
    pack_left(interp_, threshold_hint, {8, 0}, 0);

    const std::string colour_label = child_path(panel, "color_label");
    interp_.call({"ttk::label", colour_label, "-text", "指定底色"});
    grid(interp_, colour_label, {1, 0, 1, "w", {8, 6}, {0, 8}});

    const std::string colour_group = child_path(panel, "color");
    interp_.call({"ttk::frame", colour_group});
    grid(interp_, colour_group, {1, 1, 5, "w", 0, {0, 8}});

    color_entry_ = child_path(colour_group, "entry");
    interp_.call({"ttk::entry", color_entry_, "-textvariable", custom_color_var_->name(), "-width", 14});
    pack_left(interp_, color_entry_, 0, 0);

    color_preview_ = child_path(colour_group, "preview");
    // The start colour is checked first because a background Tk cannot read would make creating
    // the label fail and stop the rest of the window from being built.
    interp_.call({"label", color_preview_, "-width", 4, "-relief", "solid", "-borderwidth", 1,
                  "-background", readable_colour_or_white(interp_, custom_color_var_->get())});
    pack_left(interp_, color_preview_, 8, 0);

    const std::string pick = child_path(colour_group, "pick");
    interp_.call({"ttk::button", pick, "-text", "取色", "-command",
                  _command("pick_color", [this] { pick_color(); })});
    pack_left(interp_, pick, 0, 0);

    const std::string colour_hint = child_path(colour_group, "hint");
    interp_.call({"ttk::label", colour_hint, "-text", "仅在“去指定颜色底”时生效，例如 #FFFFFF / #000000"});
    pack_left(interp_, colour_hint, {10, 0}, 0);

    // Installed after the swatch took its start colour, so building it does not run the update.
    color_preview_trace_.emplace(interp_, *custom_color_var_, [this] { _update_color_preview(); });
    // No selection event has come yet, so the entry's first state is set by hand. This needs
    // color_entry_ and mode_var_ in place.
    _refresh_custom_color_state();
}

void TransparentBatchApp::_build_run_area(const std::string& parent) {
    const std::string panel = _add_panel(parent, "run", "执行", 4, "ew", 8);
    // Only the progress bar's column stretches; the status text and the two buttons keep their
    // natural width.
    set_column_weight(interp_, panel, 1, 1);

    const std::string status = child_path(panel, "status");
    interp_.call({"ttk::label", status, "-textvariable", status_var_->name()});
    grid(interp_, status, {0, 0, 1, "w", 8, 8});

    progressbar_ = child_path(panel, "progress");
    // With the maximum at 100, progress_var_ works as a percentage: 25 fills a quarter of the bar.
    interp_.call({"ttk::progressbar", progressbar_, "-variable", progress_var_->name(), "-maximum", 100});
    grid(interp_, progressbar_, {0, 1, 1, "ew", 8, 8});

    const std::string start = child_path(panel, "start");
    interp_.call({"ttk::button", start, "-text", "开始处理", "-command",
                  _command("start_processing", [this] { start_processing(); })});
    grid(interp_, start, {0, 2, 1, "", 8, 8});

    const std::string open = child_path(panel, "open_output");
    interp_.call({"ttk::button", open, "-text", "打开输出目录", "-command",
                  _command("open_output_dir", [this] { open_output_dir(); })});
    grid(interp_, open, {0, 3, 1, "", {0, 8}, 8});
}

void TransparentBatchApp::_build_log_area(const std::string& parent) {
    const std::string panel = _add_panel(parent, "log", "日志", 5, "nsew", 0);
    set_column_weight(interp_, panel, 0, 1);
    set_row_weight(interp_, panel, 0, 1);

    log_text_ = child_path(panel, "text");
    const std::string scrollbar = child_path(panel, "scroll");
    // Eight lines is the height asked for; as row 0 has a weight, the text grows beyond that when
    // the panel does.
    interp_.call({"text", log_text_, "-height", 8, "-wrap", "word", "-yscrollcommand",
                  tcl::TclObj::list({scrollbar, "set"})});
    grid(interp_, log_text_, {0, 0, 1, "nsew", {8, 0}, 8});

    interp_.call({"ttk::scrollbar", scrollbar, "-orient", "vertical", "-command",
                  tcl::TclObj::list({log_text_, "yview"})});
    grid(interp_, scrollbar, {0, 1, 1, "ns", {0, 8}, 8});

    // This has to come before the next call: a disabled text ignores inserts from the program as
    // well as from the user. A later writer must switch it to "normal" first and back afterwards.
    interp_.call({log_text_, "insert", "end", std::string(READY_LOG_LINE) + "\n"});
    interp_.call({log_text_, "configure", "-state", "disabled"});
}

}  // namespace vitrell::ui
