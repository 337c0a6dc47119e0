/*
 * Lists the direct entries of a folder and sorts such lists for display or comparison. read_folder
 * keeps the order the file system gives and stores each entry's last path component with its kind;
 * sort_by_name is a separate step that reorders the list in place by a key from comparison_key.
 */
#include "platform/system/folder_listing.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "platform/system/file_names.hpp"

namespace vitrell::platform {

namespace fs = std::filesystem;

namespace {

NativeView last_component(NativeView native) {
    const size_t separator = native.find_last_of(path_separators());
    return separator == NativeView::npos ? native : native.substr(separator + 1);
}

}  // namespace

std::vector<FolderEntry> read_folder(const fs::path::string_type& folder, std::error_code& error) {
    std::vector<FolderEntry> entries;
    fs::directory_iterator it(folder, error);
    // When a step fails, the loop stops with the reason in `error`, and the entries read so far
    // are still returned.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        std::error_code kind_error;
        // The link test comes first because the other two follow links: a link to a folder would
        // otherwise count as a folder. An entry whose kind cannot be read fails each test and
        // becomes `other`.
        const EntryKind kind = entry.is_symlink(kind_error)        ? EntryKind::link
                               : entry.is_directory(kind_error)    ? EntryKind::folder
                               : entry.is_regular_file(kind_error) ? EntryKind::file
                                                                   : EntryKind::other;
        entries.push_back({NativeText(last_component(entry.path().native())), kind});
    }
    return entries;
}

// Each name's key is worked out once, not at every comparison.
void sort_by_name(std::vector<FolderEntry>& entries) {
    std::vector<std::pair<std::string, FolderEntry>> keyed;
    keyed.reserve(entries.size());
    for (FolderEntry& entry : entries) {
        std::string key = comparison_key(entry.name);
        keyed.emplace_back(std::move(key), std::move(entry));
    }
    // Keys compare byte by byte, so "img10" comes before "img2". Entries with equal keys end up in
    // no particular order.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].second);
}

}  // namespace vitrell::platform
