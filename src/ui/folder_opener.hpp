#pragma once
// Showing a folder in the desktop's file manager.

#include <filesystem>

namespace vitrell::ui {

// Asks the desktop to open `folder` and returns without waiting: the Windows shell's default
// action, "open" on macOS, "xdg-open" elsewhere. The path travels as one argument, never through
// a shell. Throws with the system's message when the file manager cannot be started.
void open_in_file_manager(const std::filesystem::path& folder);

}  // namespace vitrell::ui
