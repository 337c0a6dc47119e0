#pragma once
// The folder a run writes into is made once, before the run starts, by whoever starts it: the
// window refuses to start and the command line stops with the same words when it cannot be made.
// The files' saves then only write into it (or into subfolders the run makes below it, when it
// keeps the inputs' folders); one whose folder has gone since fails on its own.

#include <filesystem>
#include <optional>
#include <string>

namespace vitrell::batch {

struct OutputFolderFailure {
    std::string message;  // as the user reads it, with the folder and the system's reason
};

// Makes `folder` with any missing parents (an existing folder is fine) and checks that a file can
// be written there, so that a folder the run cannot write into fails once, before any file.
[[nodiscard]] std::optional<OutputFolderFailure> make_run_output_folder(const std::filesystem::path& folder);

// Makes the folders of `subfolder` (plain names) below the run's `out_dir`, each level that is not
// there yet, but never `out_dir` itself: a run whose folder has gone fails its files as before.
// Throws std::runtime_error with the user's message when a level cannot be made or a file of that
// name is in the way.
void make_output_subfolder(const std::filesystem::path& out_dir, const std::filesystem::path& subfolder);

}  // namespace vitrell::batch
