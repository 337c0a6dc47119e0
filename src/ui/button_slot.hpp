#pragma once
// A place one panel keeps in its grid for a button that another part owns. The panel decides where
// the button sits and where the keyboard reaches it; the other part only makes the button, and
// never learns the panel's columns or the names of its widgets.

#include <string>
#include <string_view>

#include "ui/tcl/interpreter.hpp"
#include "ui/tk_grid.hpp"

namespace vitrell::ui {

class ButtonSlot {
public:
    // A place in `panel`'s grid at `cell` (its sticky text must outlive the slot); the keyboard
    // focus reaches the button placed there right after `focus_after`, a widget of `panel`.
    ButtonSlot(tcl::Interpreter& interp, std::string panel, GridCell cell, std::string focus_after);

    // Where to make the button called `name`: a child of the panel, as the grid and the focus order
    // need it to be.
    [[nodiscard]] std::string button_path(std::string_view name) const;
    // Puts `button`, made at a button_path(), in the place.
    void place(const std::string& button) const;

private:
    tcl::Interpreter& interp_;
    std::string panel_;
    GridCell cell_;
    std::string focus_after_;
};

}  // namespace vitrell::ui
