#pragma once
// What a file holds, for tests that check what was written.

#include <filesystem>
#include <string>

namespace vitrell::testing {

// The file's bytes as they are on disk; empty for a file that cannot be read.
[[nodiscard]] std::string read_file_bytes(const std::filesystem::path& file);

}  // namespace vitrell::testing
