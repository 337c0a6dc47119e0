#pragma once
// The folder a run writes into is made once, before the run starts, by whoever starts it: the
// window refuses to start and the command line stops with the same words when it cannot be made.
// The files' saves then only write into it; one whose folder has gone since fails on its own.

#include <filesystem>
#include <optional>
#include <string>

namespace vitrell::batch {

struct OutputFolderFailure {
    std::string message;  // as the user reads it, with the folder and the system's reason
};

// Makes `folder` with any missing parents; an existing folder is fine.
[[nodiscard]] std::optional<OutputFolderFailure> make_run_output_folder(const std::filesystem::path& folder);

}  // namespace vitrell::batch
