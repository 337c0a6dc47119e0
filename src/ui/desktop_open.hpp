#pragma once
// Handing a file or folder to the desktop, which opens it with its default program: a folder in
// the file manager, an image in the image viewer.

#include <filesystem>

namespace vitrell::ui {

// Asks the desktop to open `target` and returns without waiting: the Windows shell's default
// action, "open" on macOS, "xdg-open" elsewhere. The path travels as one argument, never through
// a shell. Throws with the system's message when the opener cannot be started.
void open_with_desktop(const std::filesystem::path& target);

}  // namespace vitrell::ui
