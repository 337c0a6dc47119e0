#pragma once
// Paths cross the program as UTF-8 text (Tk, the log, the command line); these are the only
// conversions between that text and std::filesystem::path.

#include <filesystem>
#include <string>
#include <string_view>

namespace vitrell {

[[nodiscard]] std::filesystem::path path_from_utf8(std::string_view text);
[[nodiscard]] std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace vitrell
