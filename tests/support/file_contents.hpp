#pragma once
// What a file holds, for tests that check what was written.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vitrell::testing {

// The file's bytes as they are on disk; empty for a file that cannot be read.
[[nodiscard]] std::string read_file_bytes(const std::filesystem::path& file);
// The same, with none for a file that cannot be opened, which tells a missing file from an empty one.
[[nodiscard]] std::optional<std::string> read_file_bytes_if_present(const std::filesystem::path& file);

// The entries of a folder, sorted.
[[nodiscard]] std::vector<std::filesystem::path> folder_entries(const std::filesystem::path& folder);

}  // namespace vitrell::testing
