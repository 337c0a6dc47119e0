#pragma once
// Reading the data of a file drop: a Tcl list of paths, as tkdnd delivers it.

#include <string>
#include <string_view>
#include <vector>

namespace vitrell::ui {

// The path texts in `data`, in order. Text that is not a well-formed Tcl list counts as one path.
// Each item loses surrounding white space and then any braces and double quotes at its ends;
// items left empty are dropped. Nothing is looked up in the file system.
std::vector<std::string> parse_drop_paths(std::string_view data);

// The output folder a path dropped onto the output panel names: the path itself, or the folder
// holding it when it is an existing file. Not resolved; given in the system's own form without
// a trailing separator.
std::string dropped_output_folder(std::string_view path_text);

}  // namespace vitrell::ui
