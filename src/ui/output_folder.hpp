#pragma once
// The folder a run writes into.

#include <filesystem>

namespace vitrell::ui {

// Creates the folder with any missing parents; an existing folder is fine. Throws
// std::filesystem::filesystem_error when it cannot be made or a file of that name is in the way.
void create_output_folder(const std::filesystem::path& folder);

}  // namespace vitrell::ui
