#pragma once
// Placing widgets with the grid and pack managers, the options given as values, not script text.

#include <string>
#include <string_view>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::ui {

// Space on the first and second side (left/right or above/below).
struct Pad {
    constexpr Pad(int both = 0) : first(both), second(both) {}
    constexpr Pad(int first_side, int second_side) : first(first_side), second(second_side) {}
    int first;
    int second;
};

// The columns of a layout table: row, column, span, sticky, padx, pady.
struct GridCell {
    int row;
    int column;
    int columnspan;
    std::string_view sticky;  // compass letters; empty centres the widget
    Pad padx;
    Pad pady;
};

// "." for the root's children, "<parent>.<name>" below that.
[[nodiscard]] std::string child_path(std::string_view parent, std::string_view name);

void grid(tcl::Interpreter& interp, const std::string& widget, const GridCell& cell);
// Packs side by side from the left, as the inner frames of the parameters panel do.
void pack_left(tcl::Interpreter& interp, const std::string& widget, Pad padx, Pad pady);
void set_column_weight(tcl::Interpreter& interp, const std::string& container, int column, int weight);
void set_row_weight(tcl::Interpreter& interp, const std::string& container, int row, int weight);

}  // namespace vitrell::ui
