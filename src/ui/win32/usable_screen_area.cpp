#include "ui/usable_screen_area.hpp"

#include <windows.h>

#include <algorithm>

#include "ui/win32/frame_window.hpp"

namespace vitrell::ui {

namespace {

WindowSize size_of(const RECT& rect) { return {rect.right - rect.left, rect.bottom - rect.top}; }

}  // namespace

// The work area (the monitor without the taskbar) of the monitor that holds the window. The size
// rules allow a usual frame around the window; a frame larger than that (a high DPI setting
// enlarges title bar and borders) is taken off the area here, where its size is known.
WindowSize usable_screen_area(tcl::Interpreter& interp, const std::string& window) {
    const HWND frame = frame_window(interp, window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(frame, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return {std::stoi(interp.call({"winfo", "screenwidth", window}).text()),
                std::stoi(interp.call({"winfo", "screenheight", window}).text())};
    }
    RECT framed{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&framed, WS_OVERLAPPEDWINDOW, FALSE, 0, GetDpiForWindow(frame));
    const WindowSize area = size_of(monitor.rcWork);
    const WindowSize frame_size = size_of(framed);
    return {area.width - std::max(0, frame_size.width - WINDOW_FRAME_ALLOWANCE.width),
            area.height - std::max(0, frame_size.height - WINDOW_FRAME_ALLOWANCE.height)};
}

}  // namespace vitrell::ui
