#pragma once
// The parameters panel: mode and format lists that open with one click and ignore the wheel, the
// tolerance field ("阈值"), the colour entry (editable only in the specified-colour mode) with its
// swatch and its picker, a row of matte refinements (the edge list and two check boxes, off
// while the mode passes the image through), and the output's row (OutputRow). Its labels become options here, where they meet the
// fields; everyone else takes the typed options it hands out.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "batch/run_options.hpp"
#include "engine/options.hpp"
#include "settings/app_config.hpp"
#include "ui/click_open_lists.hpp"
#include "ui/colour_field.hpp"
#include "ui/output_row.hpp"
#include "ui/tcl/command.hpp"
#include "ui/tcl/interpreter.hpp"
#include "ui/tcl/variable.hpp"

namespace vitrell::ui {

class OptionsPanel {
public:
    // Fills `panel`, the fields starting from the settings in `initial`. The colour dialogs open
    // over `dialog_parent`; the folder structure's box goes to `folder_choice`.
    OptionsPanel(tcl::Interpreter& interp, const std::string& panel, const std::string& dialog_parent,
                 const AppConfig& initial, const ButtonSlot& folder_choice);
    OptionsPanel(const OptionsPanel&) = delete;
    OptionsPanel& operator=(const OptionsPanel&) = delete;

    // The options the fields make, or the warning for the first field that makes none.
    [[nodiscard]] std::variant<ProcessOptions, batch::ValidationWarning> options() const;
    // The options the fields make, a field that makes none keeping its value from `previous`: for
    // a view that follows the fields while the user edits them.
    [[nodiscard]] ProcessOptions options_keeping(const ProcessOptions& previous) const;
    // The mode the mode list names; none while it holds a label that names none.
    [[nodiscard]] std::optional<Mode> mode() const;
    // Writes the options into `config` as the settings file keeps them: the tolerance as the last
    // whole number its field held (or the loaded one), the colour upper-cased, the refinements typed.
    void store_into(AppConfig& config) const;

    // Every field the options are read from, for a view that follows them.
    [[nodiscard]] std::vector<const tcl::Variable*> option_variables() const;
    // The fields a live view of the result writes back to.
    [[nodiscard]] tcl::Variable& tolerance_variable() { return tolerance_var_; }
    [[nodiscard]] tcl::Variable& colour_variable() { return custom_color_var_; }
    // Turns the uneven-background refinement on as the user would: the refinement list on the
    // user's own pick, shown with its box ticked, the edge choice and the other box as they were.
    void turn_on_uneven_background();

private:
    [[nodiscard]] batch::OptionFields fields() const;
    void build(const std::string& panel, const AppConfig& initial, const ButtonSlot& folder_choice);
    void build_refinements(const std::string& panel);
    void follow_mode();
    void follow_refine_choice();
    void follow_format();

    tcl::Interpreter& interp_;
    std::string dialog_parent_;
    long long last_whole_tolerance_;
    tcl::Variable mode_var_;
    tcl::Variable tolerance_var_;  // Tk knows it, and its widgets, by the label's word: threshold
    tcl::Variable output_format_var_;
    tcl::Variable custom_color_var_;
    tcl::Variable edges_var_;
    tcl::Variable refine_var_;
    tcl::Variable clear_holes_var_;
    tcl::Variable uneven_background_var_;
    std::string refine_list_;
    std::string custom_refinements_;  // the edge list and the two boxes, shown for the user's own pick
    std::string edges_list_;
    std::vector<std::string> refinement_boxes_;
    ClickOpenLists lists_;
    tcl::CommandSet commands_;
    std::optional<ColourField> colour_;
    std::optional<OutputRow> output_;
    // Declared after the variables it watches, so it is removed first.
    std::optional<tcl::WriteTrace> tolerance_trace_;
};

}  // namespace vitrell::ui
