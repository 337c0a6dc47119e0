#pragma once
// What a file holds, for tests that check what was written.

#include <filesystem>
#include <string>
#include <vector>

namespace vitrell::testing {

// The file's bytes as they are on disk; empty for a file that cannot be read.
[[nodiscard]] std::string read_file_bytes(const std::filesystem::path& file);

// The entries of a folder, sorted.
[[nodiscard]] std::vector<std::filesystem::path> folder_entries(const std::filesystem::path& folder);

}  // namespace vitrell::testing
