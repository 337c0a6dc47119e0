#pragma once
// The parameters panel's row for what is written: the background ("透明" or a colour), the
// encoder's quality and compression ("文件最小" or "速度优先"), trimming to the content with a margin ("裁边"), a canvas of fixed size that a
// smaller result may be enlarged to fill ("画布", "放大"); and the box that keeps the added folders'
// structure, which sits with the output folder. A text beside a check box that is off is greyed out; the
// quality and the compression only for a format that takes them.

#include <optional>
#include <string>
#include <vector>

#include "batch/run_options.hpp"
#include "settings/app_config.hpp"
#include "ui/button_slot.hpp"
#include "ui/click_open_lists.hpp"
#include "ui/colour_field.hpp"
#include "ui/tcl/command.hpp"
#include "ui/tcl/interpreter.hpp"
#include "ui/tcl/variable.hpp"

namespace vitrell::ui {

class OutputRow {
public:
    // Fills row `row` of `panel`, the fields starting from `initial`.
    OutputRow(tcl::Interpreter& interp, const std::string& panel, int row, const std::string& dialog_parent,
               const AppConfig& initial, ClickOpenLists& lists, const ButtonSlot& folder_choice);
    OutputRow(const OutputRow&) = delete;
    OutputRow& operator=(const OutputRow&) = delete;

    [[nodiscard]] batch::OutputFields fields() const;
    [[nodiscard]] bool keep_folders() const;
    // Greys out the quality and the compression unless `format` takes them (none: the format list
    // names no format).
    void follow_format(std::optional<OutputFormat> format);
    // The quality as the last text that read, the compression and the folder choice; the layout is
    // read with the other options.
    void store_into(AppConfig& config) const;
    [[nodiscard]] std::vector<const tcl::Variable*> variables() const;

private:
    void build(const std::string& panel, int row, const std::string& dialog_parent, ClickOpenLists& lists,
               const ButtonSlot& folder_choice);
    void follow_boxes();
    [[nodiscard]] bool background_is_colour() const;

    tcl::Interpreter& interp_;
    tcl::Variable background_var_;
    tcl::Variable background_color_var_;
    tcl::Variable quality_var_;
    tcl::Variable compression_var_;
    tcl::Variable trim_var_;
    tcl::Variable trim_margin_var_;
    tcl::Variable canvas_var_;
    tcl::Variable canvas_size_var_;
    tcl::Variable enlarge_var_;
    tcl::Variable keep_folders_var_;
    std::optional<int> last_quality_;
    std::optional<ColourField> colour_;
    std::string quality_list_;
    std::string compression_list_;
    std::string margin_entry_;
    std::string canvas_entry_;
    std::string enlarge_box_;
    tcl::CommandSet commands_;
    std::optional<tcl::WriteTrace> quality_trace_;  // after the state it writes
};

}  // namespace vitrell::ui
