#pragma once
// What the operating system says about common failures, as the program words its reasons
// (system_reason), and how it spells paths and line ends: tests expect the running system's own
// form.

#include <filesystem>
#include <string>
#include <string_view>

namespace vitrell::testing {

std::string missing_folder_text();  // a path whose folder does not exist
std::string is_a_folder_text();     // a file operation on a folder
std::string file_for_a_folder_text();  // a path that goes through a file as if it were a folder

// `path` (UTF-8, with "/" between components) with the system's own separators.
std::string system_spelling(std::string_view path);

// `text` (lines ended by "\n") with the line ends of this system's text files.
std::string with_system_line_ends(std::string_view text);

// Whether the system's file manager leaves `file` out of its listings: a dot name on Unix desktops,
// the hidden attribute on Windows.
bool hidden_from_file_managers(const std::filesystem::path& file);

}  // namespace vitrell::testing
