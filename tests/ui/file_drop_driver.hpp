#pragma once
// A file drop onto a widget of the window, delivered the way the desktop delivers it: an XDND
// exchange handled by tkdnd on X11, a WM_DROPFILES message to the window's frame on Windows.

#include <filesystem>
#include <string>
#include <vector>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::testing {

// Drops `paths` onto the middle of `widget` and processes the events that follow.
void drop_files_on(tcl::Interpreter& interp, const std::string& widget,
                   const std::vector<std::filesystem::path>& paths);

}  // namespace vitrell::testing
