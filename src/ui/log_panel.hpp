#pragma once
// The log panel: a read-only text that the other parts of the window write their lines to.

#include <string>
#include <string_view>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::ui {

class LogPanel {
public:
    // Fills `panel` with the text and its scroll bar; the text starts with the ready line.
    LogPanel(tcl::Interpreter& interp, const std::string& panel);
    LogPanel(const LogPanel&) = delete;
    LogPanel& operator=(const LogPanel&) = delete;

    // Appends `message` without the white space at its end, as one line (more when it holds line
    // breaks), and scrolls to it, whatever the user scrolled to. Window thread only.
    void log(std::string_view message);

    // On a screen too small for the usual eight lines, asks for this many.
    void ask_for_lines(int lines);

private:
    tcl::Interpreter& interp_;
    std::string text_;
};

}  // namespace vitrell::ui
