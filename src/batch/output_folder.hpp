#pragma once
// The folder a run writes into.

#include <filesystem>

namespace vitrell::batch {

// Creates the folder with any missing parents; an existing folder is fine. Throws
// std::runtime_error "<folder>: <the system's reason>" when it cannot be made or a file of that
// name is in the way.
void create_output_folder(const std::filesystem::path& folder);

}  // namespace vitrell::batch
