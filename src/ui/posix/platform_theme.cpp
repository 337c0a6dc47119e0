#include "ui/root_window.hpp"

namespace vitrell::ui {

// Tk's default theme is the one X11 desktops get.
void apply_platform_theme(tcl::Interpreter& /*interp*/) {}

}  // namespace vitrell::ui
