#pragma once
// The job list's pure rules, shared by the window and the command line: merging and replacing,
// and the folder the output follows while the user has not chosen one.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "batch/gather.hpp"
#include "batch/source_file.hpp"

namespace vitrell::batch {

struct JobListChange {
    bool changed = false;                      // false: keep the current list and output folder
    std::vector<SourceFile> files;  // the new job list when changed
    // One line per folder a walk could not read and per link it could not follow, one per earlier
    // run's output folder passed over, one for the program's own outputs left out, then the outcome
    // line; never empty.
    std::vector<std::string> log_lines;
};

// Why a folder met in a walk could not be read, or a link met there followed; empty for any other
// unusable input.
[[nodiscard]] std::string walk_problem_reason(const UnusableInput& input);

// The log line for an earlier run's output folder that gathering did not enter.
[[nodiscard]] std::string skipped_output_folder_line(const std::filesystem::path& folder);

// The log line for the program's own outputs met in walked folders, left out as sources.
[[nodiscard]] std::string skipped_own_outputs_line(size_t count);

// Gathers `inputs` (gather_image_files, knowing the run's `output_folder` when it is chosen
// already) and merges them into `current` (replace == false) or replaces it. A file listed already
// keeps its place and the folder it was added with.
[[nodiscard]] JobListChange add_paths(const std::vector<SourceFile>& current,
                                      std::span<const std::filesystem::path> inputs, bool replace,
                                      const std::filesystem::path& output_folder = {});

// The folder of the first file joined with the default subfolder, in the system's own form; empty
// for an empty list.
[[nodiscard]] std::filesystem::path derived_output_dir(std::span<const SourceFile> files);

}  // namespace vitrell::batch
