#pragma once
// A colour typed as "#RRGGBB", with a swatch that shows it and a "取色" button that opens the colour
// dialog. Built into a frame of its own as its children "entry", "preview" and "pick", left to right.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/tcl/command.hpp"
#include "ui/tcl/interpreter.hpp"
#include "ui/tcl/variable.hpp"

namespace vitrell::ui {

class ColourField {
public:
    // The dialog opens over `dialog_parent` with `dialog_title`, only while `can_pick` says so. The
    // entry is `entry_width` characters wide.
    ColourField(tcl::Interpreter& interp, const std::string& group, tcl::Variable& colour, std::string dialog_parent,
                std::string_view dialog_title, std::function<bool()> can_pick, int entry_width);
    ColourField(const ColourField&) = delete;
    ColourField& operator=(const ColourField&) = delete;

    [[nodiscard]] const std::string& entry() const { return entry_; }
    // The entry takes typing only while editable; the swatch always shows the colour.
    void set_editable(bool editable);

private:
    void show_colour();
    void pick_colour();

    tcl::Interpreter& interp_;
    tcl::Variable& colour_;
    std::string dialog_parent_;
    std::string dialog_title_;
    std::function<bool()> can_pick_;
    std::string entry_;
    std::string swatch_;
    tcl::CommandSet commands_;
    std::optional<tcl::WriteTrace> swatch_trace_;  // after the state it reads
};

}  // namespace vitrell::ui
