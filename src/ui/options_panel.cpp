/*
 * Runs the options panel: it builds the fields, keeps them in step with one another and turns what
 * they hold into processing options or stored settings. The fields are linked to Tcl variables,
 * and the reading methods look at those variables and not at the widgets. Picks from the lists run
 * the follow_ methods, which lock, unlock, show or hide other fields. The raw values gathered by
 * fields() feed the checked options and the stored layout. The colour field and the output part
 * are made during the build, so nothing may use them earlier.
 */
#include "ui/options_panel.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "batch/option_texts.hpp"
#include "text/ascii_case.hpp"
#include "text/whole_number.hpp"
#include "ui/tcl/tcl_error.hpp"
#include "ui/list_values.hpp"
#include "ui/tk_grid.hpp"

namespace vitrell::ui {

namespace {

constexpr std::string_view PICK_COLOR_TITLE = "选择要去掉的底色";
constexpr int COLOUR_ENTRY_WIDTH = 14;

}  // namespace

// The variables take their start values from `initial` before build() makes the widgets, which are
// linked to them by name. The remembered tolerance starts from the same settings, so there is a
// number to store even if the field never holds another one.
OptionsPanel::OptionsPanel(tcl::Interpreter& interp, const std::string& panel,
                           const std::string& dialog_parent, const AppConfig& initial,
                           const ButtonSlot& folder_choice)
    : interp_(interp),
      dialog_parent_(dialog_parent),
      last_whole_tolerance_(initial.tolerance),
      mode_var_(interp, "mode_var", initial.mode),
      tolerance_var_(interp, "threshold_var", initial.tolerance),
      output_format_var_(interp, "output_format_var", initial.output_format),
      custom_color_var_(interp, "custom_color_var", initial.custom_color),
      edges_var_(interp, "edges_var", batch::edge_mode_label(initial.refinements.edges)),
      refine_var_(interp, "refine_var", batch::refine_choice_label(initial.refine)),
      clear_holes_var_(interp, "clear_holes_var", initial.refinements.clear_holes),
      uneven_background_var_(interp, "uneven_background_var", initial.refinements.uneven_background),
      lists_(interp),
      commands_(interp) {
    // The field may hold any text while the user types; the settings keep the last number it held.
    tolerance_trace_.emplace(interp_, tolerance_var_, [this] {
        // This runs at each change of the field, so half-typed numbers count too: deleting 30 from
        // the right leaves 3 as the remembered number once the field is empty.
        if (const auto value = text::read_whole_number(tolerance_var_.get())) last_whole_tolerance_ = *value;
    });
    build(panel, initial, folder_choice);
}

// Rows 0 and 1 hold mode, format, tolerance and colour, row 2 the refinements, and the output part
// is given row 3. A new row in between means changing the numbers after it.
void OptionsPanel::build(const std::string& panel, const AppConfig& initial, const ButtonSlot& folder_choice) {
    for (int column = 0; column <= 5; ++column) {
        // Columns 1 and 3, with the mode and format lists, share the spare width equally; the
        // others keep their natural width.
        set_column_weight(interp_, panel, column, column == 1 || column == 3 ? 1 : 0);
    }

    const std::string mode_label = child_path(panel, "mode_label");
    interp_.call({"ttk::label", mode_label, "-text", "处理模式"});
    grid(interp_, mode_label, {0, 0, 1, "w", {8, 6}, 8});

    const std::string mode = child_path(panel, "mode");
    interp_.call({"ttk::combobox", mode, "-textvariable", mode_var_.name(), "-values",
                  text_list(batch::mode_labels()), "-state", "readonly"});
    grid(interp_, mode, {0, 1, 1, "ew", {0, 12}, 8});
    lists_.add(mode);
    // Only a pick by the user raises this event. Code that writes mode_var_ has to call
    // follow_mode() itself.
    interp_.call({"bind", mode, "<<ComboboxSelected>>", commands_.add("refresh_custom_color_state", [this] { follow_mode(); })});

    const std::string format_label = child_path(panel, "format_label");
    interp_.call({"ttk::label", format_label, "-text", "输出格式"});
    grid(interp_, format_label, {0, 2, 1, "w", {0, 6}, 8});

    const std::string format = child_path(panel, "format");
    interp_.call({"ttk::combobox", format, "-textvariable", output_format_var_.name(), "-values",
                  text_list(batch::output_format_names()), "-state", "readonly", "-width", 10});
    grid(interp_, format, {0, 3, 1, "w", {0, 12}, 8});
    lists_.add(format);
    interp_.call({"bind", format, "<<ComboboxSelected>>", commands_.add("follow_format", [this] { follow_format(); })});

    const std::string tolerance_label = child_path(panel, "threshold_label");
    interp_.call({"ttk::label", tolerance_label, "-text", "阈值"});
    grid(interp_, tolerance_label, {0, 4, 1, "w", {0, 6}, 8});

    const std::string tolerance_group = child_path(panel, "threshold");
    interp_.call({"ttk::frame", tolerance_group});
    grid(interp_, tolerance_group, {0, 5, 1, "w", {0, 8}, 8});
    const std::string spinbox = child_path(tolerance_group, "value");
    // The limits hold for the arrows, not for typed text, which is why the tolerance is read back
    // as text and may fail to be a number.
    interp_.call({"ttk::spinbox", spinbox, "-textvariable", tolerance_var_.name(), "-from", 0, "-to", 255,
                  "-width", 8});
    pack_left(interp_, spinbox, 0, 0);
    const std::string tolerance_hint = child_path(tolerance_group, "hint");
    interp_.call({"ttk::label", tolerance_hint, "-text", "建议 10~30"});
    pack_left(interp_, tolerance_hint, {8, 0}, 0);

    const std::string colour_label = child_path(panel, "color_label");
    interp_.call({"ttk::label", colour_label, "-text", "指定底色"});
    grid(interp_, colour_label, {1, 0, 1, "w", {8, 6}, {0, 8}});

    const std::string colour_group = child_path(panel, "color");
    interp_.call({"ttk::frame", colour_group});
    grid(interp_, colour_group, {1, 1, 5, "w", 0, {0, 8}});

    // The `this->` is needed because the local string `mode` hides the method of that name. The
    // condition reads the variable anew at each call, so it goes by the mode chosen at that
    // moment.
    colour_.emplace(interp_, colour_group, custom_color_var_, dialog_parent_, PICK_COLOR_TITLE,
                    [this] { return this->mode() == Mode::remove_custom_color; }, COLOUR_ENTRY_WIDTH);

    const std::string colour_hint = child_path(colour_group, "hint");
    interp_.call({"ttk::label", colour_hint, "-text", "仅在“去指定颜色底”时生效，例如 #FFFFFF / #000000"});
    pack_left(interp_, colour_hint, {10, 0}, 0);

    build_refinements(panel);
    output_.emplace(interp_, panel, 3, dialog_parent_, initial, lists_, folder_choice);
    // The start values raise no selection event, so the dependent fields are brought in line by
    // hand. follow_mode() reaches into colour_ and the refinement widgets and follow_format() into
    // output_, so both calls come last.
    follow_mode();
    follow_format();
}

// A row of its own below the colour's: who picks the refinements, and for the user's own pick the
// edge list and the two boxes, shown only then.
void OptionsPanel::build_refinements(const std::string& panel) {
    const std::string refine_label = child_path(panel, "refine_label");
    interp_.call({"ttk::label", refine_label, "-text", "优化"});
    grid(interp_, refine_label, {2, 0, 1, "w", {8, 6}, {0, 8}});

    const std::string group = child_path(panel, "refinements");
    interp_.call({"ttk::frame", group});
    grid(interp_, group, {2, 1, 5, "w", 0, {0, 8}});

    // The path is kept as a member, like edges_list_ and refinement_boxes_, because follow_mode()
    // enables and disables these widgets later.
    refine_list_ = child_path(group, "refine");
    interp_.call({"ttk::combobox", refine_list_, "-textvariable", refine_var_.name(), "-values",
                  text_list(batch::refine_choice_labels()), "-state", "readonly", "-width", 6});
    pack_left(interp_, refine_list_, 0, 0);
    lists_.add(refine_list_);
    interp_.call({"bind", refine_list_, "<<ComboboxSelected>>",
                  commands_.add("follow_refine_choice", [this] { follow_refine_choice(); })});

    custom_refinements_ = child_path(group, "custom");
    // The frame is made but not placed: follow_refine_choice() packs it or takes it away, and with
    // it all that it holds.
    interp_.call({"ttk::frame", custom_refinements_});

    const std::string edges_label = child_path(custom_refinements_, "edges_label");
    interp_.call({"ttk::label", edges_label, "-text", "边缘"});
    pack_left(interp_, edges_label, {12, 6}, 0);

    edges_list_ = child_path(custom_refinements_, "edges");
    interp_.call({"ttk::combobox", edges_list_, "-textvariable", edges_var_.name(), "-values",
                  text_list(batch::edge_mode_labels()), "-state", "readonly", "-width", 16});
    pack_left(interp_, edges_list_, 0, 0);
    lists_.add(edges_list_);

    const struct {
        std::string_view name;
        std::string_view text;
        const tcl::Variable& variable;
    } boxes[] = {
        {"clear_holes", "同时清除封闭区域内的背景", clear_holes_var_},
        {"uneven_background", "背景不均匀（扫描件、渐变、阴影）", uneven_background_var_},
    };
    for (const auto& box : boxes) {
        const std::string path = child_path(custom_refinements_, box.name);
        // No on or off value is given, so Tk writes 1 for a ticked box and 0 for an unticked one.
        // fields() and store_into() compare that text with TICKED.
        interp_.call({"ttk::checkbutton", path, "-text", box.text, "-variable", box.variable.name()});
        pack_left(interp_, path, {12, 0}, 0);
        refinement_boxes_.push_back(path);
    }
    follow_refine_choice();
}

// Shows the user's own refinements for the custom choice and hides them for any other, a label
// that does not read included. Hiding destroys nothing: the edge list and the boxes keep their
// values, and fields() still reports them next to the choice. Forgetting a frame that is not
// packed does nothing, so the first call during the build is fine either way.
void OptionsPanel::follow_refine_choice() {
    try {
        if (batch::refine_choice_from_label(refine_var_.get()) == batch::RefineChoice::custom) {
            pack_left(interp_, custom_refinements_, 0, 0);
        } else {
            interp_.call({"pack", "forget", custom_refinements_});
        }
    } catch (const tcl::TclError&) {
        // The row keeps its previous look.
    }
}

// Ticks the box from code, first switching the choice to custom when it is something else. Setting
// the variable raises no selection event, so the hidden row is brought up by an explicit call.
void OptionsPanel::turn_on_uneven_background() {
    // Neither "关闭" nor "自动" would use the box.
    if (batch::refine_choice_from_label(refine_var_.get()) != batch::RefineChoice::custom) {
        refine_var_.set(batch::refine_choice_label(batch::RefineChoice::custom));
        follow_refine_choice();
    }
    uneven_background_var_.set(TICKED);
}

// There are three outcomes: remove_custom_color opens the colour field and the refinements,
// keep_alpha locks both, and another mode locks only the colour. A label that matches no mode
// falls in the last group, because an empty optional equals neither value.
void OptionsPanel::follow_mode() {
    try {
        const std::optional<Mode> chosen = mode();
        const bool editable = chosen == Mode::remove_custom_color;
        colour_->set_editable(editable);
        // Passing the image through removes nothing, so there is nothing to refine.
        const bool refinable = chosen != Mode::keep_alpha;
        for (const std::string& list : {refine_list_, edges_list_}) {
            // For these lists "readonly" is the enabled state; "normal" would let the user type
            // text that is none of the labels.
            interp_.call({list, "configure", "-state", refinable ? "readonly" : "disabled"});
        }
        for (const std::string& box : refinement_boxes_) {
            interp_.call({box, "configure", "-state", refinable ? "normal" : "disabled"});
        }
    } catch (const tcl::TclError&) {
        // The fields keep their previous state.
    }
}

// Looks up the chosen name and leaves the reaction to the output part, which must have been made
// by then.
void OptionsPanel::follow_format() {
    output_->follow_format(batch::output_format_from_name(output_format_var_.get()));
}

// Takes a snapshot of the fields without judging them: tolerance and colour stay text, whether or
// not they make sense. Checking is left to the batch functions that receive the result.
batch::OptionFields OptionsPanel::fields() const {
    return {
        .mode = batch::mode_choice(mode_var_.get()),
        .tolerance = tolerance_var_.get(),
        .output_format = batch::output_format_choice(output_format_var_.get()),
        .custom_color = custom_color_var_.get(),
        .refinements = {.choice = batch::refine_choice_choice(refine_var_.get()),
                        .edges = batch::edge_mode_choice(edges_var_.get()),
                        .clear_holes = clear_holes_var_.get() == TICKED,
                        .uneven_background = uneven_background_var_.get() == TICKED},
        .output = output_->fields(),
    };
}

// Gives either a full set of options or a warning, so the caller has to look which of the two it
// got before using it.
std::variant<ProcessOptions, batch::ValidationWarning> OptionsPanel::options() const {
    return batch::read_options(fields());
}

// The result cannot carry a warning: where a field does not read, the value from `previous` is
// kept.
ProcessOptions OptionsPanel::options_keeping(const ProcessOptions& previous) const {
    return batch::read_options_keeping(fields(), previous);
}

std::optional<Mode> OptionsPanel::mode() const { return batch::mode_from_label(mode_var_.get()); }

// The first eight pointers lead to members of this panel and must not outlive it; the output
// part's variables follow them.
std::vector<const tcl::Variable*> OptionsPanel::option_variables() const {
    std::vector<const tcl::Variable*> variables = {&mode_var_,  &tolerance_var_,   &output_format_var_,
                                                   &custom_color_var_, &refine_var_, &edges_var_,
                                                   &clear_holes_var_, &uneven_background_var_};
    for (const tcl::Variable* variable : output_->variables()) variables.push_back(variable);
    return variables;
}

// `config` has to arrive with the loaded settings, since some fields that do not read leave the
// value already there.
void OptionsPanel::store_into(AppConfig& config) const {
    config.mode = mode_var_.get();
    // With "abc" in the field and 30 as the last number it held, 30 is stored.
    config.tolerance = text::read_whole_number(tolerance_var_.get()).value_or(last_whole_tolerance_);
    config.output_format = output_format_var_.get();
    config.custom_color = text::ascii_upper(custom_color_var_.get());
    // The list holds one of its labels; were it anything else, the loaded edge mode stays.
    if (const std::optional<EdgeMode> edges = batch::edge_mode_from_label(edges_var_.get())) {
        config.refinements.edges = *edges;
    }
    if (const std::optional<batch::RefineChoice> refine = batch::refine_choice_from_label(refine_var_.get())) {
        config.refine = *refine;
    }
    config.refinements.clear_holes = clear_holes_var_.get() == TICKED;
    config.refinements.uneven_background = uneven_background_var_.get() == TICKED;
    // A layout text that does not read leaves the loaded value.
    ProcessOptions loaded;
    // Only the layout is wanted from the call below, so only the layout is filled in beforehand;
    // the result's other values are dropped.
    loaded.layout = config.layout;
    config.layout = batch::read_options_keeping(fields(), loaded).layout;
    output_->store_into(config);
}

}  // namespace vitrell::ui
