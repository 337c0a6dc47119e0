#pragma once
// Reading the data of a file drop: a Tcl list of paths, as tkdnd delivers it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vitrell::ui {

// The path texts in `data`, in order. Text that is not a well-formed Tcl list counts as one path.
// Each item loses surrounding white space and then any braces and double quotes at its ends;
// items left empty are dropped. Nothing is looked up in the file system.
[[nodiscard]] std::vector<std::string> parse_drop_paths(std::string_view data);

// tkdnd 2.6 on X11 percent-decodes a dropped file URI into one character per byte, so a name
// stored in UTF-8 ("照片") arrives as six Latin-1 characters. Gives the UTF-8 text those bytes
// spell, or nothing when the text is not of that shape.
[[nodiscard]] std::optional<std::string> undo_bytewise_decoding(std::string_view path_text);

// The path a dropped item names: the item itself, or its repaired spelling when only that exists.
[[nodiscard]] std::string dropped_path(std::string_view item);

// The output folder a path dropped onto the output panel names: the path itself, or the folder
// holding it when it is an existing file. Not resolved; given in the system's own form without
// a trailing separator.
[[nodiscard]] std::string dropped_output_folder(std::string_view path_text);

}  // namespace vitrell::ui
