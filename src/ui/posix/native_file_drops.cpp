#include "ui/native_file_drops.hpp"

namespace vitrell::ui {

// X11 desktops speak XDND, which only tkdnd handles.
bool install_native_file_drops(tcl::Interpreter&) { return false; }

}  // namespace vitrell::ui
