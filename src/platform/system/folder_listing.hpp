#pragma once
// Reading a folder's entries in the system's own path text, with the kind of each entry.

#include <filesystem>
#include <system_error>
#include <vector>

namespace vitrell::platform {

enum class EntryKind { folder, file, link, other };

struct FolderEntry {
    std::filesystem::path::string_type name;
    // As the entry itself is: a link is reported as a link, not followed.
    EntryKind kind;
};

// The entries of `folder` but "." and "..", in no particular order; none when the folder cannot be
// read, and then `error` says why.
[[nodiscard]] std::vector<FolderEntry> read_folder(const std::filesystem::path::string_type& folder,
                                                   std::error_code& error);

// Sorts entries by name in code point order, ignoring case where names differing only by case name
// the same file (Windows).
void sort_by_name(std::vector<FolderEntry>& entries);

}  // namespace vitrell::platform
