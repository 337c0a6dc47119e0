#pragma once
// Naming a run's output files so that none replaces another output of the same run or one of the
// run's own sources.

#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "batch/source_file.hpp"
#include "engine/options.hpp"

namespace vitrell::batch {

// The plain output file for a source: the stem followed by the format's extension, inside out_dir.
// A name that would pass the system's limit on one name (MAX_NAME_UNITS) has its stem cut short,
// and so have the numbered names below.
[[nodiscard]] std::filesystem::path output_path_for(const std::filesystem::path& source,
                                                    const std::filesystem::path& out_dir,
                                                    OutputFormat format);

// The folder, below the run's output folder, that `source`'s output goes into: with kept folders
// its subfolder within the folder it was added with (kept_subfolder), else none (empty).
[[nodiscard]] std::filesystem::path output_subfolder(const SourceFile& source, bool keep_folders);

// The names one run has taken: the paths of all its sources, and each output once written; with
// kept folders also the subfolders its outputs go into, so that no output takes a folder's name. A
// name already taken gives way to the next free "stem (2).ext", "stem (3).ext", ... in the same
// folder. A file left there by an earlier run takes no name, so running a batch again replaces its
// outputs.
class RunOutputNames {
public:
    // `sources` are the run's files as the job list holds them (resolved).
    RunOutputNames(std::span<const SourceFile> sources, const std::filesystem::path& out_dir, bool keep_folders);

    // Where `source`'s result goes (inside out_dir, in its output_subfolder); nothing is taken
    // until mark_written.
    [[nodiscard]] std::filesystem::path free_path_for(const SourceFile& source, OutputFormat format) const;
    // `output`: a name free_path_for gave.
    void mark_written(const std::filesystem::path& output);

private:
    [[nodiscard]] std::string key_of(const std::filesystem::path& output) const;

    std::filesystem::path out_dir_;
    std::filesystem::path resolved_out_dir_;
    bool keep_folders_;
    std::unordered_set<std::string> taken_;  // identity keys of resolved paths
    // For each plain name taken, the lowest number below which every " (n)" name is taken.
    mutable std::unordered_map<std::string, int> first_number_maybe_free_;
};

// What two sources share when their outputs can meet one name: every name free_path_for offers a
// source is its stem, plain or followed by " (n)", in its output folder, and keeps at least the
// first MAX_NAME_UNITS - 17 units of the stem, so it is that folder with the stem with those
// numbers taken off, cut to that length.
[[nodiscard]] std::string output_name_family(const SourceFile& source, bool keep_folders);

// The output of each of `sources`, in their order, when every one of them is written: names that
// depend on the list alone, whatever befalls any file. Throws like output_path_for.
[[nodiscard]] std::vector<std::filesystem::path> names_when_all_written(std::span<const SourceFile> sources,
                                                                        const std::filesystem::path& out_dir,
                                                                        OutputFormat format, bool keep_folders);

}  // namespace vitrell::batch
