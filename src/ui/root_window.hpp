#pragma once
// The Tk root window and what start-up learnt about it: whether widgets can take file drops.

#include <memory>
#include <optional>
#include <string>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::ui {

inline constexpr const char* DND_FILES_TYPE = "DND_Files";

struct RootWindow {
    std::unique_ptr<tcl::Interpreter> interp;
    std::string path = ".";
    // tkdnd's drop type for lists of files, present when tkdnd (or the platform's own stand-in for
    // it) is loaded into this interpreter, so that widgets can become drop targets.
    std::optional<std::string> dnd_files;
};

// Tk root with tkdnd loaded when it can be, else with the platform's own drop target where there
// is one. An extension that is installed but fails to load counts as missing: without a stand-in
// the root stays plain and the program runs without dropping.
[[nodiscard]] RootWindow create_root();

// Chooses the "vista" theme on Windows when Tk has it; a failure keeps the default theme.
void apply_platform_theme(tcl::Interpreter& interp);

}  // namespace vitrell::ui
