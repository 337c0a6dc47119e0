#pragma once
// The folder a run writes into, made before anything is written there.

#include <filesystem>

namespace vitrell {

// Creates the folder with any missing parents; an existing folder is fine. Throws
// std::runtime_error "<folder>: <the system's reason>" when it cannot be made or a file of that
// name is in the way.
void create_output_folder(const std::filesystem::path& folder);

}  // namespace vitrell
