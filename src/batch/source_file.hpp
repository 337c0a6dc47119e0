#pragma once
// A listed file together with the folder the user added it with, so that a run can name it, and
// place its output, by where it lies within that folder.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vitrell::batch {

struct SourceFile {
    std::filesystem::path path;          // resolved, in the system's own form
    std::filesystem::path added_folder;  // the folder whose walk found it; empty for a file added directly
    friend bool operator==(const SourceFile&, const SourceFile&) = default;
};

// The path as the job list holds its files: absolute, links followed as far as it exists already,
// so that "." or a link to a folder is recognised as that folder; where the system cannot tell,
// the path made absolute (or as given) and lexically normal.
[[nodiscard]] std::filesystem::path resolved_path(const std::filesystem::path& path);

// Files the user named one by one, each its own place: no added folder.
[[nodiscard]] std::vector<SourceFile> files_added_directly(std::span<const std::filesystem::path> paths);

// The folders between the added folder and the file, each a plain name, so that joined to any
// folder it stays inside it. Empty for a file added directly, and for one whose path does not lie
// below its folder by plain names (a link's target elsewhere): such a file counts as added directly.
[[nodiscard]] std::filesystem::path kept_subfolder(const SourceFile& file);

// The file as the log names it: its path below the added folder ("a/b/x.jpg" with the system's
// separator), its name alone for a file added directly; control characters escaped, so that no
// name breaks a log line.
[[nodiscard]] std::string display_name(const SourceFile& file);

}  // namespace vitrell::batch
