#pragma once
// Tk's standard dialogs and message boxes. Titles, messages and filters travel as separate
// values, never as script text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::ui {

struct FileFilter {
    std::string_view label;
    std::vector<std::string> patterns;
};

// The file and folder dialogs start in `start_folder` (UTF-8) while it names a folder, and where
// Tk starts them otherwise (also when it is empty).

// The files the user picked (several allowed); empty when the dialog was cancelled.
[[nodiscard]] std::vector<std::string> ask_open_files(tcl::Interpreter& interp, std::string_view title,
                                        const std::vector<FileFilter>& filters, std::string_view start_folder);

// The folder the user picked; nothing when the dialog was cancelled.
[[nodiscard]] std::optional<std::string> ask_directory(tcl::Interpreter& interp, std::string_view title,
                                                       std::string_view start_folder);

// The colour picked in Tk's colour dialog over `parent` as "#rrggbb"; nothing when the user
// cancelled. Without `initial` the dialog starts from its own default. Throws TclError when the
// dialog refuses the starting colour.
[[nodiscard]] std::optional<std::string> ask_color(tcl::Interpreter& interp, std::string_view parent,
                                     std::string_view title, std::optional<std::string_view> initial);

// Message boxes with the program's title and a single OK button.
void show_warning(tcl::Interpreter& interp, std::string_view message);
void show_info(tcl::Interpreter& interp, std::string_view message);
void show_error(tcl::Interpreter& interp, std::string_view message);

// A question with the program's title and the buttons yes and no, no being the default: whether
// the user said yes.
[[nodiscard]] bool ask_yes_no(tcl::Interpreter& interp, std::string_view message);

}  // namespace vitrell::ui
