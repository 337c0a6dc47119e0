#pragma once
// The parameters panel: mode and format lists that open with one click and ignore the wheel, the
// threshold field, the colour entry (editable only in the specified-colour mode) with its swatch
// and its picker, and a row of matte refinements (the edge list and two check boxes, off while the
// mode passes the image through).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/run_options.hpp"
#include "settings/app_config.hpp"
#include "ui/refinement_variables.hpp"
#include "ui/tcl/command.hpp"
#include "ui/tcl/interpreter.hpp"
#include "ui/tcl/timer.hpp"
#include "ui/tcl/variable.hpp"

namespace vitrell::ui {

// The options as their fields hold them, unchecked.
struct OptionTexts {
    std::string mode;
    std::string threshold;
    std::string output_format;
    std::string custom_color;
    batch::RefinementFields refinements;
};

class OptionsPanel {
public:
    // Fills `panel`, the fields starting from the settings in `initial`. The colour dialog opens
    // over `dialog_parent`.
    OptionsPanel(tcl::Interpreter& interp, const std::string& panel, const std::string& dialog_parent,
                 const AppConfig& initial);
    OptionsPanel(const OptionsPanel&) = delete;
    OptionsPanel& operator=(const OptionsPanel&) = delete;

    [[nodiscard]] OptionTexts texts() const;
    // Writes the options into `config` as the settings file keeps them: the threshold as the last
    // whole number its field held (or the loaded one), the colour upper-cased, the refinements typed.
    void store_into(AppConfig& config) const;

    // The fields a live view of the result follows, and writes the threshold and colour back to.
    [[nodiscard]] tcl::Variable& mode_variable() { return mode_var_; }
    [[nodiscard]] tcl::Variable& threshold_variable() { return threshold_var_; }
    [[nodiscard]] tcl::Variable& colour_variable() { return custom_color_var_; }
    [[nodiscard]] RefinementVariables refinement_variables() const {
        return {edges_var_, clear_holes_var_, uneven_background_var_};
    }

private:
    void build(const std::string& panel);
    void build_refinements(const std::string& panel);
    // One click opens the list; the wheel does not step through its values.
    void make_click_open(const std::string& combobox);
    void post_list(const std::string& combobox);
    void follow_mode();
    void show_colour();
    void pick_colour();

    tcl::Interpreter& interp_;
    std::string dialog_parent_;
    long long last_whole_threshold_;
    tcl::Variable mode_var_;
    tcl::Variable threshold_var_;
    tcl::Variable output_format_var_;
    tcl::Variable custom_color_var_;
    tcl::Variable edges_var_;
    tcl::Variable clear_holes_var_;
    tcl::Variable uneven_background_var_;
    std::string colour_entry_;
    std::string swatch_;
    std::string edges_list_;
    std::vector<std::string> refinement_boxes_;
    tcl::CommandSet commands_;
    // Declared after the variables they watch, so they are removed first.
    std::optional<tcl::WriteTrace> threshold_trace_;
    std::optional<tcl::WriteTrace> swatch_trace_;
    // The list posts waiting for the next idle moment, one per combobox.
    std::map<std::string, tcl::IdleCallback> pending_posts_;
};

}  // namespace vitrell::ui
