#pragma once
// File drops from the desktop's file manager where tkdnd cannot be loaded. On Windows the program
// carries its own drop target: it answers tkdnd's "tkdnd::drop_target register|unregister" and, on
// a drop, runs the target's <<Drop>> binding with %D replaced by the dropped paths as a Tcl list,
// exactly as tkdnd delivers them, so the window's drop handlers serve both.

#include "ui/tcl/interpreter.hpp"

namespace vitrell::ui {

// Installs the stand-in into `interp`; false where this platform has none.
bool install_native_file_drops(tcl::Interpreter& interp);

}  // namespace vitrell::ui
