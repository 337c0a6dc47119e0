#include "platform/system/folder_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/system/system_error.hpp"

namespace vitrell::platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

EntryKind kind_of(DIR* dir, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR: return EntryKind::folder;
        case DT_REG: return EntryKind::file;
        case DT_LNK: return EntryKind::link;
        case DT_UNKNOWN: break;  // some file systems leave the type to a status call
        default: return EntryKind::other;
    }
    struct stat status {};
    if (fstatat(dirfd(dir), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::other;
    if (S_ISDIR(status.st_mode)) return EntryKind::folder;
    if (S_ISREG(status.st_mode)) return EntryKind::file;
    if (S_ISLNK(status.st_mode)) return EntryKind::link;
    return EntryKind::other;
}

}  // namespace

// Straight from the directory stream: the entry type it reports spares a status call per entry
// and no path object is built for entries that are passed over.
std::vector<FolderEntry> read_folder(const std::filesystem::path::string_type& folder, std::error_code& error) {
    std::vector<FolderEntry> entries;
    const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        error = last_system_error();
        return entries;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back({std::string(name), kind_of(dir.get(), *entry)});
    }
    return entries;
}

// Names are UTF-8, whose byte order is code point order, and case tells files apart.
void sort_by_name(std::vector<FolderEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
}

}  // namespace vitrell::platform
