#pragma once
// The Windows window that frames a Tk toplevel (title bar and borders around Tk's own window), as
// "wm frame" names it: where drops are accepted and which monitor a window is on.

#include <windows.h>

#include <string>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::ui {

// Throws TclError when Tk does not know `toplevel`.
inline HWND frame_window(tcl::Interpreter& interp, const std::string& toplevel) {
    return reinterpret_cast<HWND>(std::stoull(interp.call({"wm", "frame", toplevel}).text(), nullptr, 16));
}

}  // namespace vitrell::ui
