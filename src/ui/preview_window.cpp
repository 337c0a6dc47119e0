/*
 * Builds the preview's Tk window and keeps its two canvases in step with the chosen file, the
 * options and the user's zoom. A new file, a write to an option field and a change of the file's
 * own settings lead to show_options, which lays the file's settings over the run's, hands the
 * outcome to the renderer and calls renderer_changed. The renderer's background thread reaches
 * renderer_changed too, through a wakeup. From there the labels are set and a redraw is queued as
 * an idle callback. Redraw, mouse handling and markers share the two placements and fitted_, which
 * decides whether a redraw may recompute them.
 */
#include "ui/preview_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "batch/option_texts.hpp"
#include "batch/result_notes.hpp"
#include "engine/options.hpp"
#include "platform/utf8_path.hpp"
#include "ui/look_colours.hpp"
#include "ui/tcl/tcl_error.hpp"
#include "ui/tk_grid.hpp"

namespace vitrell::ui {

using batch::PreviewStage;

namespace {

constexpr double WHEEL_STEP = 1.25;  // zoom factor of one wheel notch
// Zoom counts view pixels per image pixel, so at this limit one image pixel covers a square of 32
// by 32 on the screen.
constexpr double MAX_ZOOM = 32.0;
constexpr double DRAG_START = 3.0;  // view pixels a press moves before it counts as a drag
constexpr double MARKER_RADIUS = 4.0;  // view pixels
constexpr const char* REMOVE_MARKER_COLOUR = "#E53935";
constexpr const char* KEEP_MARKER_COLOUR = "#2E7D32";

// Passed to render_view, which takes a reference, while the renderer has no image; the view's
// buffer is thus still rendered and replaces what the canvas showed before.
const RgbaImage NO_IMAGE;

// Takes a fraction, not a percentage: 0.1234 becomes 12.34 and is shown as "12.3%".
std::string percent_text(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100.0);
    return text;
}

// The screen's share the window takes at first, no larger than it needs.
std::string first_geometry(tcl::Interpreter& interp) {
    const long long screen_width = std::stoll(interp.call({"winfo", "screenwidth", "."}).text());
    const long long screen_height = std::stoll(interp.call({"winfo", "screenheight", "."}).text());
    // Whole-number arithmetic, as Tk's geometry takes whole pixels. A 1920 by 1080 screen gives
    // min(1400, 1728) and min(900, 864), so "1400x864"; one of 1366 by 768 gives "1229x614".
    const long long width = std::min(1400LL, screen_width * 9 / 10);
    const long long height = std::min(900LL, screen_height * 8 / 10);
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

// Members are initialised in the order the class declares them, and the renderer takes its
// signaller from background_finished_, so that one must stay declared before renderer_. The
// reverse order on destruction then also ends the renderer before the wakeup it signals.
PreviewWindow::PreviewWindow(tcl::Interpreter& interp, PreviewLinks links, size_t index,
                             std::function<void()> on_close)
    : interp_(interp),
      links_(std::move(links)),
      on_close_(std::move(on_close)),
      background_finished_(interp, [this] {
          if (renderer_.collect()) renderer_changed();
      }),
      renderer_(links_.processor, batch::QUICK_PREVIEW_PIXELS, background_finished_.signaller()) {
    // Has to come first: show_file sets the Tcl variables and configures the widgets that build
    // creates, and the optionals holding them are empty until then.
    build();
    for (const tcl::Variable* field : links_.options.option_variables()) {
        option_traces_.emplace_back(interp_, *field, [this] { options_changed(); });
    }
    // Reads the fields once by hand, since the traces report only later writes. The default
    // options passed in are the fallback for a field that can't be read at this moment.
    run_options_ = links_.options.options_keeping(run_options_);
    show_file(index);
}

// The body runs before the members are destroyed, so the widgets go while the commands, variables
// and photos they refer to still exist. An exception must not leave a destructor, hence the catch
// around both calls.
PreviewWindow::~PreviewWindow() {
    try {
        if (exists()) interp_.call({"destroy", PREVIEW_WINDOW});
    } catch (const tcl::TclError&) {
        // The window went with the interpreter's root.
    }
}

// Tk answers "0" for a path that names no window, so this can be asked after the window was
// destroyed.
bool PreviewWindow::exists() const {
    return interp_.call({"winfo", "exists", PREVIEW_WINDOW}).text() == "1";
}

// Lays the window out in rows of one column: the bar in 0, the views in 1, the status in 2, the
// note in 3 and the edit tools in 4. Only row 1 has a weight, so extra height goes to the views.
// The variables are made before the widgets that take their names, and the panes before their
// bindings.
void PreviewWindow::build() {
    const std::string top = PREVIEW_WINDOW;
    interp_.call({"toplevel", top});
    interp_.call({"wm", "title", top, "预览"});
    interp_.call({"wm", "geometry", top, first_geometry(interp_)});
    interp_.call({"wm", "minsize", top, 560, 360});
    // A handler for this protocol replaces Tk's own, which would destroy the window. Closing is
    // therefore left to on_close_.
    interp_.call({"wm", "protocol", top, "WM_DELETE_WINDOW", commands_.add("preview_close", [this] { on_close_(); })});
    set_column_weight(interp_, top, 0, 1);
    set_row_weight(interp_, top, 1, 1);

    file_var_.emplace(interp_, "preview_file", "");
    stage_var_.emplace(interp_, "preview_stage", "");
    share_var_.emplace(interp_, "preview_share", "");
    hint_var_.emplace(interp_, "preview_hint", "");
    holes_var_.emplace(interp_, "preview_holes", "");
    backdrop_var_.emplace(interp_, "preview_backdrop", "");
    own_state_var_.emplace(interp_, "preview_own_state", "");
    own_tolerance_var_.emplace(interp_, "preview_own_tolerance", "");
    remove_tool_var_.emplace(interp_, "preview_remove_tool", 0);
    keep_tool_var_.emplace(interp_, "preview_keep_tool", 0);

    const std::string bar = child_path(top, "bar");
    interp_.call({"ttk::frame", bar, "-padding", 6});
    grid(interp_, bar, {0, 0, 1, "ew", 0, 0});
    interp_.call({"ttk::button", PREVIEW_PREVIOUS_BUTTON, "-text", "上一张", "-command",
                  commands_.add("preview_previous", [this] { step(-1); })});
    pack_left(interp_, PREVIEW_PREVIOUS_BUTTON, {0, 6}, 0);
    interp_.call({"ttk::button", PREVIEW_NEXT_BUTTON, "-text", "下一张", "-command",
                  commands_.add("preview_next", [this] { step(1); })});
    pack_left(interp_, PREVIEW_NEXT_BUTTON, {0, 12}, 0);
    interp_.call({"ttk::label", PREVIEW_FILE_LABEL, "-textvariable", file_var_->name()});
    pack_left(interp_, PREVIEW_FILE_LABEL, 0, 0);
    interp_.call({"ttk::button", PREVIEW_ACTUAL_SIZE_BUTTON, "-text", "100%", "-command",
                  commands_.add("preview_actual", [this] { actual_size(); })});
    // Packed from the right, the first widget gets the outermost place: this button stands at the
    // edge and the fit button, packed next, to its left.
    interp_.call({"pack", PREVIEW_ACTUAL_SIZE_BUTTON, "-side", "right"});
    interp_.call({"ttk::button", PREVIEW_FIT_BUTTON, "-text", "适应窗口", "-command",
                  commands_.add("preview_fit", [this] { fit(); })});
    interp_.call({"pack", PREVIEW_FIT_BUTTON, "-side", "right", "-padx", tcl::TclObj::list({0, 6})});

    const std::string panes = child_path(top, "panes");
    interp_.call({"ttk::frame", panes, "-padding", tcl::TclObj::list({6, 0})});
    grid(interp_, panes, {1, 0, 1, "nsew", 0, 0});
    set_row_weight(interp_, panes, 1, 1);
    // Column 0 fills original_ and the other column result_. The bindings and redraws dereference
    // both optionals, so both calls below are needed before either is used.
    const auto add_pane = [&](int column, std::string_view name, std::string_view title) {
        const std::string heading = child_path(panes, std::string(name) + "_title");
        interp_.call({"ttk::label", heading, "-text", title});
        // The same padding on both sides keeps the two views the same size.
        const Pad gap = column == 0 ? Pad(0, 3) : Pad(3, 0);
        grid(interp_, heading, {0, column, 1, "w", gap, {0, 4}});
        const std::string canvas = child_path(panes, name);
        // A small requested size: the grid gives the views whatever room the window has.
        interp_.call({"canvas", canvas, "-width", 200, "-height", 150, "-highlightthickness", 0,
                      "-borderwidth", 0, "-background", "#6E6E6E"});
        grid(interp_, canvas, {1, column, 1, "nsew", gap, 0});
        // Equal weights in one uniform group keep the columns equally wide. The code relies on it:
        // fitting, the 100% button and the wheel limit measure the original's canvas and apply the
        // outcome to both views.
        interp_.call({"grid", "columnconfigure", panes, column, "-weight", 1, "-uniform", "views"});
        const Pane& pane = (column == 0 ? original_ : result_).emplace(interp_, canvas);
        // The item is created once and later redraws only replace the photo's pixels. With no
        // border or highlight ring around the canvas, its pixels line up with the %x and %y of
        // mouse events. Its tag differs from those of messages and markers, which are deleted and
        // made anew.
        interp_.call({canvas, "create", "image", 0, 0, "-anchor", "nw", "-image", pane.photo.name(), "-tags", "view"});
    };
    add_pane(0, "original", "原图");
    add_pane(1, "result", "结果");
    bind_view(original_->canvas, true);
    bind_view(result_->canvas, false);

    const std::string status = child_path(top, "status");
    interp_.call({"ttk::frame", status, "-padding", 6});
    grid(interp_, status, {2, 0, 1, "ew", 0, 0});
    const std::string tolerance_label = child_path(status, "threshold_label");
    interp_.call({"ttk::label", tolerance_label, "-text", "阈值"});
    pack_left(interp_, tolerance_label, {0, 6}, 0);
    // Tk appends the new value to the command as a decimal number, which slider_moved rounds.
    // Without -takefocus the slider stays out of Tab traversal, as the arrow keys step through the
    // files here.
    interp_.call({"ttk::scale", PREVIEW_TOLERANCE_SCALE, "-orient", "horizontal", "-from", 0, "-to", 255,
                  "-length", 220, "-takefocus", 0, "-command",
                  commands_.add("preview_slider", [this](const std::vector<std::string>& args) {
                      if (!args.empty()) slider_moved(args.front());
                      return std::string();
                  })});
    pack_left(interp_, PREVIEW_TOLERANCE_SCALE, 0, 0);
    // Shows the main window's field itself, so both always read the same.
    // A file of its own tolerance shows that one instead.
    tolerance_value_label_ = child_path(status, "threshold_value");
    interp_.call({"ttk::label", tolerance_value_label_, "-textvariable",
                  links_.options.tolerance_variable().name(), "-width", 5});
    pack_left(interp_, tolerance_value_label_, {6, 18}, 0);
    interp_.call({"ttk::label", PREVIEW_STAGE_LABEL, "-textvariable", stage_var_->name()});
    pack_left(interp_, PREVIEW_STAGE_LABEL, {0, 18}, 0);
    interp_.call({"ttk::label", PREVIEW_SHARE_LABEL, "-textvariable", share_var_->name()});
    pack_left(interp_, PREVIEW_SHARE_LABEL, {0, 18}, 0);
    const std::string hint = child_path(status, "hint");
    interp_.call({"ttk::label", hint, "-textvariable", hint_var_->name()});
    pack_left(interp_, hint, 0, 0);
    interp_.call({"ttk::label", PREVIEW_HOLES_LABEL, "-textvariable", holes_var_->name()});
    pack_left(interp_, PREVIEW_HOLES_LABEL, {18, 0}, 0);

    // The note is long and the status row full: a row of its own, as wide as it needs, where a
    // window too narrow for it cuts the note (the column that gives way) and never the button.
    interp_.call({"ttk::frame", PREVIEW_NOTE_ROW, "-padding", tcl::TclObj::list({6, 0, 6, 6})});
    set_column_weight(interp_, PREVIEW_NOTE_ROW, 0, 1);
    interp_.call({"ttk::label", PREVIEW_BACKDROP_LABEL, "-textvariable", backdrop_var_->name(), "-foreground",
                  NOTE_FOREGROUND});
    grid(interp_, PREVIEW_BACKDROP_LABEL, {0, 0, 1, "w", 0, 0});
    // The fields' traces refresh the result.
    interp_.call({"ttk::button", PREVIEW_TRY_UNEVEN_BUTTON, "-text", PREVIEW_TRY_UNEVEN_TEXT, "-command",
                  commands_.add("preview_try_uneven", [this] {
                      batch::FileEdits edits = own_settings();
                      // A file's own settings lie over the run's, so one with refinements of its
                      // own gets the change there, as an undoable step. Otherwise the main
                      // window's option is turned on, which holds for the run and not just for
                      // this file.
                      if (edits.edges || edits.holes || edits.uneven) {
                          edits.uneven = true;
                          change_own_settings(std::move(edits), true);
                      } else {
                          links_.options.turn_on_uneven_background();
                      }
                  })});

    build_edit_row(child_path(top, "edit"));

    interp_.call({"bind", top, "<Left>", commands_.add("preview_left", [this] { step(-1); })});
    // Bound for both letters because Tk reports Z instead of z while Shift or Caps Lock is on.
    const std::string undo_key = commands_.add("preview_undo_key", [this] { undo(); });
    interp_.call({"bind", top, "<Control-Key-z>", undo_key});
    interp_.call({"bind", top, "<Control-Key-Z>", undo_key});
    interp_.call({"bind", top, "<Right>", commands_.add("preview_right", [this] { step(1); })});
    interp_.call({"focus", top});
}

// Takes grid row 4 and leaves row 3 to the note, which comes and goes without moving this row's
// place in the grid.
void PreviewWindow::build_edit_row(const std::string& row) {
    interp_.call({"ttk::frame", row, "-padding", tcl::TclObj::list({6, 0, 6, 6})});
    grid(interp_, row, {4, 0, 1, "ew", 0, 0});
    // Two tools that act like radio buttons, except that a second press puts the chosen one down.
    const auto tool_box = [&](const char* path, std::string_view text, tcl::Variable& variable, Tool tool) {
        // Tk flips the variable before it runs the command, so the command reads the new state.
        // With remove chosen, a press on keep reads "1" and choose_tool(keep) clears the other
        // box; a second press on keep reads "0" and ends with no tool. The command holds a
        // reference to the variable, which lives in this window's optional member.
        interp_.call({"ttk::checkbutton", path, "-text", text, "-style", "Toolbutton", "-variable", variable.name(),
                      "-command", commands_.add(std::string("preview_tool_") + (tool == Tool::remove ? "remove" : "keep"),
                                                [this, &variable, tool] {
                                                    choose_tool(variable.get() == "1" ? tool : Tool::none);
                                                })});
        pack_left(interp_, path, {0, 6}, 0);
    };
    tool_box(PREVIEW_REMOVE_TOOL, "去除此处", *remove_tool_var_, Tool::remove);
    tool_box(PREVIEW_KEEP_TOOL, "保留此处", *keep_tool_var_, Tool::keep);
    // Starts disabled since no change has been recorded yet; show_options sets the state again for
    // the file shown.
    interp_.call({"ttk::button", PREVIEW_UNDO_BUTTON, "-text", "撤销", "-state", "disabled", "-command",
                  commands_.add("preview_undo", [this] { undo(); })});
    pack_left(interp_, PREVIEW_UNDO_BUTTON, {0, 18}, 0);
    interp_.call({"ttk::button", PREVIEW_OWN_SETTINGS_BUTTON, "-text", "仅用于此图", "-command",
                  commands_.add("preview_own_settings", [this] { keep_for_this_file(); })});
    pack_left(interp_, PREVIEW_OWN_SETTINGS_BUTTON, {0, 6}, 0);
    interp_.call({"ttk::button", PREVIEW_DEFAULTS_BUTTON, "-text", "恢复默认", "-command",
                  commands_.add("preview_defaults", [this] { restore_defaults(); })});
    pack_left(interp_, PREVIEW_DEFAULTS_BUTTON, {0, 18}, 0);
    interp_.call({"ttk::label", PREVIEW_OWN_SETTINGS_LABEL, "-textvariable", own_state_var_->name(), "-foreground",
                  NOTE_FOREGROUND});
    pack_left(interp_, PREVIEW_OWN_SETTINGS_LABEL, 0, 0);
}

void PreviewWindow::bind_view(const std::string& canvas, bool is_original) {
    // Turns a handler of two numbers into a Tcl command, whose arguments arrive as text. Calls
    // with fewer than two words are ignored, and the empty string is the command's result.
    const auto at_point = [](std::function<void(double, double)> act) {
        return [act = std::move(act)](const std::vector<std::string>& args) {
            if (args.size() >= 2) act(std::stod(args[0]), std::stod(args[1]));
            return std::string();
        };
    };
    // Building the script as a Tcl list quotes its words. Tk replaces the % fields with the
    // event's values before it evaluates the script.
    const auto bind = [&](std::string_view event, const std::string& name, std::initializer_list<tcl::TclObj> words) {
        std::vector<tcl::TclObj> script = {name};
        script.insert(script.end(), words);
        interp_.call({"bind", canvas, event, tcl::TclObj::list(script)});
    };
    // Also arrives when the canvas first gets its real size, so a fitted picture is placed again
    // for that size.
    bind("<Configure>", commands_.add("preview_resized", [this] { schedule_redraw(); }), {});
    bind("<ButtonPress-1>", commands_.add("preview_press", at_point([this](double x, double y) { press(x, y); })),
         {"%x", "%y"});
    bind("<B1-Motion>", commands_.add("preview_drag", at_point([this](double x, double y) { drag(x, y); })),
         {"%x", "%y"});
    // The release needs to know its canvas, so each view has a command of its own name; the other
    // handlers do the same for either view.
    bind("<ButtonRelease-1>",
         commands_.add(is_original ? "preview_release_original" : "preview_release_result",
                       at_point([this, is_original](double x, double y) { release(is_original, x, y); })),
         {"%x", "%y"});
    // Takes the point and a direction. The scripts below pass 1 or -1 in place of %D, so a single
    // event with a %D of 240 still zooms by one notch.
    const std::string on_wheel = commands_.add("preview_wheel", [this](const std::vector<std::string>& args) {
        if (args.size() >= 3) wheel(std::stod(args[0]), std::stod(args[1]), std::stoi(args[2]));
        return std::string();
    });
    // %D is a multiple of 120 per notch on Windows and macOS; X11 reports notches as buttons 4 and 5.
    interp_.call({"bind", canvas, "<MouseWheel>",
                  "if {%D > 0} {" + on_wheel + " %x %y 1} elseif {%D < 0} {" + on_wheel + " %x %y -1}"});
    if (interp_.call({"tk", "windowingsystem"}).text() == "x11") {
        bind("<Button-4>", on_wheel, {"%x", "%y", 1});
        bind("<Button-5>", on_wheel, {"%x", "%y", -1});
    }
}

// Opens a file fitted to the view, whatever zoom the last one had; the chosen tool stays chosen.
// An empty job list leaves the window as it is.
void PreviewWindow::show_file(size_t index) {
    const std::vector<batch::SourceFile>& files = links_.files();
    if (files.empty()) return;
    // The check for an empty list has to come before this, as size() - 1 would wrap round at zero.
    // With 5 files, index 9 shows the one at 4. index_ is set before the calls below because they
    // find the file's own settings and undo steps through it.
    index_ = std::min(index, files.size() - 1);
    const std::filesystem::path& source = files[index_].path;
    file_var_->set(std::to_string(index_ + 1) + " / " + std::to_string(files.size()) + "  " +
                   path_to_utf8(source.filename()));
    fitted_ = true;
    renderer_.open(source, shown_options());
    show_options();
}

// The list can shrink while the preview is open. With index_ at 7 and 3 files left, a step forward
// does nothing, and a step back asks for row 6, which show_file limits to row 2.
void PreviewWindow::step(int delta) {
    const size_t count = links_.files().size();
    if (count == 0) return;
    if (delta < 0 && index_ == 0) return;
    if (delta > 0 && index_ + 1 >= count) return;
    show_file(delta < 0 ? index_ - 1 : index_ + 1);
}

// Every write of an option schedules one update: a slider drag writes many times per redraw.
void PreviewWindow::options_changed() {
    if (!pending_options_.pending()) pending_options_ = tcl::IdleCallback(interp_, [this] { apply_options(); });
}

void PreviewWindow::apply_options() {
    if (!exists()) return;  // the root went, and the preview with it
    // While a field is being edited the result keeps what it last read from it.
    run_options_ = links_.options.options_keeping(run_options_);
    show_options();
}

// Returns a reference into the job list, valid only until that list changes. The static empty path
// serves an index past the end, so callers need no check of their own for it.
const std::filesystem::path& PreviewWindow::shown_source() const {
    static const std::filesystem::path none;
    const std::vector<batch::SourceFile>& files = links_.files();
    return index_ < files.size() ? files[index_].path : none;
}

// Asked of the owner on each call, so the preview holds no copy that could go stale. Callers edit
// the returned value and write it back through change_own_settings.
batch::FileEdits PreviewWindow::own_settings() const { return links_.own_settings(shown_source()); }

ProcessOptions PreviewWindow::shown_options() const { return batch::with_edits(run_options_, own_settings()); }

// Brings the controls in line with the shown file, then passes the merged options on. It has to
// run after a change of file, options, own settings or tool, since the slider, cursors, state text
// and undo button are set only here.
void PreviewWindow::show_options() {
    const batch::FileEdits edits = own_settings();
    const ProcessOptions options = batch::with_edits(run_options_, edits);
    interp_.call({PREVIEW_TOLERANCE_SCALE, "configure", "-value", options.tolerance.level()});
    own_tolerance_var_->set(options.tolerance.level());
    // Switches the label between two variables instead of writing the file's value into the main
    // window's field, which would change the option for the run.
    interp_.call({tolerance_value_label_, "configure", "-textvariable",
                  edits.tolerance ? own_tolerance_var_->name() : links_.options.tolerance_variable().name()});
    // A click can pick a colour only on the original, while a tool can mark on either view, so the
    // result's cursor depends on the tool alone.
    const bool picks = options.mode == Mode::remove_custom_color;
    hint_var_->set(picks ? "点击原图可取色" : "");
    const bool marks = tool_ != Tool::none;
    interp_.call({original_->canvas, "configure", "-cursor", picks || marks ? "crosshair" : ""});
    interp_.call({result_->canvas, "configure", "-cursor", marks ? "crosshair" : ""});
    // Marked regions are not part of this test: a file that has nothing but marks shows its
    // markers and leaves this text empty.
    const bool own = edits.mode || edits.tolerance || edits.color || edits.edges || edits.holes || edits.uneven;
    own_state_var_->set(own ? PREVIEW_OWN_SETTINGS_TEXT : "");
    // Looked up with find, as operator[] would add an empty history for each file merely shown.
    const auto undo = undo_.find(shown_source());
    interp_.call({PREVIEW_UNDO_BUTTON, "configure", "-state",
                  undo == undo_.end() || undo->second.empty() ? "disabled" : "normal"});
    renderer_.set_options(options);
    // Called at once so that the labels show the stage the new options lead to, without waiting
    // for the background thread's wakeup.
    renderer_changed();
}

// The path by which the preview's tools write a file's settings. Equal settings end here, so they
// add no undo step and start no update. The step is recorded before show_options runs, because
// that reads the history to enable the undo button.
void PreviewWindow::change_own_settings(batch::FileEdits edits, bool undoable) {
    batch::FileEdits before = own_settings();
    if (edits == before) return;
    if (undoable) undo_[shown_source()].push_back(std::move(before));
    links_.set_own_settings(shown_source(), std::move(edits));
    show_options();
}

// What the preview shows becomes the file's own: the refinements an automatic pick chose for it,
// too, so that the file keeps them whatever the run picks later.
void PreviewWindow::keep_for_this_file() {
    if (links_.files().empty()) return;
    const ProcessOptions options = shown_options();
    // Starts from the present settings so that the file's marks are kept.
    batch::FileEdits edits = own_settings();
    edits.mode = options.mode;
    edits.tolerance = options.tolerance;
    edits.color = options.custom_color;
    // With automatic refinements the options don't tell which ones were used, so the renderer is
    // asked. If it has no answer, the file's edges, holes and uneven settings stay as they were
    // and only mode, tolerance and colour are taken over.
    const std::optional<MatteRefinements> applied =
        options.refinements.automatic ? renderer_.refinements_applied() : options.refinements;
    if (applied) {
        edits.edges = applied->edges;
        edits.holes = applied->clear_holes;
        edits.uneven = applied->uneven_background;
    }
    change_own_settings(std::move(edits), true);
}

// Replaces the settings with empty ones, which drops the marks as well; one undo brings them all
// back.
void PreviewWindow::restore_defaults() {
    if (links_.files().empty()) return;
    change_own_settings({}, true);
}

// A step holds the whole settings from before a change, not the difference. If a mark was added at
// an own tolerance of 30 and the slider then moved to 50, one undo removes the mark and returns to
// 30. The step is taken off first, so that show_options sees the shorter history, and applied as
// not undoable, so that it isn't recorded again.
void PreviewWindow::undo() {
    const auto found = undo_.find(shown_source());
    if (found == undo_.end() || found->second.empty()) return;
    batch::FileEdits before = std::move(found->second.back());
    found->second.pop_back();
    change_own_settings(std::move(before), false);
}

// Setting both variables releases the button that wasn't pressed. A write from code doesn't run a
// checkbutton's command, so this doesn't call itself again.
void PreviewWindow::choose_tool(Tool tool) {
    tool_ = tool;
    remove_tool_var_->set(tool == Tool::remove ? 1 : 0);
    keep_tool_var_->set(tool == Tool::keep ? 1 : 0);
    show_options();
}

// Stores the mark in pixels of the full-size image, so it keeps its place through zooming and
// panning. A point beside the image gives no pixel and is ignored. Each mark is one undo step.
void PreviewWindow::mark_at(const ViewPlacement& placement, double view_x, double view_y) {
    const std::optional<ImagePoint> point = image_point_at(placement, renderer_.full_size(), view_x, view_y);
    if (!point) return;
    batch::FileEdits edits = own_settings();
    (tool_ == Tool::remove ? edits.marks.remove : edits.marks.keep).push_back(*point);
    change_own_settings(std::move(edits), true);
}

void PreviewWindow::slider_moved(std::string_view value) {
    // The slider moves in fractions while tolerances are whole levels: 127.6 becomes 128.
    const long long tolerance = std::llround(std::stod(std::string(value)));
    if (batch::FileEdits edits = own_settings(); edits.tolerance) {
        // Every step of a drag would be one undo: the slider is undone by moving it back.
        edits.tolerance = Tolerance::clamped(tolerance);
        change_own_settings(std::move(edits), false);
        return;
    }
    tcl::Variable& field = links_.options.tolerance_variable();
    // A move from 128 to 128.3 still rounds to 128 and writes nothing, which spares the traces a
    // needless update. The field's text is compared as well: while it is half edited the options
    // keep the last value read, and the slider must still be able to replace that text.
    if (tolerance != renderer_.options().tolerance.level() || field.get() != std::to_string(tolerance)) {
        field.set(tolerance);
    }
}

// Runs both after new options and when background work is taken in, so it reads the renderer's
// state afresh instead of assuming what changed.
void PreviewWindow::renderer_changed() {
    switch (renderer_.stage()) {
        case PreviewStage::empty: stage_var_->set(""); break;
        case PreviewStage::loading: stage_var_->set(PREVIEW_LOADING_TEXT); break;
        case PreviewStage::reduced: stage_var_->set(PREVIEW_REDUCED_TEXT); break;
        case PreviewStage::full: stage_var_->set(PREVIEW_FULL_TEXT); break;
        case PreviewStage::failed: stage_var_->set(PREVIEW_FAILED_TEXT); break;
    }
    const std::optional<double> share = renderer_.transparent_share();
    // The share is shown only along with a result; until there is one the label is empty.
    share_var_->set(renderer_.result() != nullptr && share ? "透明像素 " + percent_text(*share) : "");
    holes_var_->set(batch::cleared_holes_text(renderer_.cleared_holes()));
    show_backdrop_note(renderer_.backdrop_note());
    schedule_redraw();
}

void PreviewWindow::show_backdrop_note(std::string_view note) {
    backdrop_var_->set(std::string(note));
    if (note.empty()) {
        // Unlike forget, Tk's grid remove keeps the widget's grid options; the row gives up its
        // space and the views grow into it.
        interp_.call({"grid", "remove", PREVIEW_NOTE_ROW});
    } else {
        grid(interp_, PREVIEW_NOTE_ROW, {3, 0, 1, "w", 0, 0});
    }
    // Only this note offers the button. It sits in column 1, which has no weight, so the note in
    // column 0 gives way first.
    if (note == batch::BACKDROP_DRIFT_NOTE) {
        grid(interp_, PREVIEW_TRY_UNEVEN_BUTTON, {0, 1, 1, "w", {12, 0}, 0});
    } else {
        interp_.call({"grid", "remove", PREVIEW_TRY_UNEVEN_BUTTON});
    }
}

void PreviewWindow::schedule_redraw() {
    if (!pending_redraw_.pending()) pending_redraw_ = tcl::IdleCallback(interp_, [this] { redraw(); });
}

ImageSize PreviewWindow::view_size(const std::string& canvas) const {
    const auto dimension = [&](const char* which) {
        // Tk reports 1 for a canvas that has not been laid out, and the lower limit keeps the
        // pixel buffer from having an empty side.
        return static_cast<uint32_t>(std::max(1LL, std::stoll(interp_.call({"winfo", which, canvas}).text())));
    };
    return {dimension("width"), dimension("height")};
}

void PreviewWindow::redraw() {
    // An idle callback can run after the window was destroyed, when there is no canvas left to
    // measure.
    if (!exists()) return;
    // While fitted_ is set the placement is computed anew for the present view size, so code that
    // zooms or pans has to clear the flag or its placement is lost here.
    if (fitted_) placement_ = fit_placement(renderer_.full_size(), view_size(original_->canvas));
    draw(*original_, renderer_.original(), renderer_.full_size(), placement_);
    // A result trimmed or fitted into a canvas has a size of its own: it starts whole, while one of
    // the original's size follows the original's zoom and position.
    const ImageSize result_size = renderer_.result_size();
    const bool own_size = result_size != renderer_.full_size();
    // For an 800 by 600 original trimmed to 500 by 400, the result is fitted once and then keeps
    // the user's zoom. If a new tolerance trims it to 498 by 400, the size differs from the one
    // last placed and it is fitted again.
    if (own_size && (fitted_ || result_size != result_placed_size_)) {
        result_placement_ = fit_placement(result_size, view_size(result_->canvas));
        result_placed_size_ = result_size;
    }
    draw(*result_, renderer_.result(), result_size, own_size ? result_placement_ : placement_);
    std::string message;
    if (renderer_.stage() == PreviewStage::loading) message = PREVIEW_LOADING_TEXT;
    if (renderer_.stage() == PreviewStage::failed) message = std::string(PREVIEW_FAILED_TEXT) + "：" + renderer_.error();
    // The original's view shows the message only while it has no picture, whereas the result's
    // view shows it throughout loading and after a failure.
    show_message(original_->canvas, renderer_.original() ? "" : message);
    show_message(result_->canvas, message);
    // Comes last because the placements must be settled and because Tk stacks newer canvas items
    // above older ones.
    draw_marks();
}

void PreviewWindow::draw_marks() {
    const RegionMarks marks = own_settings().marks;
    // The result shows image pixels only at the original's size.
    const bool result_too = renderer_.result_size() == renderer_.full_size();
    for (const Pane* pane : {&*original_, &*result_}) {
        // Old markers are deleted before the size check below, so they also leave the result's
        // view when its size stops matching the original's.
        interp_.call({pane->canvas, "delete", "mark"});
        if (pane == &*result_ && !result_too) continue;
        const auto draw = [&](const std::vector<ImagePoint>& points, const char* colour) {
            for (const ImagePoint& point : points) {
                // Adding 0.5 aims at the pixel's middle. For x = 10, left = 4 and zoom = 8 this
                // gives (10.5 - 4) * 8 = 52. The radius is added in view pixels, so markers stay
                // the same size at any zoom.
                const double x = (point.x + 0.5 - placement_.left) * placement_.zoom;
                const double y = (point.y + 0.5 - placement_.top) * placement_.zoom;
                interp_.call({pane->canvas, "create", "oval", x - MARKER_RADIUS, y - MARKER_RADIUS, x + MARKER_RADIUS,
                              y + MARKER_RADIUS, "-outline", "white", "-width", 1, "-fill", colour, "-tags", "mark"});
            }
        };
        draw(marks.remove, REMOVE_MARKER_COLOUR);
        draw(marks.keep, KEEP_MARKER_COLOUR);
    }
}

// Renders just the visible part into a buffer of the canvas's size, which is reused until that
// size changes. The placement is measured in pixels of `full`, even when the image is a reduced
// copy.
void PreviewWindow::draw(Pane& pane, const RgbaImage* image, ImageSize full, const ViewPlacement& placement) {
    const ImageSize size = view_size(pane.canvas);
    if (!pane.pixels || pane.pixels->width() != size.width || pane.pixels->height() != size.height) {
        pane.pixels.emplace(size.width, size.height);
    }
    render_view(image ? *image : NO_IMAGE, full, placement, *pane.pixels);
    pane.photo.put_rgba(pane.pixels->data(), static_cast<int>(size.width), static_cast<int>(size.height));
}

void PreviewWindow::show_message(const std::string& canvas, std::string_view text) {
    // The previous message goes first, so an empty text serves to clear the view.
    interp_.call({canvas, "delete", "message"});
    if (text.empty()) return;
    const ImageSize size = view_size(canvas);
    // The wrap width leaves a margin of 24 pixels: 276 in a view of 300. The minimum of 40 keeps
    // the unsigned subtraction from wrapping round in a tiny view, where the width becomes 16.
    interp_.call({canvas, "create", "text", size.width / 2, size.height / 2, "-text", text, "-fill", "white",
                  "-width", std::max<uint32_t>(size.width, 40) - 24, "-justify", "center", "-tags", "message"});
}

// Sets only the flag; the next redraw works out the placements from the sizes it finds then.
void PreviewWindow::fit() {
    fitted_ = true;
    schedule_redraw();
}

void PreviewWindow::actual_size() {
    const ImageSize view = view_size(original_->canvas);
    // The middle of the view stays where it is, at x = 350 in a view 700 wide. One centre serves
    // both views because they have the same size.
    placement_ = zoom_about(placement_, 1.0, view.width / 2.0, view.height / 2.0);
    result_placement_ = zoom_about(result_placement_, 1.0, view.width / 2.0, view.height / 2.0);
    fitted_ = false;
    schedule_redraw();
}

void PreviewWindow::wheel(double view_x, double view_y, int notches) {
    const ImageSize full = renderer_.full_size();
    // Without an image there is nothing to fit, and the limits below depend on the fitted zoom.
    if (full.width == 0) return;
    const double smallest = fit_placement(full, view_size(original_->canvas)).zoom / 4.0;
    // One notch takes a zoom of 1.0 to 1.25 or 0.8, and one of 30 to 32 instead of 37.5. The lower
    // limit is a quarter of the fitted zoom but at most 1.0, so 100% stays within reach and the
    // lower limit can't exceed the upper one, which std::clamp requires.
    const double zoom = std::clamp(placement_.zoom * std::pow(WHEEL_STEP, notches), std::min(smallest, 1.0), MAX_ZOOM);
    // Both views zoom about the point under the wheel, by the original's step.
    result_placement_ = zoom_about(result_placement_, result_placement_.zoom * zoom / placement_.zoom, view_x, view_y);
    // Updated second, since the ratio for the result needs the old zoom. If the limit holds a step
    // to 30 to 32, a result at 60 goes to 64 and the views stay in proportion.
    placement_ = zoom_about(placement_, zoom, view_x, view_y);
    fitted_ = false;
    schedule_redraw();
}

// Nothing happens on the press itself: whether it was a click or a drag is known only at the
// release.
void PreviewWindow::press(double view_x, double view_y) { drag_ = Drag{view_x, view_y, view_x, view_y, false}; }

void PreviewWindow::drag(double view_x, double view_y) {
    if (!drag_) return;
    // Measured from the start of the press: a move of 2 by 2 pixels is about 2.8 and still a
    // click, one of 3 by 0 starts a drag. Once moved is set, coming back to the start doesn't turn
    // the drag into a click.
    if (!drag_->moved && std::hypot(view_x - drag_->start_x, view_y - drag_->start_y) < DRAG_START) return;
    drag_->moved = true;
    // Pans by the distance since the last point handled. Moves below the threshold don't update
    // that point, so the first pan makes up for them and the image catches up with the pointer.
    placement_ = pan_by(placement_, view_x - drag_->last_x, view_y - drag_->last_y);
    result_placement_ = pan_by(result_placement_, view_x - drag_->last_x, view_y - drag_->last_y);
    drag_->last_x = view_x;
    drag_->last_y = view_y;
    fitted_ = false;
    schedule_redraw();
}

// A click without a drag marks a region with the chosen tool; without one, a click on the original
// picks its colour in the specified-colour mode. The result's pixels are the image's only at its size.
void PreviewWindow::release(bool on_original, double view_x, double view_y) {
    // Read before the reset, which ends the press even when the click is then ignored, as it is
    // while no original is loaded.
    const bool clicked = drag_ && !drag_->moved;
    drag_.reset();
    const RgbaImage* original = renderer_.original();
    if (!clicked || original == nullptr) return;
    if (tool_ != Tool::none) {
        // With equal sizes both views are drawn with placement_, so it turns a click on either
        // into the right pixel. The return after it gives a chosen tool precedence over picking a
        // colour.
        if (on_original || renderer_.result_size() == renderer_.full_size()) mark_at(placement_, view_x, view_y);
        return;
    }
    if (!on_original || shown_options().mode != Mode::remove_custom_color) return;
    const std::optional<ImagePoint> point = image_point_at(placement_, renderer_.full_size(), view_x, view_y);
    if (!point) return;
    const Rgb picked = original->rgb_at(point->x, point->y);
    // The colour goes where the shown one comes from: into the file's own settings, as an undoable
    // step, if it has a colour there, and otherwise into the main window's field, where it holds
    // for the run and adds no undo step.
    if (batch::FileEdits edits = own_settings(); edits.color) {
        edits.color = picked;
        change_own_settings(std::move(edits), true);
    } else {
        links_.options.colour_variable().set(batch::hex_color_text(picked));
    }
}

}  // namespace vitrell::ui
