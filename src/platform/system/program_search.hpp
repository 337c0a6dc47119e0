#pragma once
// How the system spells its executable search path and which files found on it may run.

#include <filesystem>
#include <optional>
#include <string_view>

namespace vitrell::platform {

// Separates the folders of PATH, and the extensions of PATHEXT.
[[nodiscard]] char search_list_separator();

// An entry of PATH without the quotes the system allows around it.
[[nodiscard]] std::string_view unquoted_search_entry(std::string_view entry);

// The extensions tried after a program's name, given PATHEXT's value: none where a name is used as
// given (POSIX); on Windows the value, or the command shell's default when it is empty.
[[nodiscard]] std::optional<std::string_view> program_extensions(std::string_view pathext);

// ImageMagick 6's converter, which takes ImageMagick 7's arguments, for when no "magick" is found;
// none on Windows, where "convert.exe" is the system's own file-system converter.
[[nodiscard]] std::optional<std::string_view> imagemagick6_converter_name();

// Whether a regular file found on the search path may be run: executable for this user on POSIX;
// any on Windows, where its extension decides.
[[nodiscard]] bool may_run(const std::filesystem::path& regular_file);

}  // namespace vitrell::platform
