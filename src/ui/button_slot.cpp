/*
 * Grids a button made elsewhere into one panel's cell, then restacks it just above a chosen
 * sibling so Tab reaches it next; the button must exist before place() runs.
 */
#include "ui/button_slot.hpp"

#include <utility>

namespace vitrell::ui {

ButtonSlot::ButtonSlot(tcl::Interpreter& interp, std::string panel, GridCell cell, std::string focus_after)
    : interp_(interp), panel_(std::move(panel)), cell_(cell), focus_after_(std::move(focus_after)) {}

std::string ButtonSlot::button_path(std::string_view name) const { return child_path(panel_, name); }

void ButtonSlot::place(const std::string& button) const {
    grid(interp_, button, cell_);
    // The focus order among siblings is their stacking order.
    interp_.call({"raise", button, focus_after_});
}

}  // namespace vitrell::ui
