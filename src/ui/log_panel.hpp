#pragma once
// The log panel: a read-only text that the other parts of the window write their lines to. Lines
// about a failure or a second look stand out by colour; a double-click on a line that tells of a
// written file opens that file with the desktop's default program.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ui/tcl/command.hpp"
#include "ui/tcl/interpreter.hpp"

namespace vitrell::ui {

// How a line looks: as any other, or coloured for a file to look at again or one that failed.
enum class LineLook { plain, note, failed };

class LogPanel {
public:
    // Fills `panel` with the text and its scroll bar; the text starts with the ready line.
    LogPanel(tcl::Interpreter& interp, const std::string& panel);
    LogPanel(const LogPanel&) = delete;
    LogPanel& operator=(const LogPanel&) = delete;

    // Appends `message` without the white space at its end, as one line (more when it holds line
    // breaks), and scrolls to it, whatever the user scrolled to. A non-empty `opens` is the file a
    // double-click on the line opens. Window thread only.
    void log(std::string_view message, LineLook look = LineLook::plain, const std::filesystem::path& opens = {});

    // On a screen too small for the usual eight lines, asks for this many.
    void ask_for_lines(int lines);

private:
    // The double-click at window coordinates `x`, `y` of the text.
    void open_line_at(const std::string& x, const std::string& y);

    tcl::Interpreter& interp_;
    std::string text_;
    std::vector<std::filesystem::path> openable_;  // by the number in an "opens_N" tag
    tcl::CommandSet commands_;
};

}  // namespace vitrell::ui
