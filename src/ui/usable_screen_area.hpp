#pragma once
// The part of the screen that windows may cover: on a desktop with a taskbar or panels, less
// than the screen itself. Each system answers in its own file.

#include <string>

#include "settings/window_geometry.hpp"
#include "ui/tcl/interpreter.hpp"

namespace vitrell::ui {

// The usable area of the screen that `window` is on, in pixels.
WindowSize usable_screen_area(tcl::Interpreter& interp, const std::string& window);

}  // namespace vitrell::ui
