#pragma once
// A file's own settings: what the user set for one file alone (in the preview, or in an edits
// file for the command line), over the options of the run.

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "engine/options.hpp"

namespace vitrell::batch {

// Each setting left unset follows the run's options.
struct FileEdits {
    std::optional<Mode> mode{};
    std::optional<Tolerance> tolerance{};
    std::optional<Rgb> color{};
    // Any of these three set makes the file's refinements the user's own pick ("自定义") even in a
    // run that picks them automatically; the ones left unset are then off.
    std::optional<EdgeMode> edges{};
    std::optional<bool> holes{};
    std::optional<bool> uneven{};
    RegionMarks marks{};

    [[nodiscard]] bool empty() const;
    friend bool operator==(const FileEdits&, const FileEdits&) = default;
};

// The run's options as they apply to the file with these edits.
[[nodiscard]] ProcessOptions with_edits(ProcessOptions run_options, const FileEdits& edits);

// Files' own settings, by the source's path as the run lists it (SourceFile::path).
using FileEditsMap = std::map<std::filesystem::path, FileEdits>;

// What a run is asked to do: its options, and the files' own settings over them. The output's
// format, layout and naming stay the run's for every file.
struct RunSettings {
    RunSettings() = default;
    // Implicit: a run without files' own settings is given its options alone.
    RunSettings(ProcessOptions run_options, FileEditsMap file_edits = {})
        : options(std::move(run_options)), edits(std::move(file_edits)) {}

    ProcessOptions options{};
    FileEditsMap edits{};

    // The options the file at `source` (SourceFile::path) is processed with.
    [[nodiscard]] ProcessOptions for_file(const std::filesystem::path& source) const;
};

}  // namespace vitrell::batch
