#pragma once
// The folder a run writes into, made before anything is written there.

#include <filesystem>

namespace vitrell {

// Creates the folder with any missing parents; an existing folder is fine. Throws
// std::runtime_error "<folder>: <the system's reason>" when it cannot be made or a file of that
// name is in the way.
void create_output_folder(const std::filesystem::path& folder);

// Whether a new file can be made in `folder`: creates a uniquely named hidden file there and
// removes it again. Throws std::runtime_error "<folder>: <the system's reason>" when it cannot be
// made, so that a folder without write permission or on a read-only disk is known before the
// first output.
void check_folder_writable(const std::filesystem::path& folder);

}  // namespace vitrell
