/*
 * Turns layout values into single grid and pack commands, with each pad sent as a two-element list
 * so that its two sides can differ.
 */
#include "ui/tk_grid.hpp"

namespace vitrell::ui {

namespace {
tcl::TclObj pad_value(Pad pad) { return tcl::TclObj::list({pad.first, pad.second}); }
}  // namespace

// With parent "." and name "top" the result is ".top": the root's dot is dropped first, or the
// path would start with two. With parent ".top" and name "ok" it is ".top.ok".
std::string child_path(std::string_view parent, std::string_view name) {
    std::string path(parent == "." ? "" : parent);
    path += '.';
    path += name;
    return path;
}

void grid(tcl::Interpreter& interp, const std::string& widget, const GridCell& cell) {
    interp.call({"grid", widget, "-row", cell.row, "-column", cell.column, "-columnspan",
                 cell.columnspan, "-sticky", cell.sticky, "-padx", pad_value(cell.padx), "-pady",
                 pad_value(cell.pady)});
}

void pack_left(tcl::Interpreter& interp, const std::string& widget, Pad padx, Pad pady) {
    interp.call({"pack", widget, "-side", "left", "-padx", pad_value(padx), "-pady", pad_value(pady)});
}

// Tk shares spare width among the columns in proportion to their weights; a column of weight 0
// gets none of it.
void set_column_weight(tcl::Interpreter& interp, const std::string& container, int column, int weight) {
    interp.call({"grid", "columnconfigure", container, column, "-weight", weight});
}

void set_row_weight(tcl::Interpreter& interp, const std::string& container, int row, int weight) {
    interp.call({"grid", "rowconfigure", container, row, "-weight", weight});
}

}  // namespace vitrell::ui
