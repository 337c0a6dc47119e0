#pragma once
// Windows hands a program one command line, which its C runtime splits into arguments.

#include <filesystem>
#include <string>
#include <vector>

namespace vitrell::platform {

// The command line that hands `arguments` (UTF-8 text) to `program`, each argument arriving exactly
// as given.
[[nodiscard]] std::wstring windows_command_line(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments);

}  // namespace vitrell::platform
